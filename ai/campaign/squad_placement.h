#pragma once
// Squad placement near the player: a squad asked for too close to him (within 80 m on foot, 150 m
// with vehicles) is put in a ring around him instead (80..160 m on foot, 150..250 m with
// vehicles): at a squad spawn node, a road node or a free cell of the walkable mesh. The place
// found is remembered per team and travel mode and reused while the player stays within 10 m of
// where he stood then, so that the squads of one team gather at one place.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/level_objects/population.h"
#include "world/object_handle.h"

constexpr int SQUAD_PLACEMENT_TEAMS = 4;
constexpr float SQUAD_PLACEMENT_FOOT_INNER = 80.0f;
constexpr float SQUAD_PLACEMENT_FOOT_OUTER = 160.0f;
constexpr float SQUAD_PLACEMENT_VEHICLE_INNER = 150.0f;
constexpr float SQUAD_PLACEMENT_VEHICLE_OUTER = 250.0f;
constexpr float SQUAD_PLACEMENT_KEEP_SQUARED = 100.0f;  // the player within 10 m: the cache holds
constexpr int SQUAD_PLACEMENT_ROAD_PATHS_MAX = 322;     // road paths one road search walks
constexpr int SQUAD_PLACEMENT_CELLS_MAX = 2048;         // cells one mesh search walks and collects

// One remembered place of a team and travel mode.
struct squad_placement_cache {
  vector3 player_position;  // where the player stood when it was found; zero when empty
  vector3 position;
  matrix33 orientation;
  object_handle node = OBJECT_HANDLE_NONE;
  object_handle road = OBJECT_HANDLE_NONE;
};

// A place for a squad of `team` (0..3) asked for at `requested`: the request itself when it lies
// far enough from the player, else the cached or searched place in the ring. False (with the
// result cleared and a reason) for a team outside 0..3, without a player, or when the ring holds
// no place.
bool squad_placement_near_player(int32_t team, const vector3& requested, bool with_vehicles, squad_placement* out,
                                 const matrix33& requested_orientation);
// The same around a given player position (the tests' and the caller's own).
bool squad_placement_near(const vector3& player, int32_t team, const vector3& requested, bool with_vehicles,
                          squad_placement* out, const matrix33& requested_orientation);

// World load: every cache emptied (positions zero, identity, no node, no road); the random pick of
// the mesh search restarts from its seed.
void squad_placement_caches_clear();
const squad_placement_cache& squad_placement_cache_of(int32_t team, bool with_vehicles);
// How many ring searches ran since the caches were cleared (each cache miss runs one).
int32_t squad_placement_searches();
