/*
 * Dispatches the command line: the word after the program name is looked up in one table whose
 * rows hold a command's function, summary and help. Registration comes before everything else,
 * because a command's help can print tables that registration fills. The same table feeds the
 * command list of the general help, so a new row is both reachable and listed, and each walk over
 * it stops at the null name of the last row. Help that was asked for goes to stdout with code 0,
 * while a missing or unknown command sends it to stderr with code 2.
 */
#include "tools/tool_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/cfile.h"
#include "base/message.h"
#include "tools/tool_registry.h"

// One line per command, in alphabetical order.
const tool_command TOOL_COMMANDS[] = {
    {"anim", tool_anim_main, "animation images (.anim_pc) from descriptions; list them", TOOL_ANIM_HELP, nullptr},
    {"audio", tool_audio_main,
     "audio engine banks (.xwb_pc, .xsb_pc, .xgs_pc) from descriptions; list them; demo sounds", TOOL_AUDIO_HELP,
     nullptr},
    {"chunk", tool_chunk_main, "chunk files (.cchk_pc + .gchk_pc) of breakable buildings from XML; print them",
     TOOL_CHUNK_HELP, nullptr},
    {"cloth", tool_cloth_main, "cloth simulation files (.sim_pc) from descriptions; list them", TOOL_CLOTH_HELP,
     nullptr},
    {"collision", tool_collision_main, "collision-model blocks from XML descriptions; print them", TOOL_COLLISION_HELP,
     nullptr},
    {"demo", tool_demo_main, "the demo scene's mesh and material records and textures; print the records",
     TOOL_DEMO_HELP, nullptr},
    {"effect", tool_effect_main, "effect templates (.cefct_pc + .gefct_pc) from XML descriptions; list them",
     TOOL_EFFECT_HELP, nullptr},
    {"foley", tool_foley_main, "foley data (.aud_pc) and persona voice data (.qfdvp_pc) from descriptions; list them",
     TOOL_FOLEY_HELP, nullptr},
    {"font", tool_font_main, "bitmap fonts from TrueType fonts; print them", TOOL_FONT_HELP, nullptr},
    {"hash", tool_hash_main, "the keys that data files store (name_crc, stri_hash, ...)", TOOL_HASH_HELP, nullptr},
    {"material", tool_material_main, "material files (.mat_pc) from descriptions; list them", TOOL_MATERIAL_HELP,
     nullptr},
    {"mesh", tool_mesh_main, "static, character and foliage mesh files from descriptions; list them", TOOL_MESH_HELP,
     nullptr},
    {"morph", tool_morph_main, "morph files (.cmorph_pc + .gmorph_pc) for a mesh from descriptions; list them",
     TOOL_MORPH_HELP, nullptr},
    {"nav", tool_nav_main, "navigation sections of a territory's zones; read a terrain's meshes and rims",
     TOOL_NAV_HELP, nullptr},
    {"pack", tool_pack_main, "package archives (.qpf_pc): create, list, extract", TOOL_PACK_HELP, nullptr},
    {"peg", tool_peg_main, "texture containers (.cpeg_pc + .gpeg_pc) from PNG images; list them", TOOL_PEG_HELP,
     nullptr},
    {"rig", tool_rig_main, "rig images (.rig_pc) from bone lists; list them", TOOL_RIG_HELP, nullptr},
    {"save", tool_save_main, "a saved game's slot record, lengths and digest check", TOOL_SAVE_HELP, nullptr},
    {"script", tool_script_main, "mission script files (.scriptx): check, list; the registered atoms", TOOL_SCRIPT_HELP,
     nullptr},
    {"shader", tool_shader_main, "shader files (.fxo_gl) from GLSL sources and a manifest; list them", TOOL_SHADER_HELP,
     nullptr},
    {"str2", tool_str2_main, "stream containers (.str2_pc) and package manifests (.asm_pc)", TOOL_STR2_HELP,
     tool_str2_print_kinds},
    {"terrain", tool_terrain_main, "zone terrains and subzones from PNG height maps, landmark LODs; print them",
     TOOL_TERRAIN_HELP, nullptr},
    {"tod", tool_tod_main, "time-of-day files (.dtodx, .gtodx): keys, filled slots, values at an hour", TOOL_TOD_HELP,
     nullptr},
    {"vehicle", tool_vehicle_main, "vehicle mesh containers (.ccar_pc + .gcar_pc) from descriptions; print them",
     TOOL_VEHICLE_HELP, nullptr},
    {"xtbl", tool_xtbl_main, "checks tables (.xtbl) the way the game reads them", TOOL_XTBL_HELP,
     tool_xtbl_print_known},
    {"zone", tool_zone_main, "zone (.zvkzone_pc) and layer (.layer_pc) files from XML descriptions; print them",
     TOOL_ZONE_HELP, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

namespace {

void print_tool_help(FILE* out) {
  fprintf(out,
          "usage: zvktool COMMAND ARGS...\n"
          "Builds, inspects and checks the game's data files. File arguments are ordinary paths;\n"
          "outputs appear only when they were written whole.\n"
          "Exit code, the same for every command: 0 done; 1 an input refused (a damaged, binary or\n"
          "unreadable file, a description the writer rejects) or the output not written; 2 a usage\n"
          "mistake (unknown command or option, wrong number of words, a path that does not exist or\n"
          "is of the wrong kind), shown with the command's usage lines.\n"
          "\ncommands:\n");
  // The summaries start in one column, past the longest name.
  int width = 0;
  // The longest name has to be known before the first row is printed, since %-*s takes its width
  // as an int argument. "collision" makes it 9, so "nav" is padded with six blanks before the two
  // fixed ones.
  for (const tool_command* c = TOOL_COMMANDS; c->name; ++c) width = std::max(width, static_cast<int>(strlen(c->name)));
  for (const tool_command* c = TOOL_COMMANDS; c->name; ++c) fprintf(out, "  %-*s  %s\n", width, c->name, c->summary);
  fprintf(out, "\n`zvktool COMMAND --help` shows a command's arguments; docs/formats.md holds the file layouts.\n");
}

// Looks at the raw words before the command parses them, so a help request wins over mistakes
// elsewhere on the line. A "--" ends the search just as it ends the options in tool_args_parse: in
// "-- --help" the second word is plain data.
bool asks_for_help(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) return false;
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

}  // namespace

int zvktool_run(int argc, char** argv) {
  // A refused registration ends the run with code 1 before even the help is printed; the reason to
  // show is the one held in thread_scratch_text().
  if (!tool_register()) {
    fprintf(stderr, "zvktool: %s\n", thread_scratch_text());
    return 1;
  }
  // This test has to stand before the reads of argv[1] below.
  if (argc < 2) {
    print_tool_help(stderr);
    return 2;
  }
  if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    print_tool_help(stdout);
    return 0;
  }
  for (const tool_command* c = TOOL_COMMANDS; c->name; ++c) {
    if (strcmp(c->name, argv[1]) != 0) continue;
    // The help scan and the command both start after the command's name: "zvktool peg x y" has
    // argc 4, so they get two words, "x" and "y".
    if (asks_for_help(argc - 2, argv + 2)) {
      fputs(c->help, stdout);
      // help_more is null in most rows, hence the test. Where it is set, its lines follow the
      // fixed help text.
      if (c->help_more) c->help_more();
      return 0;
    }
    // Names read from inside data files are data names under the working folder; the
    // arguments themselves are made absolute by each command.
    cf_init(".");
    // The command's return value becomes the exit code unchanged, so a command must keep to 0, 1
    // and 2 itself.
    return c->run(argc - 2, argv + 2);
  }
  // Reached only when no row matched, since a matching row returns from inside the loop.
  fprintf(stderr, "zvktool: unknown command \"%s\"\n\n", argv[1]);
  print_tool_help(stderr);
  return 2;
}
