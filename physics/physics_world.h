#pragma once
// The one physics world of the program: its set-up and shut-down, the once-a-frame step with what
// runs inside it, the pending lists through which bodies and phantoms enter and leave the world
// (nothing is added or removed directly during a step), the load warnings, the interpolation
// fraction, island maintenance and the transform sync of owners after the step.
//
// What the world's parts share of it lies below: the program-wide state (the world, the step's
// figures, the load warnings) in physics_world_state.h, the pending lists in
// physics_membership.h. This header includes both, for the callers that set up and step the world.

#include <cstdint>

#include "base/geometry.h"
#include "base/timestamp.h"
#include "physics/physics_membership.h"
#include "physics/physics_world_state.h"
#include "platform/physics/kit_types.h"
#include "world/world_box.h"

class object;
struct kit_world;

// ---- life cycle ----
// Once only; later calls return the world at once. Null (with a reason) when the kit refuses.
kit_world* physics_world_init();
// Does nothing when no world exists.
void physics_world_shutdown();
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

// ---- inside the step ----
// Expired warnings, the previous step's duration (physics_step_duration_us) and kit memory.
void physics_load_monitor();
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
