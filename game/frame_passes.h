#pragma once
// The gameplay frame written whole (game/frame_passes.cpp), put in place by the game's wiring:
// every pass of the world update, one list in the order the passes run; the gameplay hub's frame
// hooks, which its pass runs in their order; and the world state's update steps, which the hub's
// "alert" hook runs in their order.

#include "app/gameplay.h"

struct gameplay_hook;
struct world_state_step;

// The game's passes in their order; `count` receives how many.
const world_pass* frame_passes(int* count);
// The game's pass of that name (null: none).
const world_pass* frame_pass_find(const char* name);
// The hub's frame hooks in their order; `count` receives how many.
const gameplay_hook* frame_hub_hooks(int* count);
// The world state's update steps in their order (world_state_update_step's); `count` receives how
// many.
const world_state_step* frame_world_state_steps(int* count);
// Puts the game's passes, the hub's frame hooks and the world state's update steps in place. False
// with a reason.
bool frame_passes_install();
