#pragma once
// Navigation hosts in buildings: a building mover with navigation points attached hosts them, and
// building movers attached to such a host are hosted by it. Four bits of the mover's flag word keep
// the bookkeeping; the walks start at the host and visit what hangs from it and, breadth-first, from
// every hosted mover (at most 200 movers queued). The building entry, exit, cover and search
// behaviours find their navpoints, cover nodes and exits through these.

#include <cstdint>

#include "base/bounded_array.h"
#include "base/vector.h"

class navpoint;
class object;
class zvk_mover;

constexpr uint32_t AI_HOST_HAS_NAVPOINTS = 0x400;
constexpr uint32_t AI_HOST_MANY_NAVPOINTS = 0x800;  // more than four
constexpr uint32_t AI_HOST_HOSTED = 0x1000;
constexpr uint32_t AI_HOST_HOSTS_MOVERS = 0x2000;
constexpr uint32_t AI_HOST_BITS =
    AI_HOST_HAS_NAVPOINTS | AI_HOST_MANY_NAVPOINTS | AI_HOST_HOSTED | AI_HOST_HOSTS_MOVERS;
constexpr int AI_HOST_WALK_QUEUE = 200;
constexpr float AI_EXIT_DETOUR_COST = 50.0f;

// The walks' filter: the object, -1 and the caller's data.
using ai_host_filter = bool (*)(object* obj, int unused, void* user);

// The building's hook when it enters (true) or leaves (false) the world.
void mover_update_navigation_host(zvk_mover* mover, bool attached);
// Recounts the mover's attached navpoints (its host bits start clear); whether it has any.
bool mover_count_attached_navpoints(zvk_mover* mover);
// The outermost living building mover up the parent chain that has navpoints (the object itself
// when none has).
object* mover_navigation_host(object* obj);
// The host of a hosted object, else the object.
object* object_navigation_host(object* obj);
// The candidate is the object or one of its living ancestors.
bool object_is_self_or_ancestor(object* obj, object* candidate);

// Append what the walk meets and the filter takes (null: everything) until full; true when full.
bool object_collect_attached_navpoints(object* obj, fixed_array<navpoint*>* out, bool from_host, ai_host_filter filter,
                                       void* user);
// Cover nodes whose timer is set and has run out.
bool object_collect_attached_cover_nodes(object* obj, fixed_array<object*>* out, ai_host_filter filter, void* user);
// The smallest distance from the point to the host's box or a hosted mover's box (one with
// navpoints); true as soon as one lies within the radius.
bool object_within_distance_of_host(object* obj, float* out_distance, const vector3& point, float radius);
bool point_inside_host(object* obj, const vector3& point);

// The navpoint nearest the point among the walk's (kinds 10 to 14), out its squared score.
navpoint* object_find_nearest_attached_navpoint(object* obj, const vector3& point, bool from_host,
                                                float* out_squared_distance);
// The transition navpoint (kind 11) nearest the point that links to a path or stairs navpoint,
// which goes out.
navpoint* object_find_entry_navpoint(object* obj, const vector3& point, navpoint** out_linked);
// The first link of a transition to a path or stairs navpoint (null when none).
navpoint* navpoint_find_linked_entry(navpoint* point);
// The nearest navpoint from the host, then the cheapest way from it to an exit.
navpoint* object_find_exit_navpoint(object* obj, const vector3& point, bool allow);
// Least-cost search over the links on the shared navpoint heap: the first exit (kinds 11, 12, 15,
// 16 and 21 with a cell) popped. Without `allow` the steps into kinds 15, 16 and 19 cost 50 more.
navpoint* navpoint_search_nearest_exit(navpoint* start, bool allow, int32_t search_id);
