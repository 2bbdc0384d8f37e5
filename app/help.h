#pragma once
// What `zvk --help` lists: every command-line switch and environment variable the game reads.
// A module that reads a new one adds its line to the tables in help.cpp.

struct app_help_line {
  const char* name;
  const char* text;
};

// The switches and the environment variables, each table ended by a null name.
extern const app_help_line APP_HELP_SWITCHES[];
extern const app_help_line APP_HELP_ENVIRONMENT[];

// Answers "--help" / "-h" (the help) and "--version" (the version line) on stdout, wherever
// they stand on the command line. True when one was answered; the program then ends with 0.
bool app_answer_help(int argc, char** argv);
