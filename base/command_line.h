#pragma once
// Command-line switches ("-nod3d9", "-display 2", ...). Modules register the switches they
// read; start-up parses the command line once and the modules then ask whether their switch
// was given and for its argument. Switch names compare without case.

struct command_line_option {
  const char* name;
  bool takes_argument;
  bool found;
  const char* argument;  // the word after the switch; null when none
};

constexpr int COMMAND_LINE_MAX_OPTIONS = 64;

// Registers a switch (the name must outlive it). Null when the name is empty or already
// registered or the table is full.
command_line_option* command_line_option_create(const char* name, bool takes_argument);
command_line_option* command_line_option_find(const char* name);

// Marks the registered switches found in argv[1 .. argc - 1] (argv must outlive the options).
// Unknown switches and stray words are skipped with a warning; a switch that needs an argument
// and has none stays not found. False when anything was skipped (the message says what).
bool command_line_parse(int argc, char** argv);
// Forgets what the last parse found.
void command_line_reset();

// The switch's argument as an integer (decimal), or `fallback` when the switch was not given
// or its argument is not a whole number.
int command_line_option_int(const command_line_option* option, int fallback);
