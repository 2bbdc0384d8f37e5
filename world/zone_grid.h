#pragma once
// The zone grid of a territory: 16 x 16 cells of 511 metres over x and z from -4088 to +4088,
// row 0 at the north edge (z = +4088), each cell split into 3 x 3 subzones; zone file names and
// the 16-bit zone word (column << 12 | row << 8 | sub-number).

#include <cstddef>
#include <cstdint>

#include "base/geometry.h"

constexpr float ZONE_GRID_HALF = 4088.0f;
constexpr float ZONE_CELL_SIZE = 511.0f;
constexpr int ZONE_GRID_CELLS = 16;
constexpr float ZONE_SUBCELL_SIZE = 170.33333f;
constexpr size_t ZONE_NAME_SIZE = 64;
constexpr const char* ZONE_EXTENSION = ".zvkzone_pc";

// Cell of a position (floor); true only inside the grid.
bool position_to_zone_cell(const vector3& position, int* column, int* row);
// (column << 4) | row, 0 outside the grid.
uint8_t zone_cell_byte_at(const vector3& position);

// Parses "<territory>_<cc>_<rr>[_<sss>]" after stripping any extension (column and row at most
// 15). False for a name that does not follow it; the outputs then hold cell (8, 8), sub-number 0
// and the whole name without extension as territory. `territory` may be null.
bool zone_name_parse(const char* name, char* territory, size_t territory_size, int* column, int* row, int* sub_number);

void zone_cell_box(int column, int row, bbox* out);
// The union of cells (0, 0) and (15, 15).
void zone_grid_box(bbox* out);
// The box of a named zone: the whole grid for a name holding "persistent" (any case), else its cell.
void zone_box_from_name(const char* name, bbox* out);
vector3 zone_center_from_name(const char* name);
// Subzone (a, b) of a zone box, a and b in 0..2.
void zone_subcell_box(const bbox& zone_box, int a, int b, bbox* out);
uint16_t zone_word_from_name(const char* name);
// The persistent zone file name of a level's territory.
bool zone_persistent_name(const char* level_name, char* out, size_t out_size);
