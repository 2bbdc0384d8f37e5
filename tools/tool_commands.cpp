#include "tools/tool_commands.h"

// One line per subcommand; keep them in alphabetical order.
const tool_command g_tool_commands[] = {
    {"font", tool_font_main, "font create OUT TTF SIZE (bitmap font OUT.font_pc with its glyph page container)"},
    {"hash", tool_hash_main, "hash KIND ARGS... (name_crc, crc_string, stri_hash, string_hash, uint_hash, hash_uint, uint64_hash)"},
    {"peg", tool_peg_main, "peg create [--format 407|403|400|401|402] [--levels N] OUT.cpeg_pc OUT.gpeg_pc IMAGE.png... | peg list FILE"},
    {"str2", tool_str2_main, "str2 create OUT.str2_pc FILE... | manifest OUT.asm_pc NAME=CAT FILE... | list FILE (streaming files)"},
    {"xtbl", tool_xtbl_main, "xtbl check FILE... (parses tables and prints each reader message)"},
    {"pack", tool_pack_main,
     "pack create ARCHIVE DIR [--compress] [--compress-block] | pack list ARCHIVE | pack extract ARCHIVE DIR"},
    {"save", tool_save_main, "save info FILE (a saved game's slot record, lengths and digest check)"},
    {"zone", tool_zone_main, "zone create OUT.zvkzone_pc|OUT.layer_pc DESC.xml | zone info FILE (zone and layer files)"},
    {nullptr, nullptr, nullptr},
};
