/*
 * Keeps a fixed array of states with a stack of free indexes, and a second locked pool for script
 * point states. A level start refills the stack, a mover then takes a state filled from its
 * record, damage lowers the two hit point counters in it, and freeing stops its effects and
 * returns its script points before the index goes back on the stack. A state whose info is null
 * counts as free. The per-frame pass calls an update function set from outside.
 */
#include "world/level_object_state.h"

#include <algorithm>

#include "app/match_state.h"
#include "base/locked_pool.h"
#include "world/effect_hooks.h"
#include "world/level_objects.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// The free stack is written only as far as it has been used since the last refill: an entry at
// or above `used` still holds its refill value (entry i = i). The pool is zero at start (no
// constructor), so a level touches only the states it takes.
struct state_pool {
  level_object_state states[LEVEL_OBJECT_STATES];
  int32_t free_stack[LEVEL_OBJECT_STATES];
  int top = 0;
  int used = 0;

  int32_t free_at(int position) const { return position < used ? free_stack[position] : position; }

  void refill() {
    // An index handed out is below used, because alloc raises used past the position it took the
    // index from, so this loop reaches every state taken since the last refill.
    for (int i = 0; i < used; ++i) {
      free_stack[i] = i;
      states[i].info = nullptr;
    }
    top = 0;
    used = 0;
  }
};

state_pool g_states;

state_pool& states() { return g_states; }

locked_pool_of<script_point_state, SCRIPT_POINT_STATES>& script_points() {
  static locked_pool_of<script_point_state, SCRIPT_POINT_STATES> pool("object pool");
  return pool;
}

script_point_update_fn g_script_point_update = nullptr;

// The dislodge bit of a damage kind: damage mask 0x20, 0x40, 0x80 for kinds 1 to 3, flags 0x01
// and 0x02 for kinds 4 and 5.
bool dislodged_by(const level_object_state& state, int kind) {
  if (kind <= 3) return (state.damage_mask & (0x10 << kind)) != 0;
  return (state.flags & (1 << (kind - 4))) != 0;
}

}  // namespace

level_object_state* level_object_state_alloc(const level_object_info* info) {
  state_pool& pool = states();
  if (!info || pool.top < 0 || pool.top >= LEVEL_OBJECT_STATES) return nullptr;
  // On a fresh pool the first two calls give 0 and 1. Freeing state 0 then writes 0 at position 1
  // and sets top to 1, so the next call gives 0 again.
  int32_t index = pool.free_at(pool.top);
  if (index < 0 || index >= LEVEL_OBJECT_STATES) return nullptr;
  pool.free_stack[pool.top++] = -1;
  pool.used = std::max(pool.used, pool.top);
  level_object_state& state = pool.states[index];
  state.damage_mask = info->damage_mask;
  state.flags = info->flags;
  state.info = info;
  std::fill(std::begin(state.effects), std::end(state.effects), OBJECT_HANDLE_NONE);
  std::fill(std::begin(state.script_points), std::end(state.script_points), nullptr);
  state.hitpoints = info->hitpoints;
  state.dislodge_hitpoints = info->dislodge_hitpoints;
  state.values[0] = state.values[1] = -1;
  return &state;
}

void level_object_state_free(level_object_state* state) {
  state_pool& pool = states();
  // info is null in a free state, so freeing the same state twice does not push its index twice.
  if (!state || state < pool.states || state >= pool.states + LEVEL_OBJECT_STATES || !state->info || pool.top <= 0)
    return;
  for (object_handle handle : state->effects) {
    object* effect = object_from_handle(handle);
    if (effect && effect->type == OBJECT_TYPE_OBJECT_EFFECT) world_effect_hooks_get().object_effect_stop(effect, 1);
  }
  for (script_point_state*& point : state->script_points) {
    script_point_state_free(point);
    point = nullptr;
  }
  state->info = nullptr;
  pool.free_stack[--pool.top] = static_cast<int32_t>(state - pool.states);
}

void level_object_states_refill() { states().refill(); }

int level_object_states_free_count() { return LEVEL_OBJECT_STATES - states().top; }

void level_object_state_damage(level_object_state* state, int32_t amount, int kind, bool force) {
  if (!state) return;
  if (multi_match_active() && !multi_is_host() && !force) return;
  if (kind < LEVEL_OBJECT_DAMAGE_KIND_MIN || kind > LEVEL_OBJECT_DAMAGE_KIND_MAX) return;
  // Kind 3 with amount 50 on 30 hit points takes 30 and stops at 0. It tests bit 0x04 here and
  // 0x80 for the dislodge counter, so one call can lower both, either or neither.
  if (state->damage_mask & (1 << (kind - 1))) state->hitpoints -= std::min(amount, state->hitpoints);
  if (dislodged_by(*state, kind)) state->dislodge_hitpoints -= std::min(amount, state->dislodge_hitpoints);
}

script_point_state* script_point_state_alloc() {
  script_point_state* state = script_points().take();
  if (!state) return nullptr;
  std::fill(std::begin(state->values), std::end(state->values), -1);
  state->mover = nullptr;
  state->script_point = -1;
  return state;
}

void script_point_state_free(script_point_state* state) {
  if (state) script_points().free(state);
}

int script_point_states_used() { return script_points().used_count(); }

void script_point_update_set(script_point_update_fn update) { g_script_point_update = update; }

void script_point_states_update() {
  auto& pool = script_points();
  for (script_point_state* state = pool.first(); state;) {
    // Read before the update runs, so the update can free the state it is given without losing the
    // walk.
    script_point_state* next = pool.next(state);
    if (state->mover && g_script_point_update) g_script_point_update(state->mover, state);
    state = next;
  }
}
