#pragma once
// Console commands: named handlers with help texts in one list, run from a typed line, a
// script or the network. A handler reads the mode it is run in and its arguments from the
// console while it runs; what it prints goes to the calling thread's message buffer.

#include <cstdint>

#include "base/vector.h"

enum class console_mode {
  run,     // "NAME ARGS..."
  help,    // "help NAME" or "NAME ?"
  status,  // "status NAME"
};

using console_handler = void (*)();

// Command flags. A command registered with CONSOLE_SCRIPT_SAFE may be run by a mission script's
// console line: scripts can come with downloadable content, so no other command runs from one.
constexpr uint32_t CONSOLE_SCRIPT_SAFE = 0x1;

struct console_command {
  const char* name;
  const char* help;
  uint32_t flags;
  console_handler handler;
};

constexpr int CONSOLE_MAX_COMMANDS = 512;
constexpr int CONSOLE_MAX_ARGS = 16;
constexpr int CONSOLE_MAX_LINE = 256;

// Adds a command (the strings must outlive it). Null when the name is empty or already
// registered (any case) or the list is full.
console_command* console_command_create(const char* name, const char* help, uint32_t flags, console_handler handler);
// The command of that name (any case), or null.
console_command* console_find(const char* name);
int console_command_count();

// Runs one console line. False, with a message, when the line names no known command or is
// too long; an empty or comment ("//") line does nothing and answers true.
bool console_execute(const char* line);
// A mission script's console line: as console_execute for a line whose command is registered with
// CONSOLE_SCRIPT_SAFE; a line naming any other command, known or not, runs nothing and is refused:
// false with "NAME: not a command scripts may run".
bool console_execute_from_script(const char* line);
// Whether the last line console_execute ran on this thread failed: it named no known command, was
// too long, or its command refused the arguments. A command refuses them by answering its usage
// ("Usage: ...") while run (not asked for help or status).
bool console_last_line_failed();
// Called by a running command that refuses its line for another reason than its usage (the line it
// was to keep does not fit, say): the line counts as failed.
void console_refuse_line();

// One line of a script as its reply sees it: its 1-based number in the file, its text, what its
// command answered and whether it failed (as console_last_line_failed).
struct console_script_line {
  const char* file;
  int number;
  const char* text;
  const char* answer;
  bool failed;
};
using console_reply_fn = void (*)(const console_script_line& line);
// While a script's line runs: "FILE:LINE" of that line (a command that keeps the line for later
// keeps where it came from); empty otherwise.
const char* console_script_position();
// Whether a console script can be run: false with the reason when it cannot be read or is not
// text ("NAME: not a text file (byte 0xNN at offset N)").
bool console_script_check(const char* name);
// Runs every line of a console script, past the lines that fail. False with the reason when it
// cannot be read or is not text (as console_script_check); none of its lines runs then. `reply`,
// when given, sees each line that is not empty or a comment; `failed`, when given, receives the
// number of lines that failed.
bool console_run_script(const char* name, console_reply_fn reply = nullptr, int* failed = nullptr);

// While a handler runs: its mode and arguments (the words after the command name).
console_mode console_current_mode();
int console_arg_count();
const char* console_arg(int index);  // null out of range
// The argument at `index` as a finite number (the whole word), or three of them from `first` as a
// point; false, leaving the output unknown, when an argument is missing or not a number.
bool console_arg_float(int index, float* out);
bool console_arg_point(int first, vector3* out);

// Bodies of boolean and integer console variables; each returns the new value.
// Bool: an argument sets (true/yes/on/1, false/no/off/0), none toggles; help or an unreadable
// argument writes "Usage: %s [bool]\nSets/toggles %s.\n"; afterwards and in status mode
// "%s is %s\n" with "TRUE" or "FALSE".
bool console_bool_variable(bool current, const char* name, const char* description);
// Int: an argument sets; help or an unreadable argument writes "Usage: %s [int]\nSets %s.\n";
// afterwards and in status mode "%s is %d\n" with the label.
int console_int_variable(const char* name, const char* label, int current);
