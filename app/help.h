#pragma once
// What `zvk --help` lists: every command-line switch and environment variable the game reads.
// A module that reads a new one adds its line to the tables in help.cpp.

// The help's usage line, also shown under a usage mistake.
constexpr const char* APP_USAGE_LINE = "usage: zvk [SWITCH...]";

struct app_help_line {
  const char* name;
  const char* text;
};

// The switches and the environment variables, each table ended by a null name.
extern const app_help_line APP_HELP_SWITCHES[];
extern const app_help_line APP_HELP_ENVIRONMENT[];

// A section that a higher folder adds (the game's controls): its title, a function that hands each
// of its lines to `emit`, and whether it comes first, before the switches (what a player reads
// first), or last, after the environment variables. A line with an empty text is a heading inside
// the section. At most APP_HELP_SECTIONS_MAX; a further one is refused (false).
constexpr int APP_HELP_SECTIONS_MAX = 4;
using app_help_emit_fn = void (*)(const char* name, const char* text);
using app_help_section_fn = void (*)(app_help_emit_fn emit);
enum class app_help_place { first, last };
bool app_help_add_section(const char* title, app_help_section_fn lines, app_help_place place);

// Answers "--help" / "-h" (the help) and "--version" (the version line) on stdout, wherever
// they stand on the command line. True when one was answered; the program then ends with 0.
bool app_answer_help(int argc, char** argv);
