#pragma once
// Tank attacks on buildings: a mission sends VIZ tank squads of the vehicle group "Tanks" against a
// list of buildings. Each squad spawns 150 to 350 m from one of the buildings (and at least 150 m
// from the player) with orders that carry the whole list; the squads pick their targets among the
// listed buildings, avoiding one that another tank squad's leader already aims at. Up to five
// orders are kept in a list checked every frame: orders whose buildings no longer qualify are
// freed, and each listed tank shows on the minimap. A squad beyond the fifth is not listed; its
// orders stay while its squad refers to them and the orders pool's collector frees them after.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
struct orders;

constexpr int TANK_ORDERS_MAX = 5;
constexpr int TANK_BUILDINGS_MAX = 16;  // the buildings one attack is given
constexpr int TANK_SPAWN_CANDIDATES = 32;
constexpr float TANK_SPAWN_MIN_SQ = 22500.0f;   // 150 m from the building
constexpr float TANK_SPAWN_MAX_SQ = 122500.0f;  // 350 m
constexpr float TANK_PLAYER_MIN_SQ = 22500.0f;  // 150 m from the player
constexpr float TANK_BOX_MARGIN = 100.0f;       // the fallback box grows this much along x and z
constexpr const char* TANK_VEHICLE_GROUP = "Tanks";
// missing: the population's squad made from a vehicle group alone; a tank squad's crew is this
// squad definition row.
constexpr const char* TANK_CREW_DEFINITION = "tank_crew";
constexpr uint32_t TANK_REQUEST_FLAG = 0x100;

// Spawns one tank squad against the buildings (the first 16, each a live object); false with a
// reason when there is no "Tanks" group, no building, or the squad or its orders cannot be made.
bool tank_attack_spawn(object* const* buildings, int count);
// The mission scripts' "attack_buildings": the listed objects up to the first null (at most 16),
// and when one exists and n > 0, n tank squads against them. The number spawned.
int tank_attack_buildings(int n, object* const* buildings, int count);

// Per frame while orders are listed: orders that stopped resolving or have no qualifying building
// left are freed and unlisted; then a minimap marker at each listed tank that stands.
void tank_orders_update();
// World load: every listed orders record still current is freed; the list is emptied.
void tank_orders_reset();
bool tank_orders_pending();
int tank_orders_count();
// The listed orders id at the index, -1 past the end.
int32_t tank_orders_at(int index);

// Whether another listed orders record than `o` is carried by a squad whose leader aims at the
// building.
bool tank_building_claimed(object_handle building, const orders* o);

// The tanks marked on the minimap by the last update.
int tank_markers(object_handle* out, int capacity);

// Since start-up: squads spawned, squads beyond the list, orders freed (the exit line).
struct tank_attack_counts {
  int spawned = 0;
  int unlisted = 0;
  int freed = 0;
};
const tank_attack_counts& tank_attack_counts_get();
