#include "game/spawn_request_wiring.h"

#include "ai/campaign/squad_placement.h"
#include "ai/population/elevated_roads.h"
#include "ai/population/human_spawn.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_types.h"
#include "ai/population/vehicle_group_types.h"
#include "ai/population/vehicle_spawn.h"
#include "app/gameplay_tables.h"
#include "characters/character_table.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad_hooks.h"
#include "world/spawn_placement.h"

namespace {

// The squads' and spawn nodes' character request: one human spawn request of the spawn nodes'
// manager; every character it made is handed back, also when it failed (the caller owns them).
int run_character_request(character_spawn_request* in) {
  human_spawn_request r;
  human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_NODES);
  r.position = in->position;
  r.orientation = in->orientation;
  r.flags = static_cast<uint8_t>(in->flags & HUMAN_SPAWN_EXACT);
  r.ignore = in->anchor;
  for (int i = 0; i < 3; ++i) r.npc_flags[i] = in->npc_flags[i];
  for (int i = 0; i < 4; ++i) r.human_flags[i] = in->human_flags[i];
  const int count = in->count < CHARACTER_REQUEST_MAX ? in->count : CHARACTER_REQUEST_MAX;
  for (int i = 0; i < count; ++i)
    human_spawn_request_add(&r, static_cast<const character_info*>(in->characters[i]), in->loadouts[i]);
  const int answer = human_spawn_request_run(&r);
  for (int i = 0; i < count; ++i) in->created[i] = i < r.member_count ? r.members[i].object : OBJECT_HANDLE_NONE;
  return answer;
}

// One character of the named type at the transform, through a human spawn request of the spawn
// nodes' manager; none when the type is unknown or the request failed.
object_handle spawn_character(const char* name, const vector3& position, const matrix33& orientation) {
  const character_info* type = name ? character_info_find(name) : nullptr;
  if (!type) return OBJECT_HANDLE_NONE;
  human_spawn_request r;
  human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_NODES);
  r.position = position;
  r.orientation = orientation;
  r.flags = HUMAN_SPAWN_EXACT;
  if (!human_spawn_request_add(&r, type)) return OBJECT_HANDLE_NONE;
  const int answer = human_spawn_request_run(&r);
  if (answer == 0 && r.member_count > 0) return r.members[0].object;
  human_spawn_request_destroy_created(&r);
  return OBJECT_HANDLE_NONE;
}

int run_vehicle_request(squad_vehicle_request* in) {
  const char* name = in->vehicle_type ? in->vehicle_type : in->group ? in->group->vehicle_type : nullptr;
  vehicle_spawn_request r;
  vehicle_spawn_request_init(&r);
  r.vehicle_type = name ? vehicle_info_find(name) : nullptr;
  r.position = in->position;
  r.orientation = in->orientation;
  r.initial_speed = in->start_speed;
  r.veh_flags[0] = in->vehicle_flags[0];
  r.veh_flags[1] = in->vehicle_flags[1];
  r.flags = in->flags;
  const int answer = vehicle_spawn_request_run(&r);
  in->vehicle = r.vehicle;
  return answer;
}

// A spawn node's group: the population's human spawn group of the name (its first member, its
// team and checksum); a name that is not one of them keeps the world's reading (a character's
// name, a hostage group).
bool find_character_group(const char* name, character_spawn_group* out) {
  const spawn_group_human* g = spawn_group_human_find(name);
  if (!g) return character_spawn_group_find_by_character(name, out);
  *out = character_spawn_group{};
  out->character = g->members.count > 0 ? g->members.items[0] : nullptr;
  out->team = spawn_group_human_team(g);
  out->checksum = g->name_checksum;
  return true;
}

// The first member of the group whose type is ready to spawn.
const void* group_character(const char* name) {
  const spawn_group_human* g = spawn_group_human_find(name);
  for (int i = 0; g && i < g->members.count; ++i)
    if (spawn_type_human_ready(g->members.items[i])) return g->members.items[i];
  return nullptr;
}

bool move_needed(object* o) {
  vehicle* v = vehicle_from_object(o);
  return v && vehicle_place_blocked(v);
}
bool move_flyer(object* o) {
  vehicle* v = vehicle_from_object(o);
  if (v) flyer_relocate(v);
  return v != nullptr;
}
bool move_on_road(object* o) {
  vehicle* v = vehicle_from_object(o);
  return v && vehicle_relocate_on_road(v);
}
bool move_on_nav(object* o) {
  vehicle* v = vehicle_from_object(o);
  if (v) vehicle_relocate_on_nav(v);
  return v != nullptr;
}
void settle(object* o) {
  if (vehicle* v = vehicle_from_object(o)) vehicle_clear_place(v);
}

bool elevated_world_load(int) {
  elevated_segments_clear();
  return true;
}

}  // namespace

bool spawn_request_wiring_install() {
  population_spawn_hooks& requests = population_spawn_hooks_get();
  requests.character_request_run = run_character_request;
  requests.vehicle_request_run = run_vehicle_request;
  requests.character_group_find = find_character_group;
  requests.group_character = group_character;
  requests.placement_near_player = squad_placement_near_player;
  requests.vehicle_group_types = vehicle_group_member_types;
  requests.vehicle_node_type = vehicle_group_node_type;
  squad_object_hooks_get().spawn_character = spawn_character;
  spawn_placement_hooks& placement = spawn_placement_hooks_get();
  placement.move_needed = move_needed;
  placement.move_flyer_to_free_spot = move_flyer;
  placement.move_to_road_spot = move_on_road;
  placement.move_to_free_spot = move_on_nav;
  placement.settle_in_place = settle;
  static const bool world_hook =
      gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "elevated road segments", elevated_world_load);
  return world_hook;
}
