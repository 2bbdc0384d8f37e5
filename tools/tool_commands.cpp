#include "tools/tool_commands.h"

// One line per subcommand; keep them in alphabetical order.
const tool_command g_tool_commands[] = {
    {"font", tool_font_main, "font create OUT TTF SIZE (bitmap font OUT.font_pc with its glyph page container)"},
    {"peg", tool_peg_main, "peg create [--format 407|403] [--levels N] OUT.cpeg_pc OUT.gpeg_pc IMAGE.png... | peg list FILE"},
    {nullptr, nullptr, nullptr},
};
