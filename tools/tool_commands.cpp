#include "tools/tool_commands.h"

// One line per subcommand; keep them in alphabetical order.
const tool_command g_tool_commands[] = {
    {"pack", tool_pack_main,
     "pack create ARCHIVE DIR [--compress] [--compress-block] | pack list ARCHIVE | pack extract ARCHIVE DIR"},
    {nullptr, nullptr, nullptr},
};
