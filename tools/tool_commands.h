#pragma once
// zvktool commands. Each takes the words after its own name and returns the exit code: 0
// success, 1 an input refused or the work failed, 2 a usage mistake (the reason and the command's
// usage lines on stderr). Each keeps its help text beside its code; `zvktool NAME --help` prints it.

struct tool_command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;  // the command's line in `zvktool --help`
  const char* help;     // `zvktool NAME --help`
  void (*help_more)();  // prints what the help adds from the game's own tables; may be null
};

// The table of commands, ended by a null name.
extern const tool_command TOOL_COMMANDS[];

// Runs the tool on `argv` as main receives it (argv[0] is the program), after the folders'
// registrations (tool_register). "--help" or "-h" anywhere prints the help of the tool or of the
// command on stdout and returns 0.
int zvktool_run(int argc, char** argv);

int tool_anim_main(int argc, char** argv);
int tool_audio_main(int argc, char** argv);
int tool_cloth_main(int argc, char** argv);
int tool_chunk_main(int argc, char** argv);
int tool_collision_main(int argc, char** argv);
int tool_demo_main(int argc, char** argv);
int tool_foley_main(int argc, char** argv);
int tool_font_main(int argc, char** argv);
int tool_hash_main(int argc, char** argv);
int tool_pack_main(int argc, char** argv);
int tool_peg_main(int argc, char** argv);
int tool_save_main(int argc, char** argv);
int tool_script_main(int argc, char** argv);
int tool_effect_main(int argc, char** argv);
int tool_shader_main(int argc, char** argv);
int tool_str2_main(int argc, char** argv);
int tool_xtbl_main(int argc, char** argv);

extern const char TOOL_ANIM_HELP[];
extern const char TOOL_AUDIO_HELP[];
extern const char TOOL_CLOTH_HELP[];
extern const char TOOL_CHUNK_HELP[];
extern const char TOOL_COLLISION_HELP[];
extern const char TOOL_DEMO_HELP[];
extern const char TOOL_FOLEY_HELP[];
extern const char TOOL_FONT_HELP[];
extern const char TOOL_HASH_HELP[];
extern const char TOOL_PACK_HELP[];
extern const char TOOL_PEG_HELP[];
extern const char TOOL_SAVE_HELP[];
extern const char TOOL_SCRIPT_HELP[];
extern const char TOOL_EFFECT_HELP[];
extern const char TOOL_SHADER_HELP[];
extern const char TOOL_STR2_HELP[];
extern const char TOOL_XTBL_HELP[];
extern const char TOOL_ZONE_HELP[];

// The asset kinds `str2` takes, one line each, on stdout.
void tool_str2_print_kinds();
// The tables `xtbl check` reads with the game's own readers, on stdout.
void tool_xtbl_print_known();
int tool_zone_main(int argc, char** argv);
int tool_terrain_main(int argc, char** argv);
int tool_tod_main(int argc, char** argv);
extern const char TOOL_TERRAIN_HELP[];
int tool_nav_main(int argc, char** argv);
extern const char TOOL_NAV_HELP[];
extern const char TOOL_TOD_HELP[];
int tool_mesh_main(int argc, char** argv);
int tool_morph_main(int argc, char** argv);
extern const char TOOL_MORPH_HELP[];
int tool_material_main(int argc, char** argv);
int tool_rig_main(int argc, char** argv);
extern const char TOOL_MESH_HELP[];
extern const char TOOL_MATERIAL_HELP[];
extern const char TOOL_RIG_HELP[];
int tool_vehicle_main(int argc, char** argv);
extern const char TOOL_VEHICLE_HELP[];
