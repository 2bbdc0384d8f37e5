#pragma once
// The local player's two framed sections of a saved game (21, the inventory, and 22, the progress
// block) as the player's creation reads them together (the reader lives in characters/player.cpp
// beside the sections' save and load).

#include "characters/player_inventory.h"
#include "characters/player_progress.h"

class cfile;

struct player_saved_sections {
  player_saved_inventory inventory;
  bool has_inventory = false;  // an empty inventory body (older saves) holds nothing to take
  progress_saved progress;
};

// Both sections read into native records, nothing taken by a player: each section's start offset
// must be the stream position and its body must end exactly at its end offset. False with a reason
// on any fault.
bool player_sections_read(cfile* file, player_saved_sections* out);
