#pragma once
// The run-time state of movers made from a level object record: hit points, dislodge hit points,
// the effects they started and their running script points. States come from a fixed array of
// 7072 with a stack of free indexes that every level start refills; script point states from a
// locked pool of 320 that the per-frame pass walks.

#include <cstdint>

#include "world/object_handle.h"

struct level_object_info;
class object;

constexpr int LEVEL_OBJECT_STATES = 7072;
constexpr int SCRIPT_POINT_STATES = 320;
constexpr int LEVEL_OBJECT_STATE_EFFECTS = 3;
constexpr int LEVEL_OBJECT_STATE_SCRIPT_POINTS = 4;

struct script_point_state {
  int32_t values[6];  // timers and handles of the mover code, -1 at allocation
  object* mover;      // the owning mover; null at allocation
  int32_t script_point;
};

struct level_object_state {
  uint8_t damage_mask;
  uint8_t flags;
  const level_object_info* info;
  object_handle effects[LEVEL_OBJECT_STATE_EFFECTS];
  script_point_state* script_points[LEVEL_OBJECT_STATE_SCRIPT_POINTS];
  int32_t hitpoints;
  int32_t dislodge_hitpoints;
  int32_t mover_values[2];  // the mover code's own
  int32_t values[2];        // -1 at allocation
};

// Damage kinds the mover code passes (3 is bullet damage).
constexpr int LEVEL_OBJECT_DAMAGE_KIND_MIN = 1;
constexpr int LEVEL_OBJECT_DAMAGE_KIND_MAX = 5;

// A state for a mover made from `info`, filled from it; null when all 7072 are taken this level.
level_object_state* level_object_state_alloc(const level_object_info* info);
// Stops the state's effects that still exist, returns its script points and the state. A null
// state, or one not taken, is ignored.
void level_object_state_free(level_object_state* state);
// Refills the free stack (entry i = i, top 0): every state is free again. Run at level start.
void level_object_states_refill();
int level_object_states_free_count();

// Applies damage of `kind` (1..5): the hit points lose min(amount, hit points) when the damage
// mask lets the kind hurt, the dislodge hit points likewise by the kind's dislodge bit. In a
// networked match only the host applies damage unless `force` is set.
void level_object_state_damage(level_object_state* state, int32_t amount, int kind, bool force);

// A script point state with its defaults; null when the pool is full.
script_point_state* script_point_state_alloc();
void script_point_state_free(script_point_state* state);
int script_point_states_used();

// The mover's script-point update (the mover code installs it); nothing runs while it is null.
using script_point_update_fn = void (*)(object* mover, script_point_state* state);
void script_point_update_set(script_point_update_fn update);
// Once per frame: runs the update for every used script point state that has a mover.
void script_point_states_update();
