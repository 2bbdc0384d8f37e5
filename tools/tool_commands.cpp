#include "tools/tool_commands.h"

// One line per subcommand; keep them in alphabetical order.
const tool_command g_tool_commands[] = {
    {nullptr, nullptr, nullptr},
};
