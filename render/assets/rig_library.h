#pragma once
// The rig library: at start-up (and when the downloadable content is reloaded) every ".rig_pc"
// file of the package archives and data folders is read into the "rigs" memory pool and handed
// to the animation library, and a table of 290 keeps each file name's rig. Rigs register under
// the file name without its extension. Main thread only.

#include <cstdint>

struct anim_rig;

constexpr int RIG_TABLE_SIZE = 290;
constexpr int RIG_PRELOAD_NAMES = 8192;
// The longest rig name the animation library takes, with its terminator.
constexpr int ANIM_RIG_NAME_SIZE = 32;

// The animation library's rig records, which are the characters'. Until they install theirs, no
// rig is known, none is taken (with a reason) and there is nothing to forget.
struct rig_registry_hooks {
  // The record's index by name, -1 when none.
  int (*index)(const char* name);
  // A record for the image (kept by pointer); null with a reason when refused.
  anim_rig* (*add)(const char* name, const uint8_t* image, uint32_t size, bool persistent);
  // Forgets every record.
  void (*clear)();
};
// Null entries take the default.
void rig_registry_install(const rig_registry_hooks& hooks);

// Forgets the rigs, empties the pool and loads every rig file found. The number found; a warning
// ("Found too many animation rigs to preload (max : %d)") when more than 290 were found.
int rig_library_preload();
// Loads one rig file (the extension ".rig_pc" is set) unless the animation library has a rig of
// that name; "Rig file %s not found" when it is missing. False with a reason when not loaded.
bool rig_library_load(const char* file_name);
// The rig of a file name (with ".rig_pc"); null when not loaded.
anim_rig* rig_library_find(const char* file_name);
int rig_library_count();
void rig_library_clear();
