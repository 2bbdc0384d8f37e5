#pragma once
// The campaign's progression, loadouts and squad tables, the spawn resources and the spawn type
// policies: their tables at start-up and for a content package, the saved-game section, the hub's
// world-load and level-start calls (the per-frame one is a row of game/frame_passes.cpp), the
// characters' loadouts and the squads' members.

bool progression_wiring_install();
#include <cstddef>

// The world state's exit line part: the progression levels and the users holding types at exit.
void progression_exit_text(char* out, size_t size);
// The squad loadouts given to new characters since start-up.
int progression_loadouts_given();
