#pragma once
// The load-game state (56) and the start-up step of saved games and the profile. The list screen
// hands the chosen record over with save_load_select and pushes state 56; the state reads the
// save and hands the body to the level load, or pops itself again when the save is refused.

#include <cstdint>
#include <vector>

#include "app/save.h"

// Starts a level from a saved-game body; false when it cannot.
using save_level_load_fn = bool (*)(const std::vector<uint8_t>& body, const save_slot_info& record);
void save_set_level_load(save_level_load_fn load);

// Set when the last load was refused ("MENU_LOAD_FAILED_TITLE" / "PLT_LOAD_CORRUPT" is shown
// for it); the reason is in the message buffer.
extern bool save_load_failed;
// The body of the last save read by state 56.
const std::vector<uint8_t>& save_loaded_body();

// Registers state 56 (replacing the shell's placeholder).
bool save_load_state_register();
// The start-up step: loads the profile of user 0 and registers state 56.
bool save_startup_step();
