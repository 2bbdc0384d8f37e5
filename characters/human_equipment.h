#pragma once
// Equipment and weapon switching: the one operation that makes an inventory entry the equipped one
// (the old weapon leaves the hand, the new one is attached, the off-hand item and the riot shield
// are made or removed, the animation group follows the weapon), the per-frame switch that plays the
// "unequip" and "equip" actions and exchanges the weapons at the "impact start" marker, the weapon
// a human uses, the shield-facing test, the character's default inventory and the start of a melee
// attack.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class human_actor;
class object;
struct inventory_entry;
struct item_info;

// Actions and groups of the switch.
constexpr int HUMAN_ACTION_EQUIP = 508;
constexpr int HUMAN_ACTION_UNEQUIP = 509;
constexpr int HUMAN_ACTION_MOVE_EQUIP = 510;
constexpr int HUMAN_ACTION_MOVE_UNEQUIP = 511;
constexpr int HUMAN_ACTION_IMPACT_FROM_FRONT = 564;
constexpr int HUMAN_GROUP_HELD_ACTION = 987;
constexpr int HUMAN_GROUP_FIRE = 988;
constexpr int HUMAN_GROUP_GRENADE_READY = 989;
constexpr int HUMAN_GROUP_MELEE_STRIKE = 990;
constexpr int HUMAN_GROUP_EQUIP = 1001;
constexpr float HUMAN_EQUIP_BLEND_SECONDS = 0.3f;
// How far ahead and above the human a carried object glides while it is equipped (metres).
constexpr float HUMAN_CARRY_GLIDE_OFFSET = 0.35f;
// A shield faces a point within 20° of its axis, the edge included.
constexpr float HUMAN_SHIELD_FACING_DEGREES = 20.0f;
// A dropped shield's toss: its speed range (m/s) and its spread about the shield's forward axis.
constexpr float HUMAN_SHIELD_TOSS_SPEED_MIN = 2.0f;
constexpr float HUMAN_SHIELD_TOSS_SPEED_MAX = 3.0f;
constexpr float HUMAN_SHIELD_TOSS_DEGREES = 30.0f;

// Item-row flags of shields.
constexpr uint32_t ITEM_ROW_SHIELD_HELD = 0x1000;
constexpr uint32_t ITEM_ROW_SHIELD_WORN = 0x2000;
// The item flag an attached item's body carries.
constexpr uint32_t ITEM_FLAG_ATTACHED_BODY = 0x20000;
// The attached item's collision filter word.
constexpr uint32_t HUMAN_ATTACHED_ITEM_FILTER = 0x60012;

// Word-1 flag set while the melee recoil plays.
constexpr uint32_t HUMAN_F1_MELEE_RECOIL = 0x40000000;

// The weapon object the human uses: the primary weapon of the turret it operates, else the
// weapon of the equipped entry; null when the handle names no weapon (bare hands).
object* human_get_weapon(const human* h);
// Makes the entry (null: none) the equipped one, moving the weapon objects between hands and body.
void human_set_equipped_entry(human* h, inventory_entry* entry);
// The per-frame weapon switch (once per think update).
void human_update_equipment(human* h);
// Makes the riot shield of the item row and attaches it (worn on the neck or held in the free
// hand); false when it cannot be made or attached.
bool human_create_riot_shield(human* h, const item_info* row, bool quiet);
// Gives an attached item a body that floats with the holder (filter, gravity cancelled, holder and
// the material "Steel-Normal"); false unless the item's row asks for a body.
bool human_setup_attached_item(object* item, human* h);
// Makes an item of the row and attaches it to the off-hand tag as the human's off-hand item (an
// item it already holds there goes first); false when it cannot be made.
bool human_create_off_hand_item(human* h, const item_info* row);
// Removes the off-hand item; a riot-shield carrier keeps its shield.
void human_remove_off_hand_item(human* h);
// Without the riot shield flag a worn shield is removed; a shield in the hand stays.
void human_remove_worn_shield(human* h);
// The human carries a shield item.
bool human_has_shield(const human* h);
// Lets the shield go: a worn (virtual) shield is removed; a held one leaves the hand with a body
// of its own, tossed at 2 to 3 m/s within 30° of its forward axis on top of the human's velocity.
// Nothing happens without a shield.
void human_drop_shield(human* h);
// Whether the human's shield faces the point (within 20° of its axis).
bool human_shield_faces_point(const human* h, const vector3& point, bool need_flag);
// Replaces the inventory with the character table's default inventory.
void human_give_character_inventory(human* h);
// While the weapon-lock counter runs: the strike freezes and the recoil action plays.
void human_melee_recoil(human* h);

// Equips the selected inventory entry again.
void human_equip_selected(human_actor* h);

// The equipped record's row is "non-inventory" (a carried item).
bool human_holds_non_inventory_item(const human* h);
// Lays the equipped item down in the world; its record goes, and the history shifts up when no
// weapon was next.
void human_drop_equipped_item(human* h);
