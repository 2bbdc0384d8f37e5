/*
 * Runs the wind as one shared state that a call per frame eases toward its targets. Level start
 * sets the speed to the middle of the zone's limits and clears the period timer; the following
 * updates open a period, ramp the target over its first half, hold it over the second and clear
 * the timer again. Player and zone come through replaceable sources. One table reader serves both
 * the live table and the table check, which reads into scratch storage.
 */
#include "effects/weather.h"

#include <algorithm>
#include <cmath>

#include "app/table_check.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "effects/ambient_weather.h"
#include "effects/wind_debug.h"
#include "world/object.h"
#include "world/world.h"
#include "world/zone_weather.h"

namespace {

constexpr const char* TABLE_FILE = "weather.xtbl";
constexpr const char* TABLE_KIND = "weather table";
constexpr float DEGREES_TO_RADIANS = 0.017453f;

wind_state g_wind;
wind_table g_table;

bool world_player_position(vector3* out) {
  const object* player = object_from_handle(local_player_handle());
  if (!player) return false;
  *out = player->position;
  return true;
}

constexpr wind_sources WORLD_SOURCES{world_player_position, zone_wind_limits};
wind_sources g_sources = WORLD_SOURCES;

// A field that cannot be read is noted against its entry and reading goes on, so one bad row
// reports all its failures and still takes a place in the table.
void range_read(wind_range* range, const xml_node* entry, table_problems& problems) {
  *range = wind_range{};
  const auto need = [&](bool ok) {
    if (!ok) problems.note(entry);
  };
  need(xtbl_read_float(&range->min_speed, entry, "Min_Speed"));
  need(xtbl_read_float(&range->max_speed, entry, "Max_Speed"));
  need(xtbl_read_int(&range->min_time_in_range, entry, "Min_Time_In_Range"));
  need(xtbl_read_int(&range->max_time_in_range, entry, "Max_Time_In_Range"));
  need(xtbl_read_float(&range->skip_up_percentage, entry, "Skip_Up_Percentage"));
  need(xtbl_read_float(&range->skip_down_percentage, entry, "Skip_Down_Percentage"));
  need(xtbl_read_float(&range->direction_percentage, entry, "Direction_Percentage"));
  need(xtbl_read_float(&range->drop_to_zero_percentage, entry, "Drop_To_Zero_Percentage"));
}

// An exchange sort by "Min_Speed": equal speeds keep their file order.
void ranges_sort(wind_table& t) {
  // Each pass carries the smallest remaining speed down to place i. Only a strictly smaller speed
  // swaps, which is what keeps equal ones in file order.
  for (int i = 0; i < t.range_count; ++i)
    for (int j = t.range_count - 1; j > i; --j)
      if (t.ranges[j].min_speed < t.ranges[j - 1].min_speed) std::swap(t.ranges[j], t.ranges[j - 1]);
}

void wind_read(wind_table& t, const xml_node* wind, table_problems& problems) {
  if (!xtbl_read_int(&t.min_ramp_time, wind, "Min_Ramp_Time")) problems.note(wind);
  if (!xtbl_read_int(&t.max_ramp_time, wind, "Max_Ramp_Time")) problems.note(wind);
  const xml_node* list = xtbl_find(wind, "Wind_Ranges");
  if (!list) return;
  int index = 0;
  for (const xml_node* e = xml_find_child(list, "Range_Entry"); e; e = xml_find_next(list, e, "Range_Entry"), ++index) {
    if (t.range_count >= WIND_RANGES_MAX) {
      msg_set("the wind holds %d ranges; range %d and the rest are dropped", WIND_RANGES_MAX, index);
      problems.note(e);
      break;
    }
    range_read(&t.ranges[t.range_count++], e, problems);
  }
  ranges_sort(t);
}

// Replaces the whole of `t` first, so nothing of an earlier table survives a reload. With
// `apply_dust` false the live dust settings stay untouched. The result is the problem report's
// answer.
bool table_read(wind_table& t, const xml_node* table, const char* label, bool apply_dust) {
  table_problems problems{TABLE_KIND, label};
  t = wind_table{};
  const xml_node* weather = xtbl_find(table, "Weather");
  if (!weather) weather = table;
  if (const xml_node* wind = xtbl_find(weather, "Wind")) wind_read(t, wind, problems);
  if (const xml_node* dust = xtbl_find(weather, "Dust")) {
    if (apply_dust) {
      dust_settings_load(dust, &problems);
    } else {
      // The check does not load the effect table the dust rows name.
      dust_settings scratch;
      dust_settings_read(&scratch, dust, nullptr);
    }
  }
  return problems.report();
}

bool check(const xml_node* table, const char* label) {
  wind_table scratch;
  return table_read(scratch, table, label, false);
}

// A new 20-second period: its target lies within 40 mph of the current speed and inside the
// zone's limits as far as that room allows.
void period_start() {
  timestamp_set(g_wind.wind_period_timer, WIND_PERIOD_MS);
  // Without a zone with weather settings the period holds the present speed (the period's
  // values of an earlier zone, or none at all, would pull the wind toward them).
  g_wind.wind_period_base = g_wind.wind_period_target = g_wind.wind_speed;
  vector3 at;
  float low = 0.0f;
  float high = 0.0f;
  if (!g_sources.player_position(&at) || !g_sources.zone_limits(at, &low, &high)) return;
  // The clamps below rely on low being the smaller limit, so limits given in reverse are
  // exchanged.
  if (low > high) std::swap(low, high);
  g_wind.wind_zone_min = low;
  g_wind.wind_zone_max = high;
  g_wind.wind_period_base = g_wind.wind_speed;
  // At speed 60 in a zone of 75 to 85, up is 25 and down is 0, so the target falls between 60 and
  // 85. In a zone of 0 to 200 both are cut to 40, giving 20 to 100. Clamping each side at zero
  // keeps a speed outside the limits from being sent farther away.
  const float up = std::clamp(high - g_wind.wind_speed, 0.0f, WIND_PERIOD_ROOM);
  const float down = std::clamp(low - g_wind.wind_speed, -WIND_PERIOD_ROOM, 0.0f);
  g_wind.wind_period_target = g_wind.wind_period_base + random_float_range(down, up);
}

// Eases `value` toward `target`. The factor is held at 1: a long frame at a high rate (30 a second
// with frames up to 0.1 s) would otherwise overshoot and swing ever wider.
float approach(float value, float target, float frame_seconds) {
  // At rate 30 a frame of 1/60 s covers half the remaining distance; any frame of 1/30 s or longer
  // lands on the target.
  const float factor = std::min(frame_seconds * g_wind.wind_rate, 1.0f);
  return value + (target - value) * factor;
}

}  // namespace

HOOK_TABLE_DEFINE(wind_sources, g_sources, WORLD_SOURCES);

// A null entry falls back to the world's own source, because the update calls both pointers
// without testing them.
void wind_sources_set(const wind_sources& sources) {
  g_sources = sources;
  if (!g_sources.player_position) g_sources.player_position = WORLD_SOURCES.player_position;
  if (!g_sources.zone_limits) g_sources.zone_limits = WORLD_SOURCES.zone_limits;
}

void wind_sources_reset() { g_sources = WORLD_SOURCES; }

wind_state& wind_record() { return g_wind; }
const wind_table& wind_ranges() { return g_table; }

void wind_reset() {
  g_wind = wind_state{};
  g_table = wind_table{};
}

bool weather_table_load() {
  xml_node* table = nullptr;
  if (!xtbl_open_optional(TABLE_FILE, &table)) return false;
  if (!table) {
    // A missing table is accepted: the wind runs without ranges and the dust stays off.
    g_table = wind_table{};
    return true;
  }
  // The reader's result is dropped on purpose: damaged rows are reported, yet the load still
  // counts as successful.
  table_read(g_table, table, TABLE_FILE, true);
  xtbl_close(table);
  return true;
}

bool weather_table_read(const xml_node* table, const char* label) { return table_read(g_table, table, label, true); }

// A negative direction or rate means "leave as it is", which lets the period ramp change the speed
// alone.
void wind_set_target(float speed, float direction, float rate) {
  g_wind.wind_target_speed = speed;
  if (direction >= 0.0f) g_wind.wind_target_direction = std::min(direction, 360.0f);
  if (rate >= 0.0f) g_wind.wind_rate = rate;
}

bool wind_player_position(vector3* out) {
  return g_sources.player_position != nullptr && g_sources.player_position(out);
}

// Sets speed and target together, so the level opens in a steady wind instead of easing in from
// the previous one.
void wind_level_start() {
  wind_debug_register();
  g_wind.wind_active = 1;
  float low = WIND_ZONE_MIN_DEFAULT;
  float high = WIND_ZONE_MAX_DEFAULT;
  vector3 at;
  // The defaults are put back on failure because a source may have written to the limits before
  // answering false.
  if (!g_sources.player_position(&at) || !g_sources.zone_limits(at, &low, &high)) {
    low = WIND_ZONE_MIN_DEFAULT;
    high = WIND_ZONE_MAX_DEFAULT;
  }
  const float middle = (low + high) * 0.5f;
  wind_set_target(middle, 90.0f, -1.0f);
  g_wind.wind_speed = middle;
  g_wind.wind_period_timer = timestamp{};
}

// Without a player the wind stays frozen as it is, even when inactive. An inactive wind is zeroed
// and loses its period, so reactivating it starts a fresh one.
void wind_update(float frame_seconds) {
  vector3 at;
  if (!g_sources.player_position(&at)) return;
  if (!g_wind.wind_active) {
    g_wind.wind_speed = g_wind.wind_target_speed = 0.0f;
    g_wind.wind_direction = g_wind.wind_target_direction = 0.0f;
    g_wind.wind_period_timer = timestamp{};
    return;
  }
  // A rate of zero or less jumps to the targets and skips the period logic, so the speed then
  // follows only what wind_set_target is given.
  if (g_wind.wind_rate <= 0.0f) {
    g_wind.wind_speed = g_wind.wind_target_speed;
    g_wind.wind_direction = g_wind.wind_target_direction;
    return;
  }
  // Opening a period leaves the target speed alone in this frame; the ramp starts moving it on the
  // next update.
  if (!timestamp_valid(g_wind.wind_period_timer)) {
    period_start();
  } else {
    const int32_t left = timestamp_time_left(g_wind.wind_period_timer);
    // The time left runs from 20000 down, so this branch covers the first 10 seconds and f goes
    // from 0 to 1. With base 60, target 85 and 15000 ms left, f is 0.5 and the target speed 72.5.
    // Afterwards the last target set stands until the timer elapses.
    if (left > WIND_RAMP_MS) {
      const float f = static_cast<float>(WIND_PERIOD_MS - left) / static_cast<float>(WIND_RAMP_MS);
      wind_set_target(std::fabs(g_wind.wind_period_base + f * (g_wind.wind_period_target - g_wind.wind_period_base)),
                      -1.0f, -1.0f);
    } else if (timestamp_elapsed(g_wind.wind_period_timer)) {
      // The cleared timer makes the next update open a new period from whatever speed the wind has
      // by then.
      g_wind.wind_period_timer = timestamp{};
    }
  }
  g_wind.wind_speed = approach(g_wind.wind_speed, g_wind.wind_target_speed, frame_seconds);
  g_wind.wind_direction = approach(g_wind.wind_direction, g_wind.wind_target_direction, frame_seconds);
}

float weather_wind_speed() { return g_wind.wind_speed; }

void weather_wind(float* direction_radians, float* speed_mph) {
  if (direction_radians) *direction_radians = g_wind.wind_direction * DEGREES_TO_RADIANS;
  if (speed_mph) *speed_mph = g_wind.wind_speed;
}

float weather_wind_direction() { return g_wind.wind_direction * DEGREES_TO_RADIANS; }

// Setting both values stops the easing from pulling the speed back, but a period still in its ramp
// sets its own target again on the next update.
void weather_set_wind_speed(float speed) { g_wind.wind_speed = g_wind.wind_target_speed = speed; }

bool weather_check_register() { return table_check_register(TABLE_FILE, check); }
