/*
 * Converts between world positions, grid cells, cell boxes and zone names of the form
 * territory_cc_rr with an optional _nnn. Columns grow with x, while rows grow as z falls. A name
 * without a cell falls back to cell (8, 8), and the boxes and words taken from names build on
 * that; a position off the grid is reported as such instead.
 */
#include "world/zone_grid.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "base/path.h"
#include "base/text.h"

namespace {

constexpr float CELL_HALF = 255.5f;

// Reads exactly `digits` decimal digits at `text`; -1 otherwise.
int read_digits(const char* text, int digits) {
  int value = 0;
  for (int i = 0; i < digits; ++i) {
    if (!isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Matches "_cc_rr" at `tail` (exactly 6 characters); false when it is not there or out of range.
bool parse_cell(const char* tail, int* column, int* row) {
  if (tail[0] != '_' || tail[3] != '_') return false;
  *column = read_digits(tail + 1, 2);
  *row = read_digits(tail + 4, 2);
  // Column and row are written even when the answer is false, so zone_name_parse passes locals to
  // keep its defaults.
  return *column >= 0 && *column < ZONE_GRID_CELLS && *row >= 0 && *row < ZONE_GRID_CELLS;
}

// A cell number kept within -1..16 so that far-off or undefined positions convert safely.
int cell_of(float value) {
  // Negated so that NaN, which fails such comparisons, also ends as -1; the next line catches
  // values too large for the cast.
  if (!(value >= 0.0f)) return -1;
  return value >= ZONE_GRID_CELLS ? ZONE_GRID_CELLS : static_cast<int>(value);
}

}  // namespace

bool position_to_zone_cell(const vector3& position, int* column, int* row) {
  *column = cell_of(std::floor((position.x + ZONE_GRID_HALF) / ZONE_CELL_SIZE));
  *row = cell_of(std::floor((ZONE_GRID_HALF - position.z) / ZONE_CELL_SIZE));
  return *column >= 0 && *column < ZONE_GRID_CELLS && *row >= 0 && *row < ZONE_GRID_CELLS;
}

uint8_t zone_cell_byte_at(const vector3& position) {
  int column, row;
  if (!position_to_zone_cell(position, &column, &row)) return 0;
  // Column 3, row 10 gives 0x3a. Cell (0, 0) gives 0, the same as a point off the grid.
  return static_cast<uint8_t>(column << 4 | row);
}

bool zone_name_parse(const char* name, char* territory, size_t territory_size, int* column, int* row, int* sub_number) {
  char base[ZONE_NAME_SIZE];
  const char* source = name ? path_get_filename(name) : "";
  size_t length = strlen(source) - strlen(path_get_extension(source));
  if (length >= sizeof base) length = sizeof base - 1;
  memcpy(base, source, length);
  base[length] = '\0';
  *column = 8;
  *row = 8;
  *sub_number = 0;
  if (territory) str_ncopy(territory, base, territory_size);

  int c, r, sub = 0;
  size_t cell_at;
  // city_03_10_007 gives territory "city", cell (3, 10) and sub number 7. The longer form is tried
  // first; the minimum lengths 11 and 7 leave at least one character for the territory.
  if (length >= 11 && base[length - 4] == '_' && (sub = read_digits(base + length - 3, 3)) >= 0 &&
      parse_cell(base + length - 10, &c, &r)) {
    cell_at = length - 10;
  } else if (length >= 7 && parse_cell(base + length - 6, &c, &r)) {
    sub = 0;
    cell_at = length - 6;
  } else {
    return false;
  }
  *column = c;
  *row = r;
  *sub_number = sub;
  base[cell_at] = '\0';
  if (territory) str_ncopy(territory, base, territory_size);
  return true;
}

void zone_cell_box(int column, int row, bbox* out) {
  // Column 8, row 7 has its centre at x = z = 255.5 and so spans 0 to 511 on both axes.
  vector3 centre{(column - 8) * ZONE_CELL_SIZE + CELL_HALF, 0.0f, (7 - row) * ZONE_CELL_SIZE + CELL_HALF};
  out->min = {centre.x - CELL_HALF, -ZONE_CELL_SIZE, centre.z - CELL_HALF};
  out->max = {centre.x + CELL_HALF, ZONE_CELL_SIZE, centre.z + CELL_HALF};
}

void zone_grid_box(bbox* out) {
  bbox last;
  zone_cell_box(0, 0, out);
  zone_cell_box(15, 15, &last);
  bbox_min_max_add_bbox(out->min, out->max, last);
}

void zone_box_from_name(const char* name, bbox* out) {
  // Tested before parsing, because a persistent zone's name ends in _15_00 and would otherwise
  // give the box of that single cell.
  if (!name || str_find_nocase(name, "persistent")) {
    zone_grid_box(out);
    return;
  }
  int column, row, sub;
  zone_name_parse(name, nullptr, 0, &column, &row, &sub);
  zone_cell_box(column, row, out);
}

vector3 zone_center_from_name(const char* name) {
  bbox box;
  zone_box_from_name(name, &box);
  return (box.min + box.max) * 0.5f;
}

void zone_subcell_box(const bbox& zone_box, int a, int b, bbox* out) {
  out->min = {a * ZONE_SUBCELL_SIZE + zone_box.min.x, zone_box.min.y, b * ZONE_SUBCELL_SIZE + zone_box.min.z};
  out->max = {(a + 1) * ZONE_SUBCELL_SIZE + zone_box.min.x, zone_box.min.y,
              (b + 1) * ZONE_SUBCELL_SIZE + zone_box.min.z};
}

uint16_t zone_word_from_name(const char* name) {
  int column, row, sub;
  zone_name_parse(name, nullptr, 0, &column, &row, &sub);
  // Cell (3, 10) with sub number 7 gives 0x3a07; only the low 8 bits of the sub number are kept.
  return static_cast<uint16_t>(column << 12 | row << 8 | (sub & 0xff));
}

bool zone_persistent_name(const char* level_name, char* out, size_t out_size) {
  char territory[ZONE_NAME_SIZE];
  int column, row, sub;
  zone_name_parse(level_name, territory, sizeof territory, &column, &row, &sub);
  size_t wanted = strlen(territory) + strlen("_persistent_15_00") + strlen(ZONE_EXTENSION);
  str_snprintf(out, out_size, "%s_%s_%02d_%02d%s", territory, "persistent", 15, 0, ZONE_EXTENSION);
  // The wanted length does not count the terminator, so an equal size is already too small.
  return wanted < out_size;
}
