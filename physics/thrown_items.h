#pragma once
// Items as the physics layer reads them: a thrown item's impact value and flags, its thrower, and
// whether a weapon on the ground may be touched; and what the weapons answer of them (the thrower's
// bonus, the touch handling of weapons on the ground).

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

// The weapons' answers. Until they install theirs: no bonus, and a touch does nothing.
struct thrown_item_hooks {
  // The thrower's bonus to a thrown item's impact.
  float (*thrower_bonus)(object* thrower);
  // A weapon on the ground touched by a character.
  void (*weapon_touched)(item_record* item, object* toucher);
};
thrown_item_hooks& thrown_item_hooks_get();
void thrown_item_hooks_reset();
