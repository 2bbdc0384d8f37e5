#pragma once
// Small services of navigation: the per-frame update's remembered cell, object queries in boxes
// and spheres (a scan of the world's list while it is short, the spatial query above 100 objects),
// making navpoint objects, the box overlap test, the vehicles on the road ahead and whether a mover
// matters to navigation.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
class object_mover;
class prop_block;

// Above this many objects of a type the queries use the spatial index instead of the list.
constexpr int NAV_QUERY_LIST_MAX = 100;
constexpr int ROAD_VEHICLES_AHEAD_ELEMENTS = 10;
constexpr int ROAD_ELEMENT_OBJECTS_MAX = 8;
constexpr int ROAD_ELEMENT_SUCCESSORS_MAX = 4;
constexpr uint8_t OBJECT_TYPE_GUARD_NODE = 15;
constexpr uint8_t OBJECT_TYPE_ACTION_NODE = 28;

using nav_object_filter = bool (*)(object* candidate, int32_t reserved, void* user);

// The per-frame navigation update's remembered cell (none after a reset).
uint64_t& nav_frame_remembered_cell();

// Navpoints whose own boxes overlap the oriented query box, in the world list's order (the spatial
// query above 100 navpoints); at most `capacity`; the count.
int navpoints_in_box(const vector3& centre, const vector3& box_max, const vector3& box_min, const matrix33& orientation,
                     object_handle* out, int capacity, nav_object_filter filter, void* user);
// Guard nodes whose own boxes overlap the oriented box (centre, orientation, half extents) and that
// the filter (or null) accepts; at most `capacity`. Up to 100 nodes the list is walked, above
// that the spatial query is asked; both give the same set.
int guard_node_box_query(const vector3& centre, const matrix33& orientation, const vector3& extents, object_handle* out,
                         int capacity, nav_object_filter filter, void* user);
// The same for road paths and an axis-aligned box, at most 16.
constexpr int ROAD_PATH_BOX_MAX = 16;
int road_path_box_query(const vector3& box_min, const vector3& box_max, object_handle* out);
// Cover nodes whose own boxes overlap the oriented query box, the same way; at most `capacity`.
int ai_collect_cover_nodes_in_box(const vector3& centre, const vector3& box_max, const vector3& box_min,
                                  const matrix33& orientation, object_handle* out, int capacity);
// Objects of one type in one spatial partition whose boxes meet the sphere and that the filter
// accepts, in the world list's order (the spatial query above 100 objects).
int nav_objects_in_sphere(uint8_t type, int partition, const vector3& centre, float radius, object_handle* out,
                          int capacity, nav_object_filter filter, void* user);
// Action nodes whose boxes meet the sphere and that the filter accepts.
int action_nodes_in_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                           nav_object_filter filter, void* user);
// The first guard node whose box meets the sphere and that the filter accepts; 0 or 1.
int guard_node_in_sphere(const vector3& centre, float radius, object_handle* out, nav_object_filter filter, void* user);
// A navpoint object made from the creation properties, owned by `owner`; null when refused.
object* navpoint_object_create(object_handle owner, prop_block* properties);
// Overlap with positive volume on every axis: boxes that only touch do not overlap.
bool bbox_overlaps(const vector3& a_min, const vector3& a_max, const vector3& b_min, const vector3& b_max);
// The squared distance from the point to the object's local box, measured in the object's frame
// (0 inside it or for a null object).
float object_box_distance_squared(const vector3& point, object* o);

// missing: the driving code's road graph; its elements are kept on a ring that is empty unless a
// test builds one.
struct road_graph_element {
  road_graph_element* next = nullptr;
  road_graph_element* previous = nullptr;
  road_graph_element* successors[ROAD_ELEMENT_SUCCESSORS_MAX] = {};
  int successor_count = 0;
  object_handle objects[ROAD_ELEMENT_OBJECTS_MAX] = {};
  int object_count = 0;
};
road_graph_element* road_graph_ring();
void road_graph_ring_add(road_graph_element* element);
void road_graph_ring_clear();

// The vehicles registered on the element and, while an element has exactly one successor, on the
// ones after it: at most 10 elements, each counted once.
int road_count_vehicles_ahead(const road_graph_element* element);
// False without a physics body; true with mover flags bits 1 and 2; else by mass (100, or 500 with
// bit 2) or by a local box extent (1.5, or 3.0 with bit 2).
bool mover_qualifies_for_navigation(object_mover* mover);

// Navpoints whose world boxes meet the sphere and that the filter accepts, in the world list's
// order (the spatial query above 100 navpoints); their count.
int navpoints_in_sphere(const vector3& centre, float radius, object_handle* out, int capacity, nav_object_filter filter,
                        void* user);
