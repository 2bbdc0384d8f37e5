#pragma once
// The world-state services the building damage reports to: the building tracker of objectives
// (damage of tracked buildings, removal) and the propaganda-destroyed notice.

#include <cstdint>

#include "world/object_handle.h"

// What the defaults saw: until the game installs the world state's building records the tracker
// calls are counted and the last one kept.
// MINIMAL: the HUD subsystem: the HUD's notice of a destroyed propaganda building; it is counted.
struct building_tracker_record {
  int updates = 0;
  int removals = 0;
  int propaganda = 0;
  object_handle last = OBJECT_HANDLE_NONE;
  float last_damage = 0.0f;
};
void building_tracker_update(object_handle building, float damage);
void building_tracker_remove(object_handle building);
void hud_propaganda_destroyed(object_handle building);
const building_tracker_record& building_tracker_seen();
void building_tracker_clear();
