#pragma once
// Ragdoll slots: at most eight ragdolls exist at once, each in a fixed slot of one static block.
// The pool grants a slot to a human (stealing the least valuable ragdoll when all are taken),
// puts the bodies and joints into the world over the pre-step passes, keeps their filter in step
// with the owner, removes severed limbs after the step and gives slots back. Every operation
// ignores an index outside the table or an empty slot. The slots' records and the table that holds
// them are ragdoll_slot_state.h's.

#include <cstdint>

#include "physics/collision_filter.h"
#include "physics/ragdoll_slot_state.h"
#include "world/object_handle.h"

class object;
struct bbox;
class human_record;

// Start-up: the table points at the eight static slots, and the world's hooks are filled.
void ragdoll_pool_init();
// Every slot free with no body table; clears the in-use counter.
void ragdoll_pool_reset();
// Level end: every slot's bodies and joints destroyed, the counter kept.
void ragdolls_release_all();

// Slot index or -1: finds or steals a slot and builds the human's ragdoll.
int ragdoll_acquire(human_record* human, uint8_t joints_now);
bool ragdoll_release(int index);
void ragdoll_destroy_bodies(ragdoll_slot* slot);
void ragdoll_add_to_world(ragdoll_slot* slot);
void ragdoll_add_joints(int index);
void ragdoll_set_filter_info(int index, collision_filter_info info);
void ragdoll_set_ignored_object(int index, object_handle handle);
void ragdoll_clear_ignored_object(int index);
// Dismemberment: the limb's bodies and joints leave after the next step.
void ragdoll_mark_limb(int index, ragdoll_limb limb);

void ragdolls_pre_step();
void ragdolls_post_step();
void ragdolls_reclaim();

int ragdoll_owners_in_box(const bbox& box, object_handle* out, int capacity);
// The owners of the ragdolls in use one of whose bodies (a capsule, the head a sphere) touches the
// sphere, at most `capacity` of them; returns how many were written.
int ragdoll_query_sphere(object_handle* out, int capacity, const vector3& centre, float radius);
// The union of the bodies' boxes grown by 0.15; false for an invalid slot or no body.
bool ragdoll_bounds(int index, bbox* out);
bool ragdoll_is_moving(int index);
bool ragdoll_is_placing(int index);
bool ragdoll_is_in_world(int index);
