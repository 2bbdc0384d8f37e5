#pragma once
// Pedestrian routes on the navpoint network: up to eight navpoints for an ambient pedestrian to walk,
// down the walking-distance field towards the player (style 0), up it away from him (style 1) or at
// random (style 2), from the navpoint it stands at. The field is the table of walking distances the
// population keeps around the player; a navpoint outside it counts as infinitely far.

#include "base/vector.h"

class navpoint;
class npc;
struct ambient_route;

constexpr int PED_ROUTE_DOWN = 0;
constexpr int PED_ROUTE_UP = 1;
constexpr int PED_ROUTE_RANDOM = 2;
constexpr int PED_ROUTE_MAX = 8;
// The last walked navpoint is the start while the walker is nearer than 4 m to it.
constexpr float PED_ROUTE_LAST_WALKED_SQ = 16.0f;
// The region query around the walker: 20 m on each side, grown by 20 m at most twice.
constexpr float PED_ROUTE_QUERY_HALF = 20.0f;
constexpr int PED_ROUTE_QUERY_TRIES = 3;
// The descent ends near the player: a walking distance below 30, or within 30 m of him.
constexpr float PED_ROUTE_NEAR_FIELD = 30.0f;
constexpr float PED_ROUTE_NEAR_PLAYER_SQ = 900.0f;
// The direction pick looks at most at this many links on each side.
constexpr int PED_ROUTE_SIDE_MAX = 10;

// Builds a route of the style for the pedestrian and, on success, copies it into the record (its
// walked list stays). Styles 0 and 1 succeed with at least one navpoint, style 2 only with a full
// route; false, with the record left as it was, for another style or without a start navpoint.
bool ped_route_build(const npc* pedestrian, ambient_route* record, int style);
// The same for a walker at `position` with the player at `player` (tests and other callers).
bool ped_route_build_at(const vector3& position, const vector3& player, ambient_route* record, int style);
// The start navpoint: the last walked one within 4 m, else the nearest navpoint of the regions
// around the position (nearer than that last one); null when no region is found.
navpoint* ped_route_nearest_navpoint(const ambient_route* record, const vector3& position);
// How many region queries the last start search made (0 when the last walked navpoint was taken).
int ped_route_last_queries();
