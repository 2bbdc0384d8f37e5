#pragma once
// Items as the physics layer reads them: a thrown item's impact value and flags, its thrower, and
// whether a weapon on the ground may be touched; and what the weapons answer of them (the thrower's
// bonus, the touch handling of weapons on the ground).

#include <cstdint>

#include "physics/item_record.h"
#include "physics/projectile_contact.h"  // ITEM_SUBTYPE_WEAPON

class object;

constexpr uint8_t ITEM_SUBTYPE_THROWN = 8;
constexpr uint32_t ITEM_FLAG_SPENT = 0x10;  // no further hits or touches

// The record of an item object (type 1), as the item answers it; null for other objects.
item_record* item_get(object* obj);

// The weapons' answers. Until they install theirs: no object carries a record, no bonus, and a
// touch does nothing.
struct thrown_item_hooks {
  // The thrower's bonus to a thrown item's impact (none carries one: 0).
  float (*thrower_bonus)(object* thrower);
  // A weapon on the ground touched by a character.
  void (*weapon_touched)(item_record* item, object* toucher);
  // The record an item object carries.
  item_record* (*record_of)(object* item);
};
thrown_item_hooks& thrown_item_hooks_get();
void thrown_item_hooks_reset();
