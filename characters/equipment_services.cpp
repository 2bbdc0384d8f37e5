#include "characters/equipment_services.h"

#include "base/hook_table.h"
#include "world/world.h"

namespace {

const weapon_info* no_row_of_item(const inventory_item_info*) { return nullptr; }
// Leaves the view untouched, which weapon_row_view_get relies on to return its empty view.
bool no_row_view(const weapon_info*, weapon_row_view*) { return false; }
const weapon_info* no_row_of(object*) { return nullptr; }
object_handle no_weapon_made(const weapon_info*, const vector3&, const matrix33&) { return OBJECT_HANDLE_NONE; }
weapon_rounds no_rounds(object*) { return {}; }
int32_t no_magazine(object*) { return 0; }
// Serves three entries with the same signature: clip, reserve and added rounds.
void no_rounds_set(object*, int32_t) {}
bool no_ammo(object*) { return false; }
// Answers true, unlike most yes-or-no defaults here, so holstering is not blocked when no weapon
// code is installed.
bool may_holster(object*) { return true; }
object* no_turret_weapon(object_handle) { return nullptr; }
void not_held(object*, human*, bool) {}
object_handle no_item_made(const item_info*, const vector3&, const matrix33&) { return OBJECT_HANDLE_NONE; }
uint32_t no_item_flags(const item_info*) { return 0; }
const item_info* no_item_row(object*) { return nullptr; }
void no_owner(object*, object_handle) {}
// The one default that asks its argument for the answer; a null item gives -1, the same as no tag.
int object_tag(object* item, const char* name) { return item ? item->find_tag(name) : -1; }
void no_flags(object*, uint32_t) {}
bool no_body(object*) { return false; }
void no_fade(object*, float) {}
void no_hide(object*, bool) {}
bool no_render_flag(object*, uint32_t, bool) { return false; }
bool no_tint(object*, bool, uint8_t, uint8_t) { return false; }
void no_prepare(object*) {}
int none_owned(const human*) { return 0; }
bool may_place(const human*, int) { return true; }
void not_drawn(object*) {}
bool no_respawn(object*) { return false; }
int one_rocket() { return 1; }

// Designated initialisers must follow the declaration order in equipment_services. An entry left
// out would be a null pointer, and the helpers below call entries without testing them, so give
// each new entry a default here.
constexpr equipment_services DEFAULTS{.weapon_row_of_item = no_row_of_item,
                                      .weapon_row_view_of = no_row_view,
                                      .weapon_row_of = no_row_of,
                                      .weapon_create = no_weapon_made,
                                      .weapon_get_rounds = no_rounds,
                                      .weapon_magazine_size = no_magazine,
                                      .weapon_set_clip_ammo = no_rounds_set,
                                      .weapon_set_reserve_ammo = no_rounds_set,
                                      .weapon_add_ammo = no_rounds_set,
                                      .weapon_has_ammo = no_ammo,
                                      .weapon_can_holster = may_holster,
                                      .weapon_draw = not_drawn,
                                      .turret_weapon = no_turret_weapon,
                                      .turret_secondary_weapon = no_turret_weapon,
                                      .item_set_held = not_held,
                                      .item_create = no_item_made,
                                      .item_row_flags = no_item_flags,
                                      .item_row_of = no_item_row,
                                      .item_set_owner = no_owner,
                                      .item_find_tag = object_tag,
                                      .item_add_flags = no_flags,
                                      .item_wants_body = no_body,
                                      .item_create_physics_body = no_body,
                                      .item_set_fade = no_fade,
                                      .item_set_hidden = no_hide,
                                      .item_set_render_flag = no_render_flag,
                                      .item_set_tint = no_tint,
                                      .item_respawns = no_respawn,
                                      .weapon_prepare_sounds = no_prepare,
                                      .projectile_count_owned = none_owned,
                                      .remote_charge_can_place = may_place,
                                      .upgrade_rocket_count = one_rocket};
equipment_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(equipment_services, g_services, DEFAULTS);

equipment_services& equipment_services_get() { return g_services; }
// Assigns in place, so references from equipment_services_get stay valid, but every installed
// entry is replaced.
void equipment_services_reset() { g_services = DEFAULTS; }

// The bool result can be ignored because the view begins with its own defaults: a null or unknown
// row yields index -1, flags 0 and six melee moves of -1.
weapon_row_view weapon_row_view_get(const weapon_info* row) {
  weapon_row_view view;
  if (row) g_services.weapon_row_view_of(row, &view);
  return view;
}

// The cheap handle test comes first, and the object is tested for null before it is used. Having a
// weapon row is what marks an object as a weapon, so with the default weapon_row_of every handle
// gives null.
object* weapon_object_from_handle(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  object* obj = object_from_handle(handle);
  return obj && !obj->is_being_destroyed() && g_services.weapon_row_of(obj) ? obj : nullptr;
}
