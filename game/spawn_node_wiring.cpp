#include "game/spawn_node_wiring.h"

#include <cstdio>

#include "app/gameplay_tables.h"
#include "app/mission_flow.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/player.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "weapons/turret_state.h"
#include "weapons/turret_table.h"
#include "world/districts.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/spawn_node_hooks.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/object_hierarchy.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// The player's last vehicle: the one the local player rides, else the last one seen or given.
object_handle g_last_vehicle = OBJECT_HANDLE_NONE;

bool vehicle_view(object_handle handle, spawn_vehicle_view* out) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return false;
  *out = spawn_vehicle_view{};
  out->alive = !v->is_dead() && !v->is_being_destroyed();
  for (object_handle seat : v->seat_occupants) out->occupied = out->occupied || seat != OBJECT_HANDLE_NONE;
  out->type = v->info ? v->info->name : nullptr;
  out->position = v->position;
  return true;
}

int vehicles_near(const vector3& at, float radius, object_handle* out, int capacity) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  int n = 0;
  for (int i = 0; i < list.count && n < capacity; ++i) {
    const object* o = w.objects[list.items[i]];
    if (o && vector3_distance(o->position, at) <= radius) out[n++] = o->handle;
  }
  return n;
}

bool vehicle_type_known(const char* type) { return type && vehicle_info_find(type); }
bool vehicle_type_is_walker(const char* type) {
  const vehicle_info* row = type ? vehicle_info_find(type) : nullptr;
  return row && row->vehicleclass == VEHICLE_CLASS_WALKER;
}
int32_t vehicle_type_class(const char* type) {
  const vehicle_info* row = type ? vehicle_info_find(type) : nullptr;
  return row ? row->special_vehicle_type : SPECIAL_VEHICLE_NONE;
}

object_handle player_last_vehicle() {
  if (const player* p = local_player_get())
    if (p->vehicle_handle != OBJECT_HANDLE_NONE) g_last_vehicle = p->vehicle_handle;
  if (!object_from_handle(g_last_vehicle)) g_last_vehicle = OBJECT_HANDLE_NONE;
  return g_last_vehicle;
}
void player_set_last_vehicle(object_handle vehicle) { g_last_vehicle = vehicle; }
// The player's vehicle during a mission (the nodes keep it when they stream out): the one the
// player rides, else the last one it rode or was given.
bool player_mission_vehicle(object_handle vehicle) {
  return vehicle != OBJECT_HANDLE_NONE && vehicle == player_last_vehicle();
}

bool turret_type_known(const char* type) { return type && turret_info_find(type); }

object_handle turret_create(const char* type, const vector3& position, const matrix33& orientation,
                            float rotation_limit, object_handle parent) {
  world& w = world_main();
  prop_block block;
  const bool ok = prop_block_make_transform(position, &block, orientation, nullptr) &&
                  prop_block_add_string(type, &block, pk_turret_type) &&
                  prop_block_set_value(&block, pk_rotation_limit.hash, &rotation_limit, sizeof rotation_limit);
  object* t =
      ok ? object_create(&w, object_type_id("turret"), &block, zone_from_position(&w, position), parent) : nullptr;
  prop_block_free(&block);
  // The node's turret carries the mark the roadblock clean-up looks for.
  if (turret* made = turret_from_object(t)) made->flags |= TURRET_F_SPAWNED_BY_NODE;
  return t ? t->handle : OBJECT_HANDLE_NONE;
}

// A node's body dies as any character does, with no killer and no death stimulus (nobody saw it
// die), and lies where the node made it.
void kill_body(object_handle character) {
  if (human* h = human_from_handle(character); h && !h->is_dead())
    human_apply_damage(h, nullptr, -1.0f, 0, nullptr, nullptr, false, false);
}

bool spawn_nodes_world_load(int) {
  g_last_vehicle = OBJECT_HANDLE_NONE;
  spawn_nodes_reset();
  player_respawn_vehicle_choose();
  return true;
}

}  // namespace

void spawn_node_wiring_install_hooks() {
  spawn_node_hooks& hooks = spawn_node_hooks_get();
  hooks.vehicle = vehicle_view;
  hooks.vehicles_near = vehicles_near;
  hooks.vehicle_type_known = vehicle_type_known;
  hooks.vehicle_type_is_walker = vehicle_type_is_walker;
  hooks.vehicle_type_class = vehicle_type_class;
  hooks.player_last_vehicle = player_last_vehicle;
  hooks.player_set_last_vehicle = player_set_last_vehicle;
  hooks.player_mission_vehicle = player_mission_vehicle;
  hooks.turret_type_known = turret_type_known;
  hooks.turret_create = turret_create;
  hooks.district_liberated_at = district_liberated_at;
  hooks.campaign_completed = missions_campaign_completed;
  hooks.character_kill = kill_body;
}

bool spawn_node_wiring_install() {
  spawn_node_wiring_install_hooks();
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "spawn nodes", spawn_nodes_world_load);
  return world_hook;
}

bool level_objects_section_save(cfile* file) {
  return path_roads_save_breaks(file) && player_respawn_vehicle_save(file);
}

// The frame's end word lies just before the section's contents; a section that ends after the
// road breaks (older saves) holds no respawn vehicle.
bool level_objects_section_load(cfile* file) {
  const int64_t at = cf_tell(file);
  if (at < 4 || !cf_seek(file, at - 4, SEEK_SET)) return false;
  const uint32_t end = static_cast<uint32_t>(cf_read_int(file));
  if (cf_get_error(file) || !path_roads_load_breaks(file)) return false;
  if (cf_tell(file) >= static_cast<int64_t>(end)) {
    player_respawn_vehicle_set(nullptr);
    return true;
  }
  return player_respawn_vehicle_load(file, end);
}
