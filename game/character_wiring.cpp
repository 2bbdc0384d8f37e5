#include "game/character_wiring.h"

#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "characters/character_containers.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/human_equipment.h"
#include "characters/human_instance.h"
#include "characters/human_pass_services.h"
#include "characters/human_passes.h"
#include "characters/npc.h"
#include "characters/npc_update.h"
#include "characters/player.h"
#include "characters/stimuli.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "weapons/aim_drift.h"
#include "weapons/item_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/weapon_records.h"

namespace {

bool item_view(const item_info* item, character_item_view* out) {
  if (!item) return false;
  out->name = item->name;
  out->character_mesh_name = item->character_mesh_name;
  out->rig_name = item->rig_name;
  out->container = item->container;
  out->multiplayer = item->multiplayer != 0;
  return true;
}

// The weapon row that names the inventory item has the flag "can scope".
bool item_can_scope(const inventory_item_info* item) {
  const weapon_info* row = weapon_info_find_by_inventory_item(item);
  return row && (row->flags & WEAPON_CAN_SCOPE) != 0;
}

object_handle breath_on_object(object_handle host, int row, int tag) {
  return effect_create_on_object_by_index(host, row, tag, false, host, 1.0f);
}

// The characters' view of the aim drift profiles, one per row of the weapons' table, refreshed
// from the row each time it is handed out (a reload rewrites rows in place).
npc_aim_drift_profile g_drift_views[AIM_DRIFT_PROFILES_MAX];

const npc_aim_drift_profile* drift_view(const aim_drift_profile* row) {
  const aim_drift_table& table = aim_drift_main();
  const ptrdiff_t index = row - table.rows;
  if (index < 0 || index >= table.count) return nullptr;
  npc_aim_drift_profile& v = g_drift_views[index];
  v.acquire_time_ms = float(row->acquire_time);
  v.acquire_penalty = row->acquire_penalty;
  v.direction_min_ms = row->direction_change_min_time;
  v.direction_max_ms = row->direction_change_max_time;
  v.error_min_degrees = row->error_min_degrees;
  v.error_max_degrees = row->error_max_degrees;
  v.error_max_vert_meters = row->error_max_vert_meters;
  v.pos_vert_scale = row->error_pos_vert_scale;
  v.neg_vert_scale = row->error_neg_vert_scale;
  v.grow_rate = row->error_grow_rate;
  v.decay_rate = row->error_decay_rate;
  v.penalty_offscreen = row->penalty_offscreen;
  v.penalty_player = row->penalty_player;
  v.penalty_player_in_cover = row->penalty_player_in_cover;
  v.penalty_my_speed = row->penalty_my_speed;
  v.penalty_target_speed = row->penalty_target_speed;
  v.bonus_kneeling = row->bonus_kneeling;
  v.bonus_return_fire = row->bonus_return_fire;
  return &v;
}

// The firearm ammunition classes, whose weapons drift: bullets, projectiles, electricity, repair,
// blanks and flame.
bool drifting_ammo(int32_t ammo) {
  return ammo == AMMO_BULLET || ammo == AMMO_PROJECTILE || (ammo >= AMMO_ELECTRICITY && ammo <= AMMO_FLAME);
}

// The weapon in use as the aim drift reads it: its profile, whether it reloads and whether a
// turret owns it; no profile without a firearm in use.
npc_weapon_aim weapon_aim(const npc* n) {
  npc_weapon_aim out;
  const weapon* w = weapon_from_object(human_get_weapon(n));
  if (!w || !w->winfo || !drifting_ammo(w->winfo->ammo_type) || !w->winfo->npc_aim_drift) return out;
  out.profile = drift_view(w->winfo->npc_aim_drift);
  out.reloading = weapon_is_reloading(w);
  out.turret = w->turret != OBJECT_HANDLE_NONE;
  return out;
}

void stop_effect(object_handle effect) { object_effect_stop(object_effect_from_handle(effect), 1); }

void install_pass_services() {
  human_pass_services& s = human_pass_services_get();
  s.effect_find_index = effect_find_index;
  s.effect_create_on_object = breath_on_object;
  s.effect_stop = stop_effect;
}

}  // namespace

bool character_wiring_install_hooks() {
  character_services& services = character_services_get();
  services.effect_find_index = effect_find_index;
  services.item_info_find = item_info_find;
  services.item_info_view = item_view;
  services.inventory_item_can_scope = item_can_scope;
  npc_services_get().stimulus_pass = npc_sound_info_pass;
  npc_services_get().weapon_aim = weapon_aim;
  install_pass_services();
  return human_classes_install();
}

namespace {

// A content package's character table (with its containers); the base table loads at start-up.
bool character_tables_package_load(int package) { return package < 0 || character_tables_load(package, nullptr); }

// The human module's shared data of a world: its character instances start empty and the aim
// drift's generator at its seed.
bool humans_world_load(int) {
  npc_aim_drift_random_reset();
  return humans_world_init();
}

// The container callbacks, the heads and the base character table (with the footstep table and
// the containers), from the static memory pool. The package hook joins the table hooks here, after
// the item table's, whose rows the characters' props name. The humans' and the player's foley ids
// are looked up here, after the audio library started.
bool character_tables_step() {
  static const bool package_hook =
      gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "character table", character_tables_package_load);
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "humans", humans_world_load);
  if (!package_hook || !world_hook || !character_container_callbacks_install() || !humans_module_init()) return false;
  player_load_sound_ids();
  heads_reset();
  return character_tables_load(-1, nullptr);
}

}  // namespace

bool character_wiring_install() {
  return character_wiring_install_hooks() &&
         startup_hook_replace(STARTUP_SECOND_INIT, "characters", character_tables_step);
}
