/*
 * Holds the program's single kit world pointer and the figures of the step as plain globals
 * without a lock; both the pointer and the values start out usable, but physics_world_get gives
 * null until a world is handed over.
 */
#include "physics/physics_world_state.h"

#include <cmath>

#include "base/geometry.h"
#include "world/world_box.h"

physics_load_warning_slot physics_load_warning[2];
uint8_t physics_in_step = 0;
float physics_step_length = 1.0f / 30.0f;
float physics_time_threshold = 0.04f;
int32_t physics_substep_count = 1;
int32_t physics_substep_index = 0;
float physics_step_accumulator = 0.0f;
float physics_interpolation_fraction = 0.5f;

namespace {

kit_world* g_world = nullptr;

}  // namespace

void physics_world_get_extents(vector3* min, vector3* max) {
  *min = world_broad_phase_box().min;
  *max = world_broad_phase_box().max;
}

kit_world* physics_world_get() { return g_world; }
void physics_world_set(kit_world* world) { g_world = world; }
bool physics_world_in_step() { return physics_in_step != 0; }

void physics_load_warning_raise(int level, int slot) {
  if (slot < 0 || slot > 1) return;
  physics_load_warning_slot& s = physics_load_warning[slot];
  if (level >= s.level) {
    s.level = level;
    int32_t ms = level == 2 ? 10000 : 5000;
    // Moves the expiry later, never earlier: 7000 ms left outlasts a level 1 raise.
    if (!timestamp_valid(s.expiry) || timestamp_time_left(s.expiry) < ms) timestamp_set(s.expiry, ms);
  }
  // Runs even when the level was refused above: 0.05 s at a 1/30 s step leaves about 0.0167 s.
  if (physics_step_length > 0.0f) physics_step_accumulator = std::fmod(physics_step_accumulator, physics_step_length);
}
