#include "game/weapons_wiring.h"

#include "ai/nav_blockers.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "audio/audiolib.h"
#include "characters/anim/anim_trigger_tables.h"
#include "effects/effect_records.h"
#include "physics/projectile_contact.h"
#include "physics/thrown_items.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/inventory_items.h"

namespace {

void* obstacle_register(const vector3& min, const vector3& max, const matrix33& orientation, const vector3& position) {
  return nav_blocker_create(min, max, orientation, position, false);
}
void obstacle_release(void* obstacle) { nav_blocker_free(static_cast<nav_blocker*>(obstacle)); }

// The inventory items the rows name, then the item table.
bool weapons_startup() { return inventory_items_load(-1) && item_table_load(); }

bool package_tables_load(int package) { return package < 0 || item_table_load_dlc(package); }

bool high_res_flush(int) {
  item_high_res_flush();
  return true;
}

}  // namespace

bool weapons_wiring_install_hooks() {
  item_table_hooks& table = item_table_hooks_get();
  table.foley_find = audiolib_foley_find;
  table.prop_type_find = prop_trigger_type_from_name;
  item_services& services = item_services_get();
  services.material_effect_add = material_effect_add;
  services.material_effect_remove = material_effect_remove;
  services.nav_obstacle_register = obstacle_register;
  services.nav_obstacle_release = obstacle_release;
  weapon_services& physics = weapon_services_get();
  physics.item_flags = item_physics_flags;
  physics.item_collision_damage = item_take_collision_damage;
  thrown_item_hooks_get().record_of = item_physics_record;
  return item_class_install();
}

bool weapons_wiring_install() {
  static const bool hooks = gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "item table", package_tables_load) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "held item textures", high_res_flush);
  return hooks && startup_hook_replace(STARTUP_SECOND_INIT, "weapons", weapons_startup);
}
