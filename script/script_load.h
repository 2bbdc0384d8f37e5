#pragma once
// Loading a territory's mission scripts and the script system's saved state.

class cfile;

// Loads every "<territory>*.scriptx". False with a reason when the territory has none.
// MINIMAL: the mission scripts subsystem: the script system; the files are only looked for, not
// run.
bool script_load_file(const char* territory);
// MINIMAL: the mission scripts subsystem: the script state; it is empty, so nothing is written or
// read.
bool script_state_save(cfile* file);
bool script_state_load(cfile* file);
