#pragma once
// Breach navpoints: a hole blown in a wall or floor of a building becomes a way in or out. For a
// destroyed volume the repair queue passes on, the opening's shape and height are checked; a
// usable one gets a breach navpoint linked into the building's navpoint graph and, through the
// opening, to a navpoint on the navigation mesh outside, a landing below a floor hole, or a new
// navpoint beyond the wall; an opening away from any graph gets a stand-alone pair of transition
// navpoints on the mesh. Every navpoint made here counts among those made during play.

#include <cstdint>

#include "base/vector.h"

class navpoint;
class object;
struct destroyed_volume;
struct nav_repair_entry;

// Navpoint kinds made or read here (the building's graph is kinds 10 to 14).
constexpr uint8_t NAVPOINT_BREACH_WALL = 18;
constexpr uint8_t NAVPOINT_BREACH_FLOOR = 19;
constexpr uint8_t NAVPOINT_BREACH_LANDING = 20;
constexpr uint8_t NAVPOINT_BREACH_APPROACH = 21;

constexpr float BREACH_GRAPH_REACH = 5.0f;           // the opening's nearest graph point at most this far
constexpr float BREACH_COS_MIN = 0.25881904f;        // cos 75 degrees
constexpr float BREACH_SILL_ABOVE_MAX = 0.5f;        // the sill at most this above the graph point
constexpr float BREACH_DROP_HEIGHT = 2.5f;           // higher above the ground: a drop
constexpr float BREACH_NO_CONNECTION_HEIGHT = 5.5f;  // this high above the ground: no mesh connection

// Runs for the entry's volume v: sets the entry's processed bit, and its two pass bits when
// navpoints were made (the queue then drops the entry).
void breach_navpoints_update(nav_repair_entry* entry, const destroyed_volume& v);
// The point of n's footprint (its disc and its links) nearest the point, the distance to it and
// the navpoint at the link's other end (null on the disc).
vector3 navpoint_closest_point(const vector3& point, navpoint* n, float* out_distance, navpoint** out_other);
// The breach navpoint (kind 18 for a wall, 19 for a floor) at `at`, linked to p (or the link's other
// end) when the nearest point lies on its disc, else through a kind 21 approach navpoint at
// `nearest` linked to both ends of the link; it takes p's network id. Null when a navpoint cannot
// be made.
navpoint* breach_navpoint_create(const vector3& at, const vector3& nearest, navpoint* p, navpoint* other, bool wall);
// A floor breach gets a kind 20 landing on the building below (2 to 25 under it); false for none.
bool breach_navpoint_connect_down(navpoint* breach);
// A wall breach gets a kind 10 navpoint 1.5 beyond the opening along the normal, or a split of the
// nearest link there; false (the breach unlinked) when no usable graph lies beyond.
bool breach_navpoint_connect_wall(navpoint* breach, const vector3& normal);
// Object filter: navpoints of kind 18 or 19.
bool breach_navpoint_filter(object* candidate, int32_t reserved, void* user);
