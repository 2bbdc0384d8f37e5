// zvktool: builds, inspects and checks the game's data files.
#include "tools/tool_commands.h"

int main(int argc, char** argv) { return zvktool_run(argc, argv); }
