#pragma once
// The orders' per-frame maintenance and the target-building choice of the tank squads: defend and
// follow orders whose target is gone are dropped, attack orders follow their target, and the pool
// is collected when it runs low.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
struct orders;
class human;

constexpr int32_t ORDERS_TARGET_CHECK_MIN_MS = 750;
constexpr int32_t ORDERS_TARGET_CHECK_MAX_MS = 1500;
constexpr int32_t ORDERS_FOLLOW_MIN_MS = 2000;
constexpr int32_t ORDERS_FOLLOW_MAX_MS = 4000;
constexpr int ORDERS_COLLECT_ABOVE = 96;
constexpr float ORDERS_BUILDING_MIN_SIZE = 3.0f;
constexpr float ORDERS_BUILDING_MIN_MASS = 2000.0f;

// What other parts of the world state answer: the defaults are theirs (the VIZ reinforcements'
// point, the tank attacks' claims); tests put fakes in.
struct orders_upkeep_sources {
  // The player's reinforcement point (the VIZ reinforcements' by default).
  bool (*player_reinforcement_point)(vector3* out);
  // Whether another tank squad claims the building for these orders: the tank attacks' answer.
  bool (*tank_building_claimed)(object_handle building, const orders* o);
};
orders_upkeep_sources& orders_upkeep_sources_get();
void orders_upkeep_sources_reset();

// Per frame (the world-state update).
void orders_update();
// Both maintenance timers run on the next frame (world load).
void orders_upkeep_reset();

// Whether the listed handle is a building a tank squad may take down.
bool orders_building_qualifies(object_handle handle);
bool orders_has_target_building(const orders* o);
// The listed building for the character: the nearest unclaimed one, else the nearest, else null;
// ties keep the earlier entry.
object* orders_pick_target_building(const orders* o, const object* character);
