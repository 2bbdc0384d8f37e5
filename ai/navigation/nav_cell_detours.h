#pragma once
// What the walks and searches ask about the detour groups linked to a cell (through the cell's
// ring of blocked links): which of them holds a point, where a straight move first enters one of
// them inside the cell, and whether a walk from a point of the cell is clear of them. All tests
// are horizontal (x and z).

#include "ai/navigation/nav_detour_queries.h"
#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"

struct nav_detour_group;

// The first group in the cell's link ring whose outline holds the point; null for none.
nav_detour_group* nav_cell_detour_at_point(const nav_cell* cell, const vector3& point);
// Where start -> target first enters a group linked to the cell, inside that cell: the entry
// nearest the start (height on the cell's plane), its group and outline edge. False without one.
bool nav_cell_detour_first_entry(const nav_cell* cell, const vector3& start, const vector3& target, vector3* entry,
                                 nav_detour_group** group, int* entry_edge);
// Whether the segment from the point to `to` is clear of the groups linked to the point's cell
// and, when `to` lies beyond it, of those of the neighbour it leads into.
bool nav_cell_walk_clear_of_detours(const nav_cell* cell, const nav_walk_point& from, const nav_walk_point& to);
