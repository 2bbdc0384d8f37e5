#include "app/help.h"

#include <cstdio>
#include <cstring>

#include "app/version.h"

const app_help_line APP_HELP_SWITCHES[] = {
    {"-display N", "render on display adapter N (1 is the first)"},
    {"-nod3d9", "do not use the Direct3D 9 class render back end"},
    {"-nod3d10", "do not use the Direct3D 10 class render back end"},
    {"-h, --help", "print this help and quit"},
    {"--version", "print the version line and quit"},
    {nullptr, nullptr},
};

const app_help_line APP_HELP_ENVIRONMENT[] = {
    {"ZVK_DATA", "the data folder (default: the \"data\" folder beside the executable)"},
    {"ZVK_HOME",
     "the user folder for saves, the profile and logs (default: $XDG_DATA_HOME/zvk, else ~/.local/share/zvk)"},
    {"ZVK_VIDEO", "\"null\": run headless with the null video device (chosen by itself when there is no display)"},
    {"ZVK_QUIT_AFTER_FRAMES", "quit after this many frames"},
    {"ZVK_WINDOW", "WIDTHxHEIGHT: the window's size (default 1280x720)"},
    {"ZVK_CAPTURE", "FILE.png: write the last frame shown there at exit (OpenGL device)"},
    {nullptr, nullptr},
};

namespace {

void print_lines(const app_help_line* lines) {
  for (const app_help_line* line = lines; line->name; ++line) printf("  %-24s %s\n", line->name, line->text);
}

void print_help() {
  printf("%s\n\nusage: zvk [SWITCH...]\n\nswitches:\n", app_version_line());
  print_lines(APP_HELP_SWITCHES);
  printf("\nenvironment:\n");
  print_lines(APP_HELP_ENVIRONMENT);
  printf("\nClose the window, or press Ctrl-C in the terminal, to quit.\n");
}

}  // namespace

bool app_answer_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      print_help();
      return true;
    }
    if (strcmp(argv[i], "--version") == 0) {
      printf("%s\n", app_version_line());
      return true;
    }
  }
  return false;
}
