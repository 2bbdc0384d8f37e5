#pragma once
// What the physics layer reads of an item; every item object carries one.

#include <cstdint>

#include "base/timestamp.h"

class object;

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
