// zvktool: builds, inspects and checks the game's data files.
#include <cstdio>
#include <cstring>

#include "base/cfile.h"
#include "tools/tool_commands.h"

static void print_usage() {
  fprintf(stderr, "usage: zvktool COMMAND ARGS...\ncommands:\n");
  for (const tool_command* c = g_tool_commands; c->name; ++c) fprintf(stderr, "  %s\n", c->usage);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage();
    return 2;
  }
  // Relative file names given to the tool are relative to the working folder.
  cf_init(".");
  for (const tool_command* c = g_tool_commands; c->name; ++c) {
    if (strcmp(c->name, argv[1]) == 0) return c->run(argc - 2, argv + 2);
  }
  fprintf(stderr, "zvktool: unknown command '%s'\n", argv[1]);
  print_usage();
  return 2;
}
