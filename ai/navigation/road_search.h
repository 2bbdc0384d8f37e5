#pragma once
// The road network's path search: a best-first search over the nodes of the loaded roads, moving
// along a road at the straight distance between neighbouring nodes and through junctions for free,
// honouring breaks, closures and the restricted direction. The open list operations are the ones
// the roads' relaxation step calls.

#include <cstdint>

#include "world/level_objects/path_road.h"

// Items of one search (a search that reaches more nodes finds no path).
constexpr int ROAD_SEARCH_ITEMS = 2048;

// The open list of a search: the vehicles' road paths, the drivers' road routes and the ambient
// cars' routes run their searches on it, and road_path_find below.
bool road_search_insert(object_path_road* road, uint16_t node, object_path_road* previous_road, float cost,
                        float heuristic, int16_t previous_node, road_search* search);
void road_search_sift_up(road_search* search, int heap_position);
// A new search over the shared items (a new generation, nothing open) and taking its least open
// item (its index, -1 when none is open).
road_search road_search_open();
int road_search_take_least(road_search* search);
// The taken item's neighbours along its road (honouring breaks, closures and the restricted
// direction) and through its junctions, relaxed with their distances toward `goal`.
void road_search_relax_neighbours(road_search* search, int at, const vector3& goal, uint32_t permissions);
// A plain best-first search from a node of one road to a node of another with the caller's
// permissions (ROAD_SEARCH_*), the road network's answer whether two nodes are joined: the steps
// from the start, their count, -1 when there is no path or it does not fit `capacity`.
int road_path_find(object_path_road* from, int from_node, object_path_road* to, int to_node, uint32_t permissions,
                   road_path_step* out, int capacity);
