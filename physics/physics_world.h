#pragma once
// The one physics world of the program: its set-up and shut-down, the once-a-frame step with what
// runs inside it, the pending lists through which bodies and phantoms enter and leave the world
// (nothing is added or removed directly during a step), the load warnings, the interpolation
// fraction, island maintenance and the transform sync of owners after the step.

#include <cstdint>

#include "base/geometry.h"
#include "base/timestamp.h"
#include "platform/physics/kit_types.h"
#include "world/world_box.h"

class object;
struct kit_world;

// ---- program-wide state ----
constexpr int PHYSICS_PENDING_ENTITY_ADD_CAPACITY = 1024;
constexpr int PHYSICS_PENDING_ENTITY_REMOVE_CAPACITY = 1024;
constexpr int PHYSICS_PENDING_PHANTOM_ADD_CAPACITY = 128;
constexpr int PHYSICS_PENDING_PHANTOM_REMOVE_CAPACITY = 128;
// Batch operations are used above these counts.
constexpr int PHYSICS_ADD_BATCH_ABOVE = 5;
constexpr int PHYSICS_REMOVE_BATCH_ABOVE = 7;
// Bytes of kit memory one added body may take; the add batches are cut to what is free.
constexpr int PHYSICS_BYTES_PER_ADDED_BODY = 3072;

constexpr float PHYSICS_DEFAULT_CONVEX_RADIUS = 0.01f;
constexpr int PHYSICS_CYLINDER_SEGMENTS = 64;
constexpr float PHYSICS_COLLISION_TOLERANCE = 0.04f;  // metres; shared with other subsystems

// The two load warnings: slot 0 kit memory low, slot 1 step too slow. Level 0 none, 1 mild,
// 2 severe; the expiry is on the game clock (-1 unset).
constexpr int PHYSICS_WARNING_MEMORY = 0;
constexpr int PHYSICS_WARNING_STEP = 1;
struct physics_load_warning_slot {
  int32_t level = 0;
  timestamp expiry;
};
extern physics_load_warning_slot physics_load_warning[2];

extern uint8_t physics_in_step;
extern float physics_step_length;  // 1/30 before the first step
extern int32_t physics_substep_count;
extern int32_t physics_substep_index;
extern float physics_step_accumulator;
extern float physics_interpolation_fraction;

// The kit's broad-phase box, world_broad_phase_box: (-4343.5, -1000, -4343.5) .. (4343.5, 1000,
// 4343.5). Objects stay inside game_world_box, one metre inside it (world/world_box.h).
void physics_world_get_extents(vector3* min, vector3* max);

// ---- life cycle ----
// Once only; later calls return the world at once. Null (with a reason) when the kit refuses.
kit_world* physics_world_init();
// Does nothing when no world exists.
void physics_world_shutdown();
kit_world* physics_world_get();
bool physics_world_in_step();
void physics_level_start();
void physics_level_end();
// One step of the frame's time (frame_timer), on the main thread.
void physics_world_step();
// The ragdoll pool and the "physics world" start-up and shut-down hooks (the level flow, the
// contact listeners and what hears them are installed by game/).
bool physics_world_register();
// The start-up hook: the world (the gameplay frame's "physics step" pass steps it).
bool physics_world_startup_step();
// Steps taken since start-up; whether a world was made (it may be shut down again since).
uint32_t physics_world_step_count();
bool physics_world_was_created();
// The exit summary's line when the run made a physics world: how often it stepped.
void physics_world_exit_line();

// ---- membership (none reports failure) ----
// Deferred: appended to the pending list (flushed first when full); else added or removed now.
void physics_entity_add(kit_object_id body, bool activate, bool deferred);
// Takes the body out of the pending entity-add list; the index it had, or -1.
int physics_entity_list_remove(kit_object_id body);
// A body still pending its add is only taken out of that list.
void physics_entity_remove(kit_object_id body, bool deferred);
void physics_phantom_add(kit_object_id phantom);
int physics_phantom_list_remove(kit_object_id phantom);
void physics_phantom_remove(kit_object_id phantom, bool deferred);
// Takes the phantom out of the pending phantom-remove list (it stays in the world); the index it
// had, or -1.
int physics_phantom_removal_cancel(kit_object_id phantom);
void physics_entity_add_flush();
void physics_entity_remove_flush();
void physics_phantom_add_flush();
void physics_phantom_remove_flush();
// Entries waiting in each list (for the world model and tests).
int physics_pending_entity_add_count();
int physics_pending_entity_remove_count();
int physics_pending_phantom_add_count();
int physics_pending_phantom_remove_count();
// The pending entity-add list's activate byte.
bool physics_pending_entity_activate();

// ---- inside the step ----
// Expired warnings, the previous step's duration (physics_step_duration_us) and kit memory.
void physics_load_monitor();
// Raises a slot to `level` unless it is higher; arms its expiry; resets the accumulator to its
// remainder modulo the step length.
void physics_load_warning_raise(int level, int slot);
// The body's transform between its last two steps at physics_interpolation_fraction.
bool physkit_body_get_interpolated_transform(kit_object_id body, kit_transform* out);
void physics_island_maintenance();
// Every active entity's owner takes its body's placement (not with property 7, no owner, or owner
// types 3 and 6).
void physics_sync_object_transforms();

// ---- shape calls ----
// The object's reaction to its registry shape (index 0x7fff or above: none).
using physics_shape_callback_fn = void (*)(object* obj, int shape_index);
constexpr int PHYSICS_DEFERRED_SHAPE_CALLS = 100;
// During the step the call waits in a list of 100 (pairs beyond wait for the following step);
// otherwise it runs now.
void physics_shape_call(object* obj, int shape_index, physics_shape_callback_fn callback);
void physics_deferred_shape_calls_run();
int physics_deferred_shape_call_count();
