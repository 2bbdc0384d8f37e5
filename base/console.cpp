/*
 * Turns a line of text into a call of a registered handler. The line is copied, split into words
 * and checked for a help or status form; the command is then looked up and its handler runs with a
 * context that the console_arg functions read through a thread-local pointer. The outcome is kept
 * per thread: a line that cannot be run returns false, while a command that ran but refused its
 * line shows only in console_last_line_failed. Scripts feed their lines through the same path one
 * by one and go on after failures.
 */
#include "base/console.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "base/file_bytes.h"
#include "base/mempool_virtual.h"
#include "base/message.h"
#include "base/text.h"

namespace {

// Filled by other modules' registrations: plain zero-initialised storage, ready before any of
// them runs.
console_command g_commands[CONSOLE_MAX_COMMANDS];
int g_command_count;
std::mutex g_commands_lock;

// Scripts are small; the whole text is loaded at once.
constexpr size_t CONSOLE_SCRIPT_POOL_SIZE = 1u << 20;

// `args` points into execute's local copy of the line, so a handler that keeps an argument must
// copy its text.
struct console_context {
  console_mode mode = console_mode::run;
  int arg_count = 0;
  const char* args[CONSOLE_MAX_ARGS] = {};
};

// Null while no handler runs on this thread; the argument functions then answer run mode and no
// arguments.
thread_local const console_context* t_context;
thread_local bool t_last_failed;
thread_local bool t_refused;  // the running command called console_refuse_line
thread_local char t_script_position[CONSOLE_MAX_LINE];

// Splits `line` in place into blank-separated words; a word in double quotes may hold blanks.
// -1 when there are more than `capacity` words.
int split_words(char* line, char** words, int capacity) {
  int count = 0;
  char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) return count;
    // Tested only once another word is found, so exactly `capacity` words still fit.
    if (count == capacity) return -1;
    char stop = ' ';
    if (*p == '"') {
      stop = '"';
      ++p;
    }
    words[count++] = p;
    while (*p && (stop == '"' ? *p != '"' : *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')) ++p;
    // Overwrites the blank or closing quote with the terminator. A quote left open runs to the end
    // of the line, and "" gives an empty word.
    if (*p) *p++ = 0;
  }
}

bool parse_console_bool(const char* text, bool* out) {
  static const char* const yes[] = {"true", "yes", "on", "1"};
  static const char* const no[] = {"false", "no", "off", "0"};
  for (int i = 0; i < 4; ++i) {
    // The comma makes the return value true whatever was parsed: "off" stores false below and
    // still returns true. An unknown word leaves `out` untouched.
    if (strcasecmp(text, yes[i]) == 0) return *out = true, true;
    if (strcasecmp(text, no[i]) == 0) return *out = false, true;
  }
  return false;
}

bool parse_console_int(const char* text, int* out) {
  char* end = nullptr;
  errno = 0;
  // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8.
  long value = strtol(text, &end, 0);
  if (end == text || *end || errno || value < INT_MIN || value > INT_MAX) return false;
  *out = static_cast<int>(value);
  return true;
}

// A command run (not asked for help or status) that answers its usage refused its arguments.
bool refused_arguments(const console_context& context) {
  // Depends on usage texts starting with exactly "Usage:"; a handler that words it otherwise must
  // call console_refuse_line to count as failed.
  return context.mode == console_mode::run && strncmp(thread_message_buffer(), "Usage:", 6) == 0;
}

bool run_command(console_command* command, const console_context& context) {
  // A handler may run another console line, so the outer context and refusal are saved here and
  // put back afterwards.
  const console_context* outer = t_context;
  const bool outer_refused = t_refused;
  t_context = &context;
  t_refused = false;
  command->handler();
  // Set after the handler returns, so this line's own result replaces that of any line run inside
  // it.
  t_last_failed = t_refused || refused_arguments(context);
  t_context = outer;
  t_refused = outer_refused;
  return true;
}

bool execute(const char* line, uint32_t required);

// A script's whole text, checked to be text, in `pool`; false with the reason.
bool load_script(const char* name, virtual_mempool* pool, char** text, size_t* size) {
  // The text lives in the caller's pool and is valid only as long as that pool.
  if (!pool->create("console script", CONSOLE_SCRIPT_POOL_SIZE)) return false;
  if (xml_load_file_bytes(name, pool, text, size) != file_bytes_result::ok) return false;
  // A script that is not text is refused whole: its bytes would reach the terminal as replies.
  const long bad = text_first_binary_byte(reinterpret_cast<const uint8_t*>(*text), *size);
  if (bad >= 0) {
    msg_set("%s: not a text file (byte 0x%02X at offset %ld)", name, static_cast<uint8_t>((*text)[bad]), bad);
    return false;
  }
  return true;
}

}  // namespace

console_command* console_command_create(const char* name, const char* help, uint32_t flags, console_handler handler) {
  if (!name || !*name || !handler) return nullptr;
  std::lock_guard<std::mutex> hold(g_commands_lock);
  for (int i = 0; i < g_command_count; ++i) {
    if (strcasecmp(g_commands[i].name, name) == 0) return nullptr;
  }
  if (g_command_count == CONSOLE_MAX_COMMANDS) return nullptr;
  // Commands are never removed or moved, so the pointer can be used after the lock is released.
  console_command* command = &g_commands[g_command_count++];
  *command = {name, help ? help : "", flags, handler};
  return command;
}

console_command* console_find(const char* name) {
  // The lock ends with the lookup and is not held while a handler runs, so handlers may look up or
  // register commands themselves.
  std::lock_guard<std::mutex> hold(g_commands_lock);
  for (int i = 0; i < g_command_count; ++i) {
    if (strcasecmp(g_commands[i].name, name) == 0) return &g_commands[i];
  }
  return nullptr;
}

int console_command_count() {
  std::lock_guard<std::mutex> hold(g_commands_lock);
  return g_command_count;
}

namespace {

bool execute_failing(const char* line, uint32_t required) {
  // True means that the command ran, not that it accepted its arguments; t_last_failed is then
  // already set by run_command. Only lines that never reached a handler are marked here.
  if (execute(line, required)) return true;
  t_last_failed = true;
  return false;
}

}  // namespace

// With no required flags, any registered command may run.
bool console_execute(const char* line) { return execute_failing(line, 0); }

bool console_execute_from_script(const char* line) { return execute_failing(line, CONSOLE_SCRIPT_SAFE); }

bool console_last_line_failed() { return t_last_failed; }

void console_refuse_line() { t_refused = true; }

namespace {

// Runs the line; with `required`, only a command carrying those flag bits.
bool execute(const char* line, uint32_t required) {
  t_last_failed = false;
  if (!line) return true;
  // A comment is skipped whole, however long or many-worded.
  if (strncmp(line + strspn(line, " \t"), "//", 2) == 0) return true;
  char copy[CONSOLE_MAX_LINE];
  // A result of 256 means no terminator was found in the first 256 bytes, so the longest accepted
  // line has 255 characters.
  size_t length = strnlen(line, sizeof copy);
  if (length == sizeof copy) {
    msg_set("Console line too long (at most %d characters).", CONSOLE_MAX_LINE - 1);
    return false;
  }
  memcpy(copy, line, length + 1);
  // Two words beyond the arguments: the command name, and either a leading "help" or "status" or a
  // trailing "?".
  char* words[CONSOLE_MAX_ARGS + 2];
  int count = split_words(copy, words, CONSOLE_MAX_ARGS + 2);
  if (count < 0) {
    msg_set("Too many arguments (at most %d).", CONSOLE_MAX_ARGS);
    return false;
  }
  // Catches what the first comment test lets through, such as "//" behind a line break, which only
  // split_words skips.
  if (count == 0 || strncmp(words[0], "//", 2) == 0) return true;
  console_context context;
  int first = 0;
  // A lone "help" or "status" is not a prefix; it is looked up as a command of that name.
  if (count > 1 && (strcasecmp(words[0], "help") == 0 || strcasecmp(words[0], "status") == 0)) {
    context.mode = strcasecmp(words[0], "help") == 0 ? console_mode::help : console_mode::status;
    first = 1;
  } else if (count > 1 && strcmp(words[count - 1], "?") == 0) {
    context.mode = console_mode::help;
    // Drops the "?" so that the handler does not see it as an argument.
    --count;
  }
  console_command* command = console_find(words[first]);
  // Comes before the unknown-command test, so a script gets the same answer for a missing command
  // as for a forbidden one.
  if (required && (!command || (command->flags & required) != required)) {
    msg_set("%s: not a command scripts may run", words[first]);
    return false;
  }
  if (!command) {
    msg_set("Unknown command \"%s\".", words[first]);
    return false;
  }
  context.arg_count = count - first - 1;
  // Still needed after the split: a plain name followed by 17 words fills the 18 places, which is
  // one argument too many.
  if (context.arg_count > CONSOLE_MAX_ARGS) {
    msg_set("Too many arguments (at most %d).", CONSOLE_MAX_ARGS);
    return false;
  }
  for (int i = 0; i < context.arg_count; ++i) context.args[i] = words[first + 1 + i];
  return run_command(command, context);
}

}  // namespace

const char* console_script_position() { return t_script_position; }

bool console_script_check(const char* name) {
  // The pool is local, so the loaded text is dropped on return; running the script loads it again.
  virtual_mempool pool;
  char* text = nullptr;
  size_t size = 0;
  return load_script(name, &pool, &text, &size);
}

bool console_run_script(const char* name, console_reply_fn reply, int* failed) {
  virtual_mempool pool;
  char* text = nullptr;
  size_t size = 0;
  if (failed) *failed = 0;
  // `failed` is already 0 here, so a script that cannot be loaded returns false with no failed
  // lines counted.
  if (!load_script(name, &pool, &text, &size)) return false;
  int number = 0;
  for (char* line = text; line < text + size;) {
    char* end = static_cast<char*>(memchr(line, '\n', static_cast<size_t>(text + size - line)));
    ++number;
    if (end) *end = 0;
    // Strips the '\r' of a CRLF ending. The `end > line` test keeps an empty line from looking at
    // the byte before it.
    if (end && end > line && end[-1] == '\r') end[-1] = 0;
    // The usage check and the reply both read the message buffer, so text from the previous line
    // must not remain in it.
    msg_clear();
    snprintf(t_script_position, sizeof t_script_position, "%s:%d", name, number);
    console_execute(line);
    t_script_position[0] = 0;
    // Read before the reply runs, since a reply that executes a console line would overwrite the
    // flag.
    const bool line_failed = console_last_line_failed();
    if (line_failed && failed) ++*failed;
    // console_execute splits a copy, so `line` is still whole here and can be handed to the reply.
    const char* first = line + strspn(line, " \t");
    if (reply && first[0] && std::strncmp(first, "//", 2) != 0)
      reply({name, number, line, thread_message_buffer(), line_failed});
    line = end ? end + 1 : text + size;
  }
  return true;
}

console_mode console_current_mode() { return t_context ? t_context->mode : console_mode::run; }

int console_arg_count() { return t_context ? t_context->arg_count : 0; }

const char* console_arg(int index) {
  return t_context && index >= 0 && index < t_context->arg_count ? t_context->args[index] : nullptr;
}

bool console_arg_float(int index, float* out) {
  const char* text = console_arg(index);
  if (!text) return false;
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  // Refuses trailing characters ("1.5m"), "nan" and "inf", and also "1e99", which overflows to
  // infinity.
  if (end == text || *end || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool console_arg_point(int first, vector3* out) {
  // Stops at the first bad coordinate, so a wrong y leaves x already written.
  return console_arg_float(first, &out->x) && console_arg_float(first + 1, &out->y) &&
         console_arg_float(first + 2, &out->z);
}

bool console_bool_variable(bool current, const char* name, const char* description) {
  console_mode mode = console_current_mode();
  if (mode == console_mode::run) {
    // Starting from the opposite value makes a call without arguments a toggle; a readable
    // argument replaces it.
    bool value = !current;
    if (console_arg_count() == 0 || parse_console_bool(console_arg(0), &value)) {
      current = value;
    } else {
      // An unreadable argument leaves `current` as it was, and the usage text written below makes
      // run_command count the line as failed.
      mode = console_mode::help;
    }
  }
  if (mode == console_mode::help) {
    msg_set("Usage: %s [bool]\nSets/toggles %s.\n", name, description);
  } else {
    msg_set("%s is %s\n", name, current ? "TRUE" : "FALSE");
  }
  return current;
}

int console_int_variable(const char* name, const char* label, int current) {
  console_mode mode = console_current_mode();
  // parse_console_int writes straight into `current`, but only on success. "NAME 5" stores 5 and
  // reports it, a bare "NAME" changes nothing and shows the value, and "NAME x" gets the usage
  // text.
  if (mode == console_mode::run && !(console_arg_count() > 0 && parse_console_int(console_arg(0), &current))) {
    mode = console_arg_count() > 0 ? console_mode::help : console_mode::status;
  }
  if (mode == console_mode::help) {
    msg_set("Usage: %s [int]\nSets %s.\n", name, label);
  } else {
    msg_set("%s is %d\n", label, current);
  }
  // Nothing is stored here; the handler has to assign the returned value to its variable.
  return current;
}
