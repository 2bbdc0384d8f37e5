/*
 * Sorts a command's words into options and plain words, turns option text into numbers, and
 * reports a command's errors on stderr. The parse stores pointers to the argv words and to the
 * names in the known options rather than copies, so both must outlive the tool_args. When parsing
 * refuses something it leaves the reason through msg_set and returns false; the printing functions
 * get their reason from the caller and return the exit code to pass on.
 */
#include "tools/tool_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message.h"
#include "base/xml.h"
#include "tools/tool_commands.h"

bool tool_args::has(const char* name) const {
  for (const auto& option : options) {
    if (strcmp(option.first, name) == 0) return true;
  }
  return false;
}

// Scanning goes on after a match, so "--n 1 --n 2" gives "2". Null also comes back for an option
// that takes no value; has() tells that case from an absent option.
const char* tool_args::value(const char* name) const {
  const char* found = nullptr;
  for (const auto& option : options) {
    if (strcmp(option.first, name) == 0) found = option.second;
  }
  return found;
}

bool tool_args_parse(int argc, char** argv, std::initializer_list<tool_option_spec> known, tool_args* out) {
  *out = tool_args{};
  bool options_end = false;
  for (int i = 0; i < argc; ++i) {
    const char* word = argv[i];
    if (options_end || strncmp(word, "--", 2) != 0) {
      out->words.push_back(word);
      continue;
    }
    if (word[2] == 0) {
      options_end = true;
      continue;
    }
    const tool_option_spec* spec = nullptr;
    for (const tool_option_spec& s : known) {
      if (strcmp(s.name, word) == 0) spec = &s;
    }
    if (!spec) {
      msg_set("unknown option \"%s\"", word);
      return false;
    }
    if (spec->takes_value && i + 1 >= argc) {
      msg_set("%s needs a value", word);
      return false;
    }
    // The word after the option is its value whatever it looks like, even with leading dashes, and
    // ++i keeps the loop from reading it again.
    out->options.emplace_back(spec->name, spec->takes_value ? argv[++i] : nullptr);
  }
  return true;
}

bool tool_option_number(const char* option, const char* text, long min, long max, long* out) {
  char* end = nullptr;
  errno = 0;
  long value = strtol(text, &end, 10);
  // Refuses text without digits (end == text), trailing characters as in "12x" (*end), and numbers
  // too large for a long, which strtol clamps and marks only in errno; hence the reset above.
  if (end == text || *end || errno || value < min || value > max) {
    msg_set("%s takes a whole number from %ld to %ld, not \"%s\"", option, min, max, text);
    return false;
  }
  *out = value;
  return true;
}

bool tool_read_floats(const char* text, float* out, int count) { return xml_text_floats(text, out, count); }

namespace {

// The usage lines at the head of a command's help ("usage: ..." and the lines of its other forms).
void print_usage_lines(const char* command) {
  for (const tool_command* c = TOOL_COMMANDS; c->name; ++c) {
    if (strcmp(c->name, command) != 0) continue;
    const char* line = c->help;
    while (*line && (strncmp(line, "usage:", 6) == 0 || strncmp(line, "       zvktool", 14) == 0)) {
      const char* end = strchr(line, '\n');
      const size_t length = end ? size_t(end - line) : strlen(line);
      fprintf(stderr, "%.*s\n", static_cast<int>(length), line);
      line += length + (end ? 1 : 0);
    }
  }
}

}  // namespace

int tool_usage_error(const char* command, const char* reason) {
  fprintf(stderr, "zvktool %s: %s (zvktool %s --help shows the usage)\n", command, reason, command);
  print_usage_lines(command);
  return 2;
}

int tool_fail(const char* command, const char* reason) {
  fprintf(stderr, "zvktool %s: %s\n", command, reason);
  return 1;
}
