#pragma once
// missing: the ammo-box flags of the item class; ammo boxes (items of the plain class) keep what
// the player's interactions read in one fixed table by handle, beside their item objects. Mission
// start markers and safehouses are read from their own classes (world/level_objects/start_nodes.h,
// world/level_objects/safehouse.h).

#include <cstdint>

#include "world/object_handle.h"

enum interaction_object_kind : int32_t {
  INTERACTION_OBJECT_AMMO_BOX = 1,
};

// Item flags of an ammo box.
constexpr uint32_t ITEM_FLAG_AMMO_BOX = 0x1;
constexpr uint32_t ITEM_FLAG_USABLE = 0x2;

constexpr int INTERACTION_OBJECTS_MAX = 128;

struct interaction_object {
  object_handle handle = OBJECT_HANDLE_NONE;
  int32_t kind = 0;
  uint32_t flags = 0;  // an ammo box's item flags
};

// Enters the object; false (with a message) for none, an object already entered or a full table.
bool interaction_object_add(object_handle handle, int32_t kind, uint32_t flags);
// The entry of the handle, null for none.
interaction_object* interaction_object_of(object_handle handle);
int interaction_object_count();
interaction_object* interaction_object_at(int index);
void interaction_objects_clear();
// The global ammo-box override: every ammo box counts as usable.
bool& ammo_box_override();
