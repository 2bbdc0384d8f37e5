/*
 * Reads and writes a district's morale and control directly in the record that district_record
 * returns, so no copy here can go stale. A handle without a record reads as 0 and refuses a write.
 * A morale write that reaches the maximum also updates the full-morale statistics. The overall
 * morale fraction is separate: it comes from the installed hook and not from the records.
 */
#include "world/district_control.h"

#include <algorithm>
#include <bit>

#include "app/statistics.h"
#include "base/hook_table.h"
#include "world/districts.h"
#include "world/object.h"
#include "world/territories.h"
#include "world/world.h"

namespace {

constexpr float MORALE_STAND_IN = 0.5f;

float half_morale() { return MORALE_STAND_IN; }

constexpr district_morale_hooks DEFAULT_MORALE_HOOKS{half_morale};
district_morale_hooks g_morale_hooks = DEFAULT_MORALE_HOOKS;
bool g_morale_disabled = false;

}  // namespace

HOOK_TABLE_DEFINE(district_morale_hooks, g_morale_hooks, DEFAULT_MORALE_HOOKS);

district_morale_hooks& district_morale_hooks_get() { return g_morale_hooks; }
void district_morale_hooks_reset() { g_morale_hooks = DEFAULT_MORALE_HOOKS; }

float district_viz_control_ratio(uint32_t district) {
  const district_info* d = district_record(district);
  // Control 25 of 100 gives 0.25; testing the maximum first keeps a zero out of the division.
  return d && d->control_max > 0.0f ? d->control / d->control_max : 0.0f;
}

float morale_get_fraction() { return g_morale_hooks.morale_get_fraction(); }

float district_morale_max(uint32_t district) {
  const district_info* d = district_record(district);
  return d ? d->morale_max : 0.0f;
}

float district_morale(uint32_t district) {
  const district_info* d = district_record(district);
  return d ? d->morale : 0.0f;
}

float district_control_max(uint32_t district) {
  const district_info* d = district_record(district);
  return d ? d->control_max : 0.0f;
}

float district_control(uint32_t district) {
  const district_info* d = district_record(district);
  return d ? d->control : 0.0f;
}

namespace {

// A district that reached its full morale: its bit (by its index in the district list) joins the
// statistic of districts at full morale, and their number is stored beside it.
void note_full_morale(uint32_t district) {
  if (stats_tracking_disabled()) return;
  for (int i = 0; i < district_count(); ++i) {
    if (district_at(i) != district) continue;
    // The district at index 3 adds the bit 8, and adding it again changes nothing. The count is
    // taken from the merged bits, so bits 0 and 3 store 2. DISTRICTS_MAX is 32, which keeps the
    // shift inside the 32-bit value.
    const uint32_t bits = static_cast<uint32_t>(stat_get_value(STAT_DISTRICTS_FULL_MORALE)) | (1u << i);
    stat_set_value(STAT_DISTRICTS_FULL_MORALE, static_cast<int32_t>(bits));
    stat_set_value(STAT_DISTRICTS_FULL_MORALE_COUNT, static_cast<int32_t>(std::popcount(bits)));
    return;
  }
}

}  // namespace

bool district_set_morale(uint32_t district, float value) {
  district_info* d = district_record(district);
  if (!d) return false;
  // A frozen morale still answers true, because false is kept for a handle that names no district.
  if (g_morale_disabled) return true;
  // A negative maximum is raised to 0, since std::clamp needs a lower bound that is not above the
  // upper one. With a maximum of 1000 a value of 1200 is stored as 1000 and counts as full; with a
  // maximum of 0 the district is never counted.
  const float max = std::max(d->morale_max, 0.0f);
  d->morale = std::clamp(value, 0.0f, max);
  if (max > 0.0f && d->morale >= max) note_full_morale(district);
  return true;
}

bool district_set_viz_control(uint32_t district, float value) {
  district_info* d = district_record(district);
  if (!d) return false;
  d->control = std::clamp(value, 0.0f, std::max(d->control_max, 0.0f));
  return true;
}

void district_morale_disable(bool on) { g_morale_disabled = on; }
bool district_morale_disabled() { return g_morale_disabled; }

uint32_t player_district() {
  const object* local = object_from_handle(local_player_handle());
  if (!local || district_count() == 0) return DISTRICT_NONE;
  return district_handle_at(local->position);
}
