#pragma once
// The zones whose zone file header carries the flag of bit 0: spawners keep out of them, and out
// of every place outside the 16 x 16 zone grid.
//
// MINIMAL: the zone streamer does not keep a zone's header flags; the flagged cells are a table of
// the grid's cells that the level (or a test) sets.

#include "base/vector.h"

// True outside the zone grid, or in a cell marked flagged.
bool position_in_flagged_zone(const vector3& point);
void zone_cell_set_flagged(int column, int row, bool flagged);
void zone_cell_flags_clear();
