#include "game/weapons_wiring.h"

#include <cstring>

#include "ai/navigation/nav_obstacles.h"
#include "ai/perception/npc_notices.h"
#include "app/gameflow.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "app/table_references.h"
#include "app/upgrades.h"
#include "base/message.h"
#include "camera/camera_shake.h"
#include "characters/anim/anim_trigger_tables.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_pending_steps.h"
#include "destruction/material_effect_requests.h"
#include "effects/effect_counts.h"
#include "effects/effect_records.h"
#include "effects/effect_tables.h"
#include "effects/matfx_table.h"
#include "effects/object_effect.h"
#include "effects/tracers.h"
#include "multi/multi_shots.h"
#include "physics/projectile_contact.h"
#include "physics/thrown_items.h"
#include "script/script_events.h"
#include "weapons/firing_patterns.h"
#include "weapons/hit_processing.h"
#include "weapons/item.h"
#include "weapons/item_containers.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/projectile_flight.h"
#include "weapons/projectile_impact.h"
#include "weapons/turret.h"
#include "weapons/turret_life.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"
#include "world/world.h"

namespace {

// Items and turret rigs that block the way are navigation obstacles of their own.
int32_t obstacle_register(object_handle object) { return nav_obstacle_register(object, -1); }
void obstacle_release(int32_t obstacle) { nav_obstacle_unregister(obstacle); }

// The item containers' stream callbacks, the inventory items the rows name, the item table, then
// the weapon table, whose rows name items, inventory items, effects, explosions and camera shakes loaded before it,
// then the turret table, whose rows name weapons.
bool weapons_startup() {
  return item_container_callbacks_install() && inventory_items_load(-1) && item_table_load() && weapon_table_init() &&
         turret_table_load(-1);
}

// The weapons name camera shakes: their table loads before the weapons (the camera's own start-up
// step comes later and keeps it).
bool camera_shakes_startup() {
  if (!camera_shake_load()) debug_printf("camera shakes: %s\n", thread_scratch_text());
  return true;
}

// A package's items, then its firing patterns and weapons (with its aim drift profiles), then its
// turrets.
bool package_tables_load(int package) {
  return package < 0 || (item_table_load_dlc(package) && firing_patterns_load(package) &&
                         weapon_info_load(package, false, false) && turret_table_load(package));
}

// A multiplayer game applies the weapons' "MP Overrides" records; its end reads the normal records
// over them again.
bool g_overrides_applied = false;
bool multiplayer_overrides_apply(int) {
  if (!game_is_multiplayer()) return true;
  g_overrides_applied = true;
  return weapon_info_load(-1, true, true);
}
bool multiplayer_overrides_undo(int) {
  if (!g_overrides_applied) return true;
  g_overrides_applied = false;
  return weapon_info_load(-1, false, true);
}

// Effects on a weapon count as muzzle effects, the others a projectile asks for as its own.
object_handle effect_on_weapon(object_handle host, int row, int tag, bool looping) {
  if (row < 0) return OBJECT_HANDLE_NONE;
  const int origin = weapon_from_handle(host) ? EFFECT_ORIGIN_MUZZLE : EFFECT_ORIGIN_PROJECTILE;
  return effect_counts_created(origin, effect_create_on_object_by_index(host, row, tag, looping, host, 1.0f));
}
void effect_stop(object_handle effect) {
  if (object_effect* e = object_effect_from_handle(effect)) object_effect_stop(e, 1);
}
void effect_param(object_handle effect, int index, float value) {
  if (object_effect* e = object_effect_from_handle(effect)) object_effect_set_param(e, index, value);
}
void effect_detach(object_handle effect) {
  if (object_effect* e = object_effect_from_handle(effect)) object_effect_detach(e);
}

void firearm_stimulus(object_handle holder, const weapon_info* info) {
  npc_sound_info_firearm stimulus;
  stimulus.source = holder;
  stimulus.info = info;
  weapon_queue_firearm_stimulus(stimulus);
}
void strike_stimulus(object_handle shooter, const weapon_info* info, const vector3& point) {
  weapon_queue_bullet_strike_stimulus(object_from_handle(shooter), info, point);
}

void install_weapon_services() {
  weapon_services_table& services = weapon_services_table_get();
  services.effect_create = effect_on_weapon;
  services.effect_stop = effect_stop;
  services.effect_set_param = effect_param;
  services.effect_detach = effect_detach;
  services.material_effect_add = material_effect_add;
  services.material_effect_remove = material_effect_remove;
  services.firearm_stimulus = firearm_stimulus;
  services.is_multiplayer = game_is_multiplayer;
  weapon_fire_services& fire = weapon_fire_services_get();
  fire.strike_stimulus = strike_stimulus;
  fire.flyby_notice = npc_notice_round_flyby;
  fire.tracer_start = tracer_start;
  fire.piece_shoot_through = weapon_shot_through_building_piece;
}

// A game state's end takes every projectile and turret with it.
bool projectiles_end(int) {
  projectiles_destroy_all();
  turrets_destroy_all();
  projectile_steps_reset();
  return true;
}

// The physics contact code's turret operations.
void turret_collision(const vector3& relative_velocity, object* obj, float energy) {
  turret_apply_collision_damage(turret_from_object(obj), relative_velocity, energy);
}
object* parent_turret(object* obj) { return object_find_parent_turret(obj); }
void turret_operator_leaves(object* obj) {
  if (human* h = human_from_handle(obj ? obj->handle : OBJECT_HANDLE_NONE)) human_dismount_turret(h);
}

void install_turret_services() {
  weapon_services& physics = weapon_services_get();
  physics.turret_collision_damage = turret_collision;
  physics.find_parent_turret = parent_turret;
  turret_services_table& services = turret_services_get();
  services.operator_dismount = turret_operator_leaves;
}

bool startup_step_present(const char* name) {
  for (int i = 0; i < startup_hook_count(STARTUP_SECOND_INIT); ++i)
    if (strcmp(startup_hook_name(STARTUP_SECOND_INIT, i), name) == 0) return true;
  return false;
}

}  // namespace

bool weapons_wiring_install_hooks() {
  item_table_hooks& table = item_table_hooks_get();
  table.prop_type_find = prop_trigger_type_from_name;
  table.request_containers = item_containers_request;
  table.material_effect_find = material_effect_find;
  item_services& services = item_services_get();
  services.material_effect_add = material_effect_add;
  services.material_effect_remove = material_effect_remove;
  services.nav_obstacle_register = obstacle_register;
  services.nav_obstacle_release = obstacle_release;
  weapon_services& physics = weapon_services_get();
  physics.item_flags = item_physics_flags;
  physics.item_collision_damage = item_take_collision_damage;
  physics.projectile_of = projectile_contact_of;
  physics.projectile_handle_impact = projectile_impact_from_contact;
  physics.projectile_mover_pass_test = projectile_mover_pass_test;
  thrown_item_hooks_get().record_of = item_physics_record;
  weapon_table_hooks& weapons = weapon_table_hooks_get();
  weapons.effect_find = effect_find_index;
  weapons.material_effect_find = material_effect_find;
  upgrade_hooks_get().weapon_index = weapon_info_index_by_name;
  material_effect_hooks_get().weapon_index = weapon_info_index_by_name;
  install_weapon_services();
  install_turret_services();
  return item_class_install() && weapon_class_install() && projectile_class_install() && turret_class_install();
}

bool weapons_wiring_install() {
  // The gameplay hooks are added once a process.
  static const bool hooks =
      gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "item table", package_tables_load) &&
      gameplay_hook_add(GAMEPLAY_HOOK_GAME_START, "weapon overrides", multiplayer_overrides_apply) &&
      gameplay_hook_add(GAMEPLAY_HOOK_GAME_END, "weapon overrides", multiplayer_overrides_undo) &&
      gameplay_hook_add(GAMEPLAY_HOOK_GAME_END, "projectiles", projectiles_end);
  if (!hooks || !startup_hook_replace(STARTUP_SECOND_INIT, "weapons", weapons_startup)) return false;
  return (startup_step_present("camera shake table") ||
          startup_hook_insert_before(STARTUP_SECOND_INIT, "weapons", "camera shake table", camera_shakes_startup)) &&
         (startup_step_present("table references") ||
          startup_hook_add(STARTUP_SECOND_INIT, "table references", table_references_check_all));
}
