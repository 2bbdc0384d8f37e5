#pragma once
// The item, weapon, projectile and turret classes live with the weapons, above physics. What the
// collision handlers read of them (a projectile's owner, "Projectile_Flags", "Ammo_Type" and last
// touch, an item's flags) is one record per item that the weapons code hands out through
// `projectile_of` and `item_flags`; their reactions to contacts are service entries with
// do-nothing defaults, which the game replaces with the weapons' own.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"
#include "world/weapon_records.h"

class object;
struct contact_record;

constexpr uint8_t ITEM_SUBTYPE_WEAPON = 7;
constexpr uint8_t ITEM_SUBTYPE_PROJECTILE = 8;
// "Projectile_Flags".
constexpr uint32_t PROJECTILE_ATTACH_ON_IMPACT = 0x2;
constexpr uint32_t PROJECTILE_DETONATE_ON_IMPACT = 0x4;
// Item flags.
constexpr uint32_t ITEM_COLLISION_DAMAGE = 0x4;

// The "Ammo_Type" names and values.

struct projectile_last_touch {
  object_handle object = OBJECT_HANDLE_NONE;
  timestamp time;
};

struct projectile_contact_state {
  object_handle owner = OBJECT_HANDLE_NONE;
  uint32_t projectile_flags = 0;  // of its weapon info
  int32_t ammo_type = AMMO_NONE;  // of its weapon info
  bool can_damage_structures = false;
  projectile_last_touch last_touch;
};

// What a projectile may do on meeting a mover.
struct projectile_pass {
  bool stop = true;
  bool shatter = false;
  bool mark = false;
};

struct weapon_services {
  // The projectile or weapon record of an item; null for none.
  projectile_contact_state* (*projectile_of)(object* item);
  uint32_t (*item_flags)(object* item);
  // The item's collision damage operation.
  void (*item_collision_damage)(object* item, float amount, const vector3& position, const vector3& normal);
  void (*projectile_handle_impact)(object* projectile, const contact_record& record, object* other);
  void (*weapon_handle_contact)(object* other, object* weapon, const contact_record& record);
  projectile_pass (*projectile_mover_pass_test)(object* projectile, object* mover, uint32_t key);
  void (*turret_collision_damage)(const vector3& relative_velocity, object* turret, float energy);
  object* (*find_parent_turret)(object* item);
};
weapon_services& weapon_services_get();
void weapon_services_reset();
