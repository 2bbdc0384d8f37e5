#pragma once
// zvktool subcommands. Each takes the arguments after its own name and returns the exit code
// (0 success, 1 failure of the work, 2 bad arguments after printing its usage to stderr).

struct tool_command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// The table of subcommands, ended by a null name.
extern const tool_command g_tool_commands[];

int tool_font_main(int argc, char** argv);
int tool_hash_main(int argc, char** argv);
int tool_peg_main(int argc, char** argv);
int tool_xtbl_main(int argc, char** argv);
int tool_pack_main(int argc, char** argv);
int tool_save_main(int argc, char** argv);
int tool_str2_main(int argc, char** argv);
int tool_zone_main(int argc, char** argv);
