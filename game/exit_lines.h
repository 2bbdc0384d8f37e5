#pragma once
// The game's exit summary: the lines printed as the level goes (the territory, its buildings, the
// world state, the population and the AI) and after the run (frames, weapons and effects, pools,
// physics, vehicles, the local player), each a row of a list in the order printed, each printer in
// the folder whose counts it prints where one folder holds them.

#include <cstddef>

#include "app/entry.h"

// The last start-up step: the level's lines follow the destruction census (start-up installs it).
bool exit_lines_install();
// The lines after the run, then a flush of the output.
void exit_lines_print_run(const app_run_summary& summary);
// The mission scripts' line ("zvk: scripts: ...") with the objectives the scripts showed and
// completed at its end, without its line end; false (nothing written) when no script file was read.
bool scripts_exit_line_text(char* out, size_t size);
