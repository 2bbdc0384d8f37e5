#pragma once
// Small queries the search and reaction behaviours share with the rest of the AI: on humans (a
// cover node in use, a line being said), on cover nodes (protection against a point, the nodes
// near a sphere), on navpoints near a box and on the cells of a running mesh search.

#include <cstdint>

#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_search_scratch.h"
#include "base/vector.h"
#include "world/object_handle.h"

class cover_node;
class human;
class object;
struct nav_cell;

// The human's cover-node handle resolves to a cover node.
bool human_has_cover_node(const human* h);
// The human has a current voice line and its voice timer is unset (the timer runs from the end of
// the last line, so a set timer means nothing is being said, whatever line is still named).
bool human_is_speaking(const human* h);
// The node's rating against the point for that human is full protection.
bool cover_node_protects_from(const cover_node* node, const human* h, const vector3& point);
// Cover nodes whose boxes meet the sphere, in the world's list order (the spatial query above 100
// nodes), each passing the filter (null: all); stops at `capacity`; the count.
int cover_nodes_in_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                          nav_object_filter filter, void* user);
// Navpoints whose boxes overlap the world-axis box from `box_min` to `box_max`, the same way.
int navpoints_in_box(const vector3& box_min, const vector3& box_max, object_handle* out, int capacity,
                     nav_object_filter filter, void* user);
// The cell's record in the running mesh search (cost, entry point, entry edge, open flag), null
// when the search has not reached the cell (nav_search_node_of).
nav_search_node* nav_search_record(const nav_cell* cell);
