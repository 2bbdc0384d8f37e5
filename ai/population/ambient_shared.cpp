/*
 * Keeps the marks that tell ambient pedestrians and cars from the rest, along with the random
 * generator and hook table the ambient passes share. A pedestrian's mark lives on the character
 * and its AI info, a car's in the AI's vehicle status table under the car's handle, so the
 * membership tests read those and no list is kept here. The hooks start out as the manager's own
 * answers and can be replaced through the reference handed out, until a reset restores the
 * defaults.
 */
#include "ai/population/ambient_shared.h"

#include "ai/civilian/vehicle_use.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/spawn_groups.h"
#include "ai/records/ambient_vehicle_task.h"
#include "ai/vehicle_use_rules.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/vehicle_contact.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/world.h"

namespace {

// One sequence serves all callers, so an extra draw in one place shifts the results that follow
// until the next seeding.
mt_random_generator g_random{AMBIENT_RANDOM_SEED};

// The manager's current types for pedestrians and drivers.
int current_types(const character_info** out, int capacity) {
  const fixed_array<const character_info*>& types = ambient_current_types();
  int n = 0;
  // Null entries are skipped without using up room, so the output has no gaps and the count can be
  // below the manager's.
  for (int i = 0; i < types.count && n < capacity && n < AMBIENT_CURRENT_TYPES_MAX; ++i)
    if (types.items[i]) out[n++] = types.items[i];
  return n;
}

constexpr ambient_population_hooks DEFAULT_HOOKS{ambient_vehicles_disabled, current_types};
ambient_population_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(ambient_population_hooks, g_hooks, DEFAULT_HOOKS);

void ambient_npc_mark(npc* n) {
  if (!n) return;
  n->npc_flags[0] |= NPC_F0_AMBIENT_PEDESTRIAN;
  // The membership test reads this flag alone: a character without AI info gets the flag above but
  // still tests as no member.
  if (n->ai_info) n->ai_info->pedestrian.flags |= AI_PED_AMBIENT;
  // The culling decides by what the camera sees, so the character's visibility is tracked.
  n->on_screen_test = true;
  // missing: the characters' stamp of their creation; the mark, given right after the character is
  // made, stamps it for the culling's age tests.
  if (!timestamp_valid(n->spawn_timer)) timestamp_set(n->spawn_timer, 0);
}

// Only the two marks are taken back; the visibility test and the spawn timer stay as they are.
void ambient_npc_unmark(npc* n) {
  if (!n) return;
  n->npc_flags[0] &= ~NPC_F0_AMBIENT_PEDESTRIAN;
  if (n->ai_info) n->ai_info->pedestrian.flags &= static_cast<uint16_t>(~AI_PED_AMBIENT);
}

bool ambient_npc_is_member(const npc* n) { return n && n->ai_info && (n->ai_info->pedestrian.flags & AI_PED_AMBIENT); }

bool ambient_car_mark(vehicle* v) {
  if (!v) return false;
  ai_vehicle_status* s = ai_vehicle_status_take(v->handle);
  // The table keeps the entries of cars long gone: those are given back before refusing.
  if (!s && ai_vehicle_status_release_gone() > 0) s = ai_vehicle_status_take(v->handle);
  if (!s) {
    msg_set("ambient traffic: no room to mark the car as ambient");
    return false;
  }
  s->ambient_traffic = true;
  return true;
}

bool ambient_car_is_member(const vehicle* v) {
  const ai_vehicle_status* s = v ? ai_vehicle_status_find(v->handle) : nullptr;
  return s && s->ambient_traffic;
}

object_handle ambient_player_car() {
  const player* p = local_player_get();
  return p ? p->vehicle_handle : OBJECT_HANDLE_NONE;
}

object_handle ambient_player_last_car() {
  const spawn_node_hooks& hooks = spawn_node_hooks_get();
  return hooks.player_last_vehicle ? hooks.player_last_vehicle() : OBJECT_HANDLE_NONE;
}

int ambient_automobile_count() {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  int n = 0;
  // The list holds indexes into the world's object array, where a slot may be empty; without that
  // array the count is 0.
  for (int i = 0; w.objects && i < list.count; ++i) {
    const object* o = w.objects[list.items[i]];
    if (o && o->subtype == VEHICLE_SUBTYPE_AUTOMOBILE) ++n;
  }
  return n;
}

mt_random_generator& ambient_random() { return g_random; }
void ambient_random_seed(uint32_t seed) { g_random.seed_with(seed); }

int32_t ambient_random_range(int32_t min, int32_t max) {
  // An empty or reversed range gives min without drawing, so the sequence does not advance: 5 to 3
  // gives 5.
  if (max <= min) return min;
  return mt_random_int_range(g_random, min, max);
}

ambient_population_hooks& ambient_population_hooks_get() { return g_hooks; }
void ambient_population_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
