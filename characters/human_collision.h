#pragma once
// The collision filter of a human's character body: the human's own filter for its action state
// (hidden or inactive, lying, on a ladder or a turret, seated in or riding a vehicle, a player's or
// a non-player character's layer), the body's switch between it and the default filter, and the
// body's place in the physics world.

#include <cstdint>

class human;

// The filter of the human's character body for its state.
uint32_t human_get_collision_filter_info(const human* h);
// The character body's filter: the human's own filter for its state (use_state), or the default
// filter of loose objects; a dead or lying human's layer no longer touches its ragdoll's bones.
// Also takes the body out of the physics world while a vehicle carries the human, or puts it back.
void human_update_collision_filter(human* h, bool use_state);
// A vehicle carries the human: it has a vehicle and stands attached at its entry node, rides or
// drives. Its character body is out of the physics world then and its controller not stepped.
bool human_body_carried(const human* h);
// The character body in the physics world unless a vehicle carries the human (every frame, so
// that no way out of a vehicle leaves the body outside).
void human_update_body_in_world(human* h);

void human_restore_collision(human* h);
