#pragma once
// The gameplay frame: every pass of the world update, one list in the order the passes run
// (game/frame_passes.cpp), put in place by the game's wiring.

#include "app/gameplay.h"

// The game's passes in their order; `count` receives how many.
const world_pass* frame_passes(int* count);
// The game's pass of that name (null: none).
const world_pass* frame_pass_find(const char* name);
// Puts the game's list in place of the frame's passes. False with a reason.
bool frame_passes_install();
