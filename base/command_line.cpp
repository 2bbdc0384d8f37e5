/*
 * Keeps a fixed table of switches that modules fill first and a parse then marks. Registration
 * returns a pointer into the table and the parse writes to the same entry, so a module reads its
 * result through the pointer it already holds. Registering, finding, parsing and resetting take
 * the same mutex.
 */
#include "base/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <strings.h>

#include "base/message.h"

namespace {

// Zero-initialised storage, ready before any module registers a switch.
command_line_option g_options[COMMAND_LINE_MAX_OPTIONS];
int g_option_count;
std::mutex g_options_lock;

// The caller must hold g_options_lock; the mutex is not recursive, so this does not take it.
command_line_option* find_locked(const char* name) {
  for (int i = 0; i < g_option_count; ++i) {
    if (strcasecmp(g_options[i].name, name) == 0) return &g_options[i];
  }
  return nullptr;
}

}  // namespace

command_line_option* command_line_option_create(const char* name, bool takes_argument) {
  if (!name || !*name) return nullptr;
  std::lock_guard<std::mutex> hold(g_options_lock);
  if (find_locked(name) || g_option_count == COMMAND_LINE_MAX_OPTIONS) return nullptr;
  // Entries are never removed or moved, so the pointer stays valid.
  command_line_option* option = &g_options[g_option_count++];
  *option = {name, takes_argument, false, nullptr};
  return option;
}

command_line_option* command_line_option_find(const char* name) {
  std::lock_guard<std::mutex> hold(g_options_lock);
  return name ? find_locked(name) : nullptr;
}

void command_line_reset() {
  std::lock_guard<std::mutex> hold(g_options_lock);
  for (int i = 0; i < g_option_count; ++i) {
    g_options[i].found = false;
    g_options[i].argument = nullptr;
  }
}

bool command_line_parse(int argc, char** argv) {
  std::lock_guard<std::mutex> hold(g_options_lock);
  bool clean = true;
  for (int i = 1; i < argc; ++i) {
    command_line_option* option = find_locked(argv[i]);
    if (!option) {
      msg_set("Unknown command-line switch \"%s\".", argv[i]);
      debug_printf("*** Warning: %s ***\n", thread_scratch_text());
      clean = false;
      continue;
    }
    // A word starting with '-' counts as a switch, not an argument: "-display -1" is refused, and
    // "-1" is then looked up by itself.
    if (option->takes_argument && (i + 1 >= argc || argv[i + 1][0] == '-')) {
      msg_set("Command-line switch \"%s\" needs an argument.", argv[i]);
      debug_printf("*** Warning: %s ***\n", thread_scratch_text());
      clean = false;
      continue;
    }
    option->found = true;
    // Stepping `i` here keeps the argument from being parsed as a switch.
    option->argument = option->takes_argument ? argv[++i] : nullptr;
  }
  return clean;
}

int command_line_option_int(const command_line_option* option, int fallback) {
  if (!option || !option->found || !option->argument) return fallback;
  char* end = nullptr;
  errno = 0;
  long value = strtol(option->argument, &end, 10);
  // Refuses no digits, trailing characters ("12x"), and values outside long (errno) or int.
  if (end == option->argument || *end || errno || value < INT_MIN || value > INT_MAX) return fallback;
  return static_cast<int>(value);
}
