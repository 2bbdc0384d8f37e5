#pragma once
// Installs the non-player characters' awareness: the fact pool and the pair table built at
// start-up, the pair table emptied when a world is left, the aiming test of the characters' base
// state read from the look state, and the unsafe building of the movement requests read from the
// facts. The pair table's three steps and the building search run once a frame after the AI's
// frame update (awareness_frame_pass, listed in game/frame_passes.cpp).

bool awareness_wiring_install();
// The world-state computation's questions (ai/planner/world_state_hooks.h) answered by the
// awareness facts, the squad's guard post and convoy, the ambient props and the investigations
// (part of awareness_wiring_install; the AI's test binary installs it alone).
void awareness_world_state_install();
void awareness_frame_pass(float dt);
