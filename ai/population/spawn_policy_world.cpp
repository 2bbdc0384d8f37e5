// The spawn type policies' default services: the local player, the level's spawn nodes and the
// objects of the world.
#include <cstring>

#include "ai/campaign/squad_progression.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_helpers.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_types.h"
#include "app/match_state.h"
#include "app/stream2.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/object.h"
#include "world/world.h"

namespace {

const human* local_player() { return human_from_handle(local_player_handle()); }

bool single_player() { return !multi_match_active() && !multi_party_mode_active(); }

bool player_position(vector3* out) {
  const human* h = local_player();
  if (!h) return false;
  *out = h->position;
  return true;
}

int player_types(const character_info** out, int capacity) {
  const human* h = local_player();
  if (!h || !h->info || capacity < 1) return 0;
  out[0] = h->info;
  return 1;
}

int player_team() {
  const human* h = local_player();
  return h ? h->team : 0;
}

const vehicle_info* player_vehicle_type() {
  const human* h = local_player();
  const vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  return v ? v->info : nullptr;
}

// MINIMAL: the activities subsystem: an activity of type 11 that holds the player's vehicle type;
// none does.
bool no_frozen_vehicle() { return false; }

// The type a squad node's squad will be made of: the definition's special character, else the
// most weighted type of its team's progression table at the team's level.
const character_info* squad_node_type(const object_squad_spawn_node* node) {
  const squad_definition* d = node->definition;
  if (!d) return nullptr;
  if (d->special_character) return static_cast<const character_info*>(d->special_character);
  const int id = d->team == 1 ? PROGRESSION_PRIMARY_VIZ : d->team == 3 ? PROGRESSION_VURUREDO : PROGRESSION_KORRID;
  const progression_table* t = progression_table_get(id);
  return t ? t->levels[progression_table_level(t)].types[0] : nullptr;
}

const spawn_group_vehicle* population_group_of(const spawn_vehicle_group* g) {
  if (!g) return nullptr;
  if (const spawn_group_vehicle* own = spawn_group_vehicle_find(g->name)) return own;
  return g->vehicle_type ? spawn_group_vehicle_find(g->vehicle_type) : nullptr;
}

bool waiting(const object* o, uint32_t flags) {
  return o && !o->is_being_destroyed() && (flags & SPAWN_NODE_WANTS) && !(flags & SPAWN_NODE_DISABLED_ANY);
}

int waiting_nodes(spawn_policy_node* out, int capacity) {
  world& w = world_main();
  int n = 0;
  auto add = [&](object* o, int kind) -> spawn_policy_node* {
    if (n == capacity) return nullptr;
    spawn_policy_node& node = out[n++];
    node = spawn_policy_node{};
    node.handle = o->handle;
    node.position = o->position;
    node.kind = kind;
    return &node;
  };
  const world_object_list& squads = w.type_lists[SQUAD_SPAWN_NODE_TYPE];
  for (int i = 0; i < squads.count; ++i) {
    object_squad_spawn_node* s = squad_spawn_node_from_object(w.objects[squads.items[i]]);
    if (!s || !waiting(s, s->flags)) continue;
    if (spawn_policy_node* node = add(s, SPAWN_NODE_KIND_SQUAD)) {
      node->squad_type = squad_node_type(s);
      node->vehicle_group = population_group_of(s->vehicle_group);
      node->waits_humans = node->squad_type != nullptr;
      node->waits_vehicles = node->vehicle_group != nullptr;
    }
  }
  const world_object_list& npcs = w.type_lists[NPC_SPAWN_NODE_TYPE];
  for (int i = 0; i < npcs.count; ++i) {
    object_npc_spawn_node* s = npc_spawn_node_from_object(w.objects[npcs.items[i]]);
    if (!s || !waiting(s, s->flags)) continue;
    const spawn_group_human* g = spawn_group_human_find_crc(s->group_checksum);
    if (!g) continue;
    if (spawn_policy_node* node = add(s, SPAWN_NODE_KIND_NPC)) {
      node->human_group = g;
      node->waits_humans = true;
    }
  }
  const world_object_list& vehicles = w.type_lists[VEHICLE_SPAWN_NODE_TYPE];
  for (int i = 0; i < vehicles.count; ++i) {
    object_vehicle_spawn_node* s = vehicle_spawn_node_from_object(w.objects[vehicles.items[i]]);
    if (!s || !waiting(s, s->flags)) continue;
    const spawn_group_vehicle* g = population_group_of(s->group);
    if (!g) continue;
    if (spawn_policy_node* node = add(s, SPAWN_NODE_KIND_VEHICLE)) {
      node->vehicle_group = g;
      node->waits_vehicles = true;
    }
  }
  return n;
}

// The spawn-node pass tries every waiting node again at each run (every 250..500 ms): nothing
// more to tell them.
void rearm_nodes(bool, bool) {}

bool seen(object_handle handle) {
  object* o = object_from_handle(handle);
  return o && !object_is_off_screen(o);
}

// Objects the population did not make (zone-file and script characters) are kept.
bool kept(object_handle handle) {
  const object* o = object_from_handle(handle);
  return o && !(o->flags_d & OBJECT_D_DESPAWNABLE);
}

bool in_node_squad(object_handle handle) {
  bool found = false;
  squads_each([&found, handle](object_squad* s) {
    found = found || (s->node_handle != OBJECT_HANDLE_NONE && !s->is_being_destroyed() && squad_has_member(s, handle));
  });
  return found;
}

// missing: the object model's marked-for-removal flag; a spared object is left as it is.
void mark_nothing(object_handle) {}

bool in_memory(const stream2_container* c) {
  const int state = c ? stream2_container_state(c) : STREAM2_NOT_LOADED;
  return state == STREAM2_LOADED || state == STREAM2_LOADING;
}

// The ambient population's current character and vehicle types, and its district's vehicle group.
// While the population is switched off (the scenes with exact frames) it keeps no lists: then
// every allied fighter and civilian type in memory is kept, and every vehicle type in memory, so
// that the scenes' own characters and cars keep their types.
int ambient_humans(const character_info** out, int capacity) {
  int n = 0;
  if (ambient_population_enabled()) {
    const fixed_array<const character_info*>& current = ambient_current_types();
    for (int i = 0; i < current.count && n < capacity; ++i) out[n++] = current.items[i];
    return n;
  }
  for (int i = 0; i < character_info_count() && n < capacity; ++i) {
    const character_info* c = character_info_at(i);
    if (c && in_memory(c->container) && (c->team == 0 || c->team == 2)) out[n++] = c;
  }
  return n;
}
int ambient_vehicles(const vehicle_info** out, int capacity) {
  int n = 0;
  if (ambient_population_enabled()) {
    const fixed_array<const vehicle_info*>& current = ambient_vehicle_types();
    for (int i = 0; i < current.count && n < capacity; ++i) out[n++] = current.items[i];
    return n;
  }
  for (int i = 0; i < vehicle_table_count() && n < capacity; ++i) {
    const vehicle_info* v = vehicle_info_at(i);
    if (v && in_memory(v->stream_container)) out[n++] = v;
  }
  return n;
}
const spawn_group_vehicle* ambient_vehicle_group() {
  return ambient_population_enabled() ? ambient_district_vehicle_group() : nullptr;
}

constexpr spawn_policy_services DEFAULT_SERVICES{
    single_player,    player_position,       player_types, player_team, player_vehicle_type, no_frozen_vehicle,
    waiting_nodes,    rearm_nodes,           seen,         kept,        mark_nothing,        ambient_humans,
    ambient_vehicles, ambient_vehicle_group, in_node_squad};
spawn_policy_services g_services = DEFAULT_SERVICES;

}  // namespace

const character_info* spawn_policy_squad_node_type(const object_squad_spawn_node* node) {
  return node ? squad_node_type(node) : nullptr;
}

bool spawn_policy_squad_node_ready(const object_squad_spawn_node* node) {
  const character_info* type = spawn_policy_squad_node_type(node);
  return !type || spawn_type_human_ready(type);
}

const spawn_group_vehicle* spawn_policy_vehicle_group_of(const spawn_vehicle_group* group) {
  return population_group_of(group);
}

spawn_policy_services& spawn_policy_services_get() { return g_services; }
void spawn_policy_services_reset() { g_services = DEFAULT_SERVICES; }
