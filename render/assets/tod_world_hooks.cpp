/*
 * Holds the one table of function pointers through which the time of day asks about districts and
 * the zone grid. It starts as a copy of the defaults, an install overlays the slots it is given
 * and a reset copies the defaults back, so a slot can be called without a null check.
 */
#include "render/assets/tod_world_hooks.h"

#include "base/hook_table.h"

namespace {

// The initialisers go by position: tod_no_district_count and tod_no_zone_grid_cells share a
// signature, so swapping them would still compile.
constexpr tod_world_hooks DEFAULTS = {
    tod_no_district_count,  tod_no_district_at,      tod_no_district_is_district,
    tod_no_district_name,   tod_no_district_default, tod_no_district_at_position,
    tod_no_zone_grid_cells, tod_no_zone_cell_at,     tod_no_zone_cell_box,
};

tod_world_hooks g_hooks = DEFAULTS;

template <typename F>
void install(F& slot, F given) {
  if (given) slot = given;
}

// Every slot is listed in tod_world_hooks_install: a new one must be added there.
static_assert(sizeof(tod_world_hooks) == 9 * sizeof(void (*)()), "the install lists every slot");

}  // namespace

HOOK_TABLE_DEFINE(tod_world_hooks, g_hooks, DEFAULTS);

int tod_no_district_count() { return 0; }
uint32_t tod_no_district_at(int) { return TOD_DISTRICT_NONE; }
bool tod_no_district_is_district(uint32_t) { return false; }
const char* tod_no_district_name(uint32_t) { return nullptr; }
uint32_t tod_no_district_default() { return TOD_DISTRICT_NONE; }
uint32_t tod_no_district_at_position(const vector3&) { return TOD_DISTRICT_NONE; }
int tod_no_zone_grid_cells() { return 1; }
// The cell is written even though the answer is false, so both indices are valid for the one-cell
// grid; neither pointer may be null.
bool tod_no_zone_cell_at(const vector3&, int* column, int* row) {
  *column = 0;
  *row = 0;
  return false;
}
void tod_no_zone_cell_box(int, int, bbox* out) { *out = bbox{}; }

const tod_world_hooks& tod_world_hooks_get() { return g_hooks; }

void tod_world_hooks_install(const tod_world_hooks* hooks) {
  if (!hooks) return;
  install(g_hooks.district_count, hooks->district_count);
  install(g_hooks.district_at, hooks->district_at);
  install(g_hooks.district_is_district, hooks->district_is_district);
  install(g_hooks.district_name, hooks->district_name);
  install(g_hooks.district_default, hooks->district_default);
  install(g_hooks.district_at_position, hooks->district_at_position);
  install(g_hooks.zone_grid_cells, hooks->zone_grid_cells);
  install(g_hooks.zone_cell_at, hooks->zone_cell_at);
  install(g_hooks.zone_cell_box, hooks->zone_cell_box);
}

void tod_world_hooks_reset() { g_hooks = DEFAULTS; }
