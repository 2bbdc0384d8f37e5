#pragma once
// The program-wide state of the one physics world: the kit world itself (null before the world's
// set-up and after its shut-down, physics_world.h), whether and how it steps, the interpolation
// fraction, the two load warnings, and the construction values the world's parts share. The
// world's parts read it here; only the set-up, the shut-down and the step change the world and
// the step's figures.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

struct kit_world;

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
// The frame time under which a frame counts as short (0.04 s at start-up): the audio's reflection
// probes run twice in such a frame.
extern float physics_time_threshold;

// The kit's broad-phase box, world_broad_phase_box: (-4343.5, -1000, -4343.5) .. (4343.5, 1000,
// 4343.5). Objects stay inside game_world_box, one metre inside it (world/world_box.h).
void physics_world_get_extents(vector3* min, vector3* max);

// The world, or null.
kit_world* physics_world_get();
// The world's set-up hands over the world it made; its shut-down hands over null.
void physics_world_set(kit_world* world);
bool physics_world_in_step();

// Raises a slot to `level` unless it is higher; arms its expiry; resets the accumulator to its
// remainder modulo the step length.
void physics_load_warning_raise(int level, int slot);
