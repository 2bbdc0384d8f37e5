#pragma once
// The collision filter of a human's character body: the human's own filter for its action state
// (hidden or inactive, lying, on a ladder or a turret, seated in or riding a vehicle, a player's or
// a non-player character's layer), and the body's switch between it and the default filter.

#include <cstdint>

class human;

// The filter of the human's character body for its state.
uint32_t human_get_collision_filter_info(const human* h);
// The character body's filter: the human's own filter for its state (use_state), or the default
// filter of loose objects; a dead or lying human's layer no longer touches its ragdoll's bones.
void human_update_collision_filter(human* h, bool use_state);

void human_restore_collision(human* h);
