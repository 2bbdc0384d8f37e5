/*
 * Keeps the level's districts in a fixed table and a grid of zone cells that hold district
 * handles. A level start empties both, adds the default district and then the territory's, whose
 * grid items fill the cells. A position is answered from its cell, or with the default handle when
 * the cell has none; handles and names are found by walking the table. Records and names are
 * handed out as pointers into the table, whose slots a later level start fills again.
 */
#include "world/districts.h"

#include <strings.h>

#include "base/message.h"
#include "base/text.h"
#include "world/territories.h"
#include "world/zone_grid.h"

namespace {

// The stand-in district's values before the territory table gives them.
constexpr float STAND_IN_MORALE = 500.0f;
constexpr float STAND_IN_MORALE_MAX = 1000.0f;
constexpr float STAND_IN_CONTROL_MAX = 100.0f;
constexpr uint32_t DEFAULT_DISTRICT = 1;
// The territory's districts take handles from here on, in the table's order.
constexpr uint32_t TERRITORY_DISTRICT_HANDLES = 0x100;

struct district_stand_in {
  uint32_t handle;
  char name[64];
  district_info values;
  bool allow_ambient_cough;
  bool liberated;
};

district_stand_in g_districts[DISTRICTS_MAX];
int g_count = 0;
uint32_t g_default = DISTRICT_NONE;
uint32_t g_cells[ZONE_GRID_CELLS][ZONE_GRID_CELLS];
bool g_cells_set = false;

// Adding does not look for duplicates, so of two entries with the same handle the earlier one is
// found.
district_stand_in* find(uint32_t handle) {
  for (int i = 0; i < g_count; ++i)
    if (g_districts[i].handle == handle) return &g_districts[i];
  return nullptr;
}

void clear_cells() {
  for (auto& column : g_cells)
    for (uint32_t& cell : column) cell = DISTRICT_NONE;
  g_cells_set = true;
}

}  // namespace

bool district_stand_in_add(uint32_t handle, const char* name, bool is_default) {
  if (handle == DISTRICT_NONE || g_count >= DISTRICTS_MAX) {
    msg_set("District %08x refused", handle);
    return false;
  }
  district_stand_in& r = g_districts[g_count++];
  r.handle = handle;
  str_ncopy(r.name, name ? name : "", sizeof r.name);
  r.values = district_info{};
  // The record's name points into its own slot, not at the caller's string. The slots do not move,
  // so the pointer holds until the slot is filled again.
  r.values.name = r.name;
  r.values.morale = STAND_IN_MORALE;
  r.values.morale_max = STAND_IN_MORALE_MAX;
  r.values.control = 0.0f;
  r.values.control_max = STAND_IN_CONTROL_MAX;
  r.allow_ambient_cough = false;
  r.liberated = false;
  if (is_default) g_default = handle;
  return true;
}

bool district_stand_in_add_territory(const char* territory) {
  const territory_info* t = territory ? territory_from_name(territory) : nullptr;
  if (!t) {
    msg_set("The territory \"%s\" is not in the territory table", territory ? territory : "");
    return false;
  }
  const district_info* d = t->districts;
  for (uint32_t n = 0; d; ++n) {
    // The first district gets 0x100 and the second 0x101, well apart from the default district's
    // 1.
    const uint32_t handle = TERRITORY_DISTRICT_HANDLES + n;
    if (!district_stand_in_add(handle, d->name, false)) return false;
    district_stand_in& r = g_districts[g_count - 1];
    // The values are the table's; the texts and the ring stay the table's own (a package's go with it).
    r.values = *d;
    // The copy above brought in the table's name pointer, so it is set back to the slot's own
    // text.
    r.values.name = r.name;
    r.values.liberated_radio = r.values.thumbnail = nullptr;
    for (const char*& image : r.values.load_images) image = nullptr;
    r.values.load_image_count = 0;
    r.values.next = r.values.previous = nullptr;
    r.allow_ambient_cough = (d->flags & DISTRICT_ALLOW_AMBIENT_COUGH) != 0;
    r.liberated = false;
    for (int i = 0; i < d->grid_item_count; ++i) {
      const uint32_t zone = d->grid_items[i];
      // Bits 12 to 15 of a grid item give the column and bits 8 to 11 the row: 0x3500 sets column
      // 3, row 5. A cell listed by two districts goes to the later one.
      district_stand_in_set_cell(static_cast<int>(zone >> 12 & 15), static_cast<int>(zone >> 8 & 15), handle);
    }
    // The districts form a ring, so the walk ends when next is the first one again.
    d = d->next != t->districts ? d->next : nullptr;
  }
  return true;
}

bool districts_level_start(const char* territory) {
  district_stand_in_clear();
  // The default district takes index 0 and the territory's follow from index 1. The full-morale
  // statistic uses these indices as bit numbers, so changing the order changes what its bits mean.
  return district_stand_in_add(DEFAULT_DISTRICT, "default", true) && district_stand_in_add_territory(territory);
}

void district_stand_in_set_cell(int column, int row, uint32_t handle) {
  // The static grid starts as zeros, but an empty cell is DISTRICT_NONE, all ones. Without this
  // fill, untouched cells would answer handle 0 instead of the default district.
  if (!g_cells_set) clear_cells();
  if (column >= 0 && column < ZONE_GRID_CELLS && row >= 0 && row < ZONE_GRID_CELLS) g_cells[column][row] = handle;
}

void district_stand_in_clear() {
  // Old slots keep their contents, but every lookup stops at g_count and an add rewrites all the
  // fields of its slot.
  g_count = 0;
  g_default = DISTRICT_NONE;
  clear_cells();
}

int district_count() { return g_count; }
uint32_t district_at(int index) { return index >= 0 && index < g_count ? g_districts[index].handle : DISTRICT_NONE; }
district_info* district_record(uint32_t handle) {
  district_stand_in* r = find(handle);
  return r ? &r->values : nullptr;
}

bool district_is_district(uint32_t handle) { return find(handle) != nullptr; }

const char* district_name(uint32_t handle) {
  const district_stand_in* r = find(handle);
  return r ? r->name : nullptr;
}

uint32_t district_from_name(const char* name) {
  for (int i = 0; name && name[0] && i < g_count; ++i)
    if (strcasecmp(g_districts[i].name, name) == 0) return g_districts[i].handle;
  return DISTRICT_NONE;
}

uint32_t district_default_handle() { return g_default; }

uint32_t district_handle_at(const vector3& position) {
  int column, row;
  // The order of the tests matters: column and row have no value until position_to_zone_cell
  // succeeds, so the cell may be read only after it.
  if (g_cells_set && position_to_zone_cell(position, &column, &row) && g_cells[column][row] != DISTRICT_NONE)
    return g_cells[column][row];
  return g_default;
}

void district_stand_in_set_ambient_cough(uint32_t handle, bool allow) {
  if (district_stand_in* r = find(handle)) r->allow_ambient_cough = allow;
}

bool district_allows_ambient_cough(uint32_t handle) {
  const district_stand_in* r = find(handle);
  return r && r->allow_ambient_cough;
}

void district_stand_in_set_liberated(uint32_t handle, bool liberated) {
  if (district_stand_in* r = find(handle)) r->liberated = liberated;
}

bool district_is_liberated(uint32_t handle) {
  const district_stand_in* r = find(handle);
  return r && r->liberated;
}

bool district_liberated_at(const vector3& position) { return district_is_liberated(district_handle_at(position)); }

uint8_t district_flags_of(uint32_t handle) {
  const district_stand_in* r = find(handle);
  return r ? r->values.flags : 0;
}

bool raider_region_contains(const vector3&) { return false; }
