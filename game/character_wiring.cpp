#include "game/character_wiring.h"

#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "characters/character_containers.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_classes.h"
#include "characters/human_instance.h"
#include "characters/human_pass_services.h"
#include "characters/human_passes.h"
#include "characters/npc.h"
#include "characters/stimuli.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "weapons/item_table.h"
#include "weapons/weapon_table.h"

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
  install_pass_services();
  return human_classes_install();
}

namespace {

// A content package's character table (with its containers); the base table loads at start-up.
bool character_tables_package_load(int package) { return package < 0 || character_tables_load(package, nullptr); }

// The human module's shared data of a world: its character instances start empty.
bool humans_world_load(int) { return humans_world_init(); }

// The container callbacks, the heads and the base character table (with the footstep table and
// the containers), from the static memory pool. The package hook joins the table hooks here, after
// the item table's, whose rows the characters' props name.
bool character_tables_step() {
  static const bool package_hook =
      gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "character table", character_tables_package_load);
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "humans", humans_world_load);
  if (!package_hook || !world_hook || !character_container_callbacks_install() || !humans_module_init()) return false;
  heads_reset();
  return character_tables_load(-1, nullptr);
}

}  // namespace

bool character_wiring_install() {
  return character_wiring_install_hooks() &&
         startup_hook_replace(STARTUP_SECOND_INIT, "characters", character_tables_step);
}
