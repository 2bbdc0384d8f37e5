#include "game/explosion_wiring.h"

#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "destruction/explosion_requests.h"
#include "destruction/fracture.h"
#include "destruction/general_mover.h"
#include "destruction/request_handlers.h"
#include "destruction/shape_cutter.h"
#include "effects/decals.h"
#include "effects/effect_counts.h"
#include "effects/explosion_table.h"
#include "effects/explosions.h"
#include "effects/object_effect.h"
#include "multi/explosion_message.h"
#include "weapons/salvage.h"
#include "weapons/weapon_table.h"
#include "world/level/foliage.h"

namespace {

bool explosion_table_step() { return explosion_table_load(-1); }

// The material-effect entries find the destruction materials once these are loaded.
bool explosion_materials_step() {
  explosion_table_resolve_materials();
  return true;
}

bool package_tables_load(int package) { return package < 0 || explosion_table_load(package); }

// The gauss rifle's lone effect when many explosions wait.
void first_effect(const explosion_info* info, const vector3& position, const matrix33& orientation) {
  if (info && info->effect_count > 0)
    effect_counts_created(EFFECT_ORIGIN_EXPLOSION,
                          effect_create_by_index(info->effects[0], position, orientation, false, OBJECT_HANDLE_NONE, -1,
                                                 OBJECT_HANDLE_NONE, 1.0f, false, 0));
}

// The cone of a row with one, for the pieces an explosion request reaches.
bool reaches_box(int info, const vector3* direction, const vector3& min, const vector3& max, const vector3& apex) {
  const explosion_info* row = info >= 0 && info < 255 ? explosion_info_from_id(static_cast<uint8_t>(info)) : nullptr;
  return explosion_cone_hits_box(row, direction, min, max, apex);
}

void cutter_effects(const explosion_info* info, object_handle, const vector3& centre) {
  explosion_effects_play(info, centre, matrix33(), nullptr);
}

bool general_mover_explosion(general_mover* mover, const explosion_info* info, const vector3& position,
                             const matrix33& orientation) {
  return explosion_create(info, mover, nullptr, position, nullptr, -1, false, orientation);
}

float vehicle_damage_max(const explosion_info* info) { return info ? float(info->vehicle_damage_max) : 0.0f; }

// Nano-rifle blasts leave the undergrowth alone.
bool nano_rifle(int32_t weapon) {
  const weapon_info* row = weapon_info_get(weapon);
  return row && row->weapon_class == WEAPON_CLASS_NANO_RIFLE;
}

// A blast clears the undergrowth around it; the undergrowth drops a nano-rifle blast's record
// (kind 1). A full queue of the undergrowth refuses it.
void foliage_disturb(const vector3& position, float radius, bool ignored) {
  undergrowth_removal_request request;
  request.kind = ignored ? 1u : 0u;
  request.centre = position;
  request.radius = radius;
  undergrowth_removal_request_add(request);
}

bool salvage_level_end(int) {
  salvage_pieces_forget();
  return true;
}

}  // namespace

bool explosion_wiring_install() {
  fracture_hooks& f = fracture_hooks_get();
  f.salvage_drops_enabled = salvage_spawning_allowed;
  f.salvage_spawn = salvage_throw_building_piece;
  explosion_request_hooks_get().first_effect = first_effect;
  explosion_request_hooks_get().gauss_bullet = weapon_info_is_gauss_bullet;
  explosion_hooks_get().blast_decal_place = blast_decal_place;
  explosion_hooks_get().nano_rifle = nano_rifle;
  explosion_hooks_get().foliage_disturb = foliage_disturb;
  destruction_handler_hooks_get().explosion_reaches_box = reaches_box;
  shape_cutter_hooks_get().explosion_effects = cutter_effects;
  shape_cutter_hooks_get().explosion_hit = explosion_cutter_hit;
  general_mover_hooks_get().explosion_request = general_mover_explosion;
  weapon_table_hooks_get().explosion_vehicle_damage_max = vehicle_damage_max;
  // The explosion table loads after the effect table it names and before the level objects and
  // materials that name its rows; the salvage table after the item table.
  static const bool hooks = gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "explosion table", package_tables_load) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "salvage pieces", salvage_level_end);
  return hooks &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "level objects", "explosion table", explosion_table_step) &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "weather", "explosion materials", explosion_materials_step) &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "objects", "salvage table", salvage_table_load);
}
