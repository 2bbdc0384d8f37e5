#pragma once

#include <cstddef>
// The mission scripts' line of the exit summary.

// Takes the level's counts as it goes, before its reset (the level-end hook calls it).
void script_exit_counts_take();
// "zvk: scripts: ..." after a run that read a script file, without its end, into `out`: the files
// read, the scripts built and dropped; the templates, waiting and running scripts and the timers in
// use as the level went; the runs started and actions run; the events raised with the three most
// raised ids; the events matched with the three atoms matched most; the listener pool's peak; the
// missions. False (nothing written) when no script file was read. The game's exit line adds the
// objectives shown and completed.
bool script_exit_line_text(char* out, size_t size);
