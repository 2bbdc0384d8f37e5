#pragma once
// The local player's creation at world load and its two framed sections of a saved game (21, the
// inventory, and 22, the progress block): their save and load as the world's save runs them, and
// their reading together when the player is created.

#include "characters/player_inventory.h"
#include "characters/player_progress.h"

class cfile;
class player;

struct player_saved_sections {
  player_saved_inventory inventory;
  bool has_inventory = false;  // an empty inventory body (older saves) holds nothing to take
  progress_saved progress;
};

// Both sections read into native records, nothing taken by a player: each section's start offset
// must be the stream position and its body must end exactly at its end offset. False with a reason
// on any fault.
bool player_sections_read(cfile* file, player_saved_sections* out);

// Creates the local player at world load at the start transform the level set (false without a
// player: the character entry is missing, the pool is full or a saved section is damaged).
bool player_create_local();
// Sections 21 (inventory) and 22 (progress block) as the world's save writes them.
bool player_inventory_section_save(cfile* file);
bool player_progress_section_save(cfile* file);
// Installs both sections' pair into the world's save.
bool player_install_save_sections();
// The restore of both at creation: each framed section's start offset must be the stream position
// and its data must end at its end offset. Both are read before anything reaches the player; on
// any fault the save stream is closed and the answer is false.
bool player_restore_sections(player* p, cfile** stream);
