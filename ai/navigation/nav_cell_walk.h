#pragma once
// Small steps on the navigation mesh that the walks and probes are built from: whether a walk may
// enter a cell, crossing a cell along a segment, locating a cell in its zone, the fan of cells
// about a vertex, the marked-cell list, and the step bound every walk keeps.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"

// Walk flags.
constexpr uint32_t NAV_WALK_SKIP_DETOURS = 0x04;  // bit 2: no detour tests in the straight walk
constexpr uint32_t NAV_WALK_CROSSABLE = 0x08;     // bit 3: blocked cells marked crossable may be entered
constexpr uint32_t NAV_WALK_ANY_BLOCKED = 0x10;   // bit 4: every blocked cell may be entered

// The segment step's answers.
enum nav_step_result : int { NAV_STEP_STAYS = 0, NAV_STEP_INSIDE = 1, NAV_STEP_CROSSED = 2 };

constexpr int NAV_MARKED_CELLS_MAX = 384;

// Not blocked, or crossable under bit 3, or any cell under bit 4.
bool nav_cell_enterable(const nav_cell* cell, uint32_t flags);

// Where the segment a->b leaves the cell: NAV_STEP_INSIDE when b lies in the cell (edges
// included), NAV_STEP_CROSSED with the edge, the crossing point and the neighbour across it (null
// at the border or when it may not be entered), NAV_STEP_STAYS when it leaves through no edge.
// The outputs start as null, -1 and unchanged.
int nav_cell_segment_step(const nav_cell* cell, const vector3& a, const vector3& b, uint32_t flags, nav_cell** next,
                          int* edge, vector3* crossing);

// The zone's handle, the cell's index and the mesh (0 foot, 1 vehicle) when the cell is one of the
// zone's; false otherwise.
bool nav_cell_locate_in_zone(const nav_zone* zone, const nav_cell* cell, object_handle* zone_handle, int* index,
                             int* mesh);

// Walking about the vertex's fan: true when it meets a missing neighbour, (with `allow_blocked`
// false) a blocked cell, or a cell without the vertex; false back at the start.
bool nav_vertex_on_border(const nav_cell* cell, int vertex, bool allow_blocked);
// The first cell of the vertex's fan (after the vertex, then before it) whose wedge at the vertex
// holds the target; null when the fan comes back to the start or both directions give up.
nav_cell* nav_vertex_fan_step(const nav_cell* cell, int vertex, const vector3& target, uint32_t flags);

// The closed cells: marking sets the closed bit and lists the cell (once; nothing past 384);
// clearing takes the bit off every listed cell and empties the list.
bool nav_marked_cells_add(nav_cell* cell);
void nav_marked_cells_clear();
int nav_marked_cells_count();

// The number of steps any walk may take: the cells of the loaded meshes (at least 16). A walk that
// runs out answers as one that met the border and calls nav_walk_overrun, which warns once.
int nav_walk_step_limit();
void nav_walk_overrun(const char* walk);
// Walks that ran out of steps since the start (tests).
int nav_walk_overruns();
