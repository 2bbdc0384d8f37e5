#pragma once
// What the inventory and the equipment ask of the weapons and items above them. Weapon rows and
// item rows stay opaque here: the characters read the fields they need through a view. The game
// installs each entry; the defaults know no weapon row, make no object and tell nobody. The
// interface and the multiplayer game answer through their services tables.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class human;
class object;
struct inventory_item_info;
struct item_info;
struct weapon_info;

// Weapon-row flags read here.
constexpr uint32_t WEAPON_ROW_HELD_IN_LEFT_HAND = 0x10;
constexpr uint32_t WEAPON_ROW_DRAW_PROJECTILE_IN_OPPOSITE_HAND = 0x20;
constexpr uint32_t WEAPON_ROW_NON_INVENTORY = 0x100;
constexpr uint32_t WEAPON_ROW_DISABLE_PLAYER_COVER = 0x400;
// Weapon classes and ammunition types read here.
constexpr int32_t WEAPON_ROW_CLASS_THROWN_CHARGE = 3;
constexpr int32_t WEAPON_ROW_CLASS_THROWN_GRENADE = 5;
constexpr int32_t WEAPON_ROW_AMMO_MELEE = 3;

// The fields of a weapon row that the characters read.
struct weapon_row_view {
  const char* name = nullptr;
  int32_t index = -1;
  uint32_t flags = 0;
  int32_t weapon_class = -1;
  int32_t ammo_type = -1;
  int32_t anim_group = -1;  // the animation group of the weapon's set, -1 none
  int32_t reload_delay_ms = 0;
  const item_info* item_3d = nullptr;
  const item_info* projectile_item = nullptr;  // the held projectile's item row
  const char* attachment_prop = nullptr;       // null or empty: none
  const inventory_item_info* inventory_item = nullptr;
  // The six melee moves (standing primary to tertiary, then crouching), -1 none.
  int32_t melee_moves[6] = {-1, -1, -1, -1, -1, -1};
};

// The loaded and reserve rounds of a weapon object.
struct weapon_rounds {
  int32_t loaded = 0;
  int32_t reserve = 0;
};

struct equipment_services {
  // ---- weapon rows ----
  // The weapons' table; by default no inventory item has a weapon row.
  const weapon_info* (*weapon_row_of_item)(const inventory_item_info* item);
  // False (and `out` untouched) for null.
  bool (*weapon_row_view_of)(const weapon_info* row, weapon_row_view* out);
  // The row of a weapon object; null for an object that is not a weapon.
  const weapon_info* (*weapon_row_of)(object* weapon);
  // ---- weapon objects ----
  // Creates the row's weapon object at the transform; OBJECT_HANDLE_NONE when it cannot.
  object_handle (*weapon_create)(const weapon_info* row, const vector3& position, const matrix33& orientation);
  weapon_rounds (*weapon_get_rounds)(object* weapon);
  int32_t (*weapon_magazine_size)(object* weapon);
  void (*weapon_set_clip_ammo)(object* weapon, int32_t rounds);
  void (*weapon_set_reserve_ammo)(object* weapon, int32_t rounds);
  // Adds rounds, the reserve first, then the magazine.
  void (*weapon_add_ammo)(object* weapon, int32_t rounds);
  bool (*weapon_has_ammo)(object* weapon);
  // Whether the weapon may be put away (its reload timer does not hold it).
  bool (*weapon_can_holster)(object* weapon);
  // The weapon's draw operation, when a player starts to equip it (its sounds are prepared).
  void (*weapon_draw)(object* weapon);
  // The turret's primary weapon, null for none.
  object* (*turret_weapon)(object_handle turret);
  // The turret's secondary weapon, null for none.
  object* (*turret_secondary_weapon)(object_handle turret);
  // ---- items ----
  // Tells the item that the human holds it (or no longer does); the human becomes its holder.
  void (*item_set_held)(object* item, human* holder, bool held);
  // Creates an item of the row at the transform with the held-item creation properties.
  object_handle (*item_create)(const item_info* row, const vector3& position, const matrix33& orientation);
  // The item row's flags (ITEM_ROW_* bits), 0 for null; the row of an item object, null for none.
  uint32_t (*item_row_flags)(const item_info* row);
  const item_info* (*item_row_of)(object* item);
  // Makes the human the owner of the item (OBJECT_HANDLE_NONE: nobody).
  void (*item_set_owner)(object* item, object_handle owner);
  // The item's tag of that name, -1 none (the default asks the object).
  int (*item_find_tag)(object* item, const char* name);
  // Adds flags to the item object.
  void (*item_add_flags)(object* item, uint32_t flags);
  // Whether the item object asks for a physics body.
  bool (*item_wants_body)(object* item);
  // Gives the item its physics body when it has none; false when it has none after.
  bool (*item_create_physics_body)(object* item);
  void (*item_set_fade)(object* item, float fade);
  // Keeps the item (and the items on it) from being drawn, or draws it again.
  void (*item_set_hidden)(object* item, bool hidden);
  // The item's render flag (its flag bit 0x2000, 0x4000 or 0x8000) set or cleared, and its tint
  // flag 0x8000 with its two tint bytes; each true when the item changed. The defaults change
  // nothing.
  bool (*item_set_render_flag)(object* item, uint32_t flag, bool on);
  bool (*item_set_tint)(object* item, bool enable, uint8_t tint_a, uint8_t tint_b);
  // Whether the item is a respawning pick-up (its "respawns" property).
  bool (*item_respawns)(object* item);
  // The weapon's sounds made ready as a character takes it into use (nothing by default).
  void (*weapon_prepare_sounds)(object* weapon);
  // The live projectiles the human owns (none by default).
  int (*projectile_count_owned)(const human* h);
  // Whether the human may place `count` more charges of the weapon in its hands (the weapons'
  // charge limit); by default a holder always may.
  bool (*remote_charge_can_place)(const human* h, int count);
  // The local player's rockets per launcher shot (its launcher upgrade), 1 without one.
  int (*upgrade_rocket_count)();
};
equipment_services& equipment_services_get();
void equipment_services_reset();

// The row view of a row (an empty view for null); the view of a weapon object's row.
weapon_row_view weapon_row_view_get(const weapon_info* row);
// The weapon object that the handle names (an item of subtype weapon), or null (also while it is
// being destroyed).
object* weapon_object_from_handle(object_handle handle);
