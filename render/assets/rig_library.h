#pragma once
// The rig library: at start-up (and when the downloadable content is reloaded) every ".rig_pc"
// file of the package archives and data folders is read into the "rigs" memory pool and handed
// to the animation library, and a table of 290 keeps each file name's rig. Rigs register under
// the file name without its extension. Main thread only.

#include <cstdint>

struct anim_rig_record;

constexpr int RIG_TABLE_SIZE = 290;
constexpr int RIG_PRELOAD_NAMES = 8192;

// Forgets the rigs, empties the pool and loads every rig file found. The number found; a warning
// ("Found too many animation rigs to preload (max : %d)") when more than 290 were found.
int rig_library_preload();
// Loads one rig file (the extension ".rig_pc" is set) unless the animation library has a rig of
// that name; "Rig file %s not found" when it is missing. False with a reason when not loaded.
bool rig_library_load(const char* file_name);
// The rig of a file name (with ".rig_pc"); null when not loaded.
anim_rig_record* rig_library_find(const char* file_name);
int rig_library_count();
void rig_library_clear();
