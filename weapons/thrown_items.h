#pragma once
// What the physics layer asks of items: a thrown item's impact value and flags, the thrower's
// bonus, the touch handling of weapons on the ground.

#include <cstdint>

#include "base/timestamp.h"

class object;

constexpr uint8_t ITEM_SUBTYPE_WEAPON = 7;
constexpr uint8_t ITEM_SUBTYPE_THROWN = 8;
constexpr uint32_t ITEM_FLAG_SPENT = 0x10;  // no further hits or touches
constexpr int ITEM_RECORD_CAPACITY = 64;

struct item_record {
  object* owner = nullptr;
  uint32_t owner_handle = 0xffffffffu;  // who threw or holds it
  float impact = 0.0f;
  uint32_t flags = 0;
  uint8_t flag_byte = 0;  // bit 0: not pushed by characters
  bool touch_allowed = false;
  timestamp thrown;  // when it left its thrower
  int touches = 0;
};

// MINIMAL: items are not built. One record per item object (type 1), made on first use, in a table
// of 64; null for other objects or a full table.
item_record* item_get(object* obj);
void item_records_clear();
// The thrower's bonus to a thrown item's impact: 0 until weapons are built.
float weapon_thrower_bonus(object* thrower);
// A weapon on the ground touched by a character: counted.
void weapon_handle_contact(item_record* item, object* toucher);
