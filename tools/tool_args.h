#pragma once
// The words given to a zvktool command: options ("--name" or "--name VALUE") may stand anywhere
// among the other words; "--" ends the options.

#include <initializer_list>
#include <string>
#include <vector>

struct tool_option_spec {
  const char* name;  // with its dashes: "--format"
  bool takes_value;
};

struct tool_args {
  std::vector<const char*> words;                            // everything that is not an option, in order
  std::vector<std::pair<const char*, const char*>> options;  // name and value (null without one)

  bool has(const char* name) const;
  // The value of the last use of the option; null when it was not given.
  const char* value(const char* name) const;
};

// Splits argv[0 .. argc - 1]. False, with a reason, for an unknown option or an option without
// its value.
bool tool_args_parse(int argc, char** argv, std::initializer_list<tool_option_spec> known, tool_args* out);

// A whole number in decimal, at least `min` and at most `max`; false with a reason naming the
// option and what it takes.
bool tool_option_number(const char* option, const char* text, long min, long max, long* out);

// Blank-separated numbers in a description's text: exactly `count` of them, nothing after; "nan"
// and "inf" are refused.
bool tool_read_floats(const char* text, float* out, int count);

// Prints "zvktool COMMAND: REASON" and where the usage is shown on stderr; returns 2, the exit
// code of bad arguments.
int tool_usage_error(const char* command, const char* reason);
// Prints "zvktool COMMAND: REASON" on stderr; returns 1, the exit code of failed work.
int tool_fail(const char* command, const char* reason);
