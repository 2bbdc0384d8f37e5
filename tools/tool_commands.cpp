#include "tools/tool_commands.h"

// One line per subcommand; keep them in alphabetical order.
const tool_command g_tool_commands[] = {
    {"xtbl", tool_xtbl_main, "xtbl check FILE... (parses tables and prints each reader message)"},
    {nullptr, nullptr, nullptr},
};
