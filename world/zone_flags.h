#pragma once
// The zones whose zone file header carries the flag of bit 0: spawners keep out of them, and out
// of every place outside the 16 x 16 zone grid.
//
// missing: the zone streamer's keeping of a zone's header flags; the flagged cells are a table of
// the grid's cells that a test sets (nothing else marks one yet).

#include "base/vector.h"

// True outside the zone grid, or in a cell marked flagged.
bool position_in_flagged_zone(const vector3& point);
void zone_cell_set_flagged(int column, int row, bool flagged);
void zone_cell_flags_clear();
