/*
 * Turns XML records of burst patterns into sorted rows of a fixed-size table and answers from them
 * how long a burst and the pause after it last at a given range. Reading runs from
 * firing_pattern_read through read_pattern to the point readers, which clamp the values and insert
 * them in order; the queries rely on that order without checking it. The program's patterns share
 * one table, whose base load must come before any package's, while table_check fills a table of
 * its own. The first read fixes the capacity and later reads use up what is left. A null pattern
 * gets neutral answers, such as a burst of 1.
 */
#include "weapons/firing_patterns.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "world/table_fields.h"

namespace {

// Counts nameless and faulty records too, so the room made from it is an upper bound for the
// patterns that end up stored.
int count_records(const xml_node* parsed) {
  int count = 0;
  for (const xml_node* r = xml_find_child(parsed, "Firing_Pattern"); r; r = xml_find_next(parsed, r, "Firing_Pattern"))
    ++count;
  return count;
}

// One control point; false (noted) when one of its five values is missing.
bool read_point(firing_pattern_point& p, const xml_node* node, table_problems& problems) {
  bool ok = table_required_float(&p.range_percent, node, "Range_Percent", problems);
  // The read stands before "&& ok" so that it still runs after an earlier failure; one pass then
  // notes all the missing values of the point, not just the first.
  ok = table_required_float(&p.min_burst_size, node, "Min_Burst_Size", problems) && ok;
  ok = table_required_float(&p.max_burst_size, node, "Max_Burst_Size", problems) && ok;
  ok = table_required_float(&p.min_burst_interval, node, "Min_Burst_Interval", problems) && ok;
  ok = table_required_float(&p.max_burst_interval, node, "Max_Burst_Interval", problems) && ok;
  if (!ok) return false;
  p.range_percent = std::max(p.range_percent, 0.0f);
  p.min_burst_size = std::max(p.min_burst_size, 1.0f);
  // Needs the minimum clamped first, as it serves as the floor here: a minimum of 4 with a maximum
  // of 2 becomes 4 and 4, so the bounds of a draw never cross.
  p.max_burst_size = std::max(p.max_burst_size, p.min_burst_size);
  p.min_burst_interval = std::max(p.min_burst_interval, 0.0f);
  p.max_burst_interval = std::max(p.max_burst_interval, p.min_burst_interval);
  return true;
}

// Inserts behind every point of a range not above the new one (equal ranges keep file order).
void insert_point(firing_pattern& pattern, const firing_pattern_point& point) {
  // Shifts larger ranges up by one from the end until the new point fits: 0.5 put into 0.2, 0.8
  // moves 0.8 to the third place. The caller must have checked that a place is free.
  int at = pattern.control_point_count;
  while (at > 0 && pattern.control_points[at - 1].range_percent > point.range_percent) {
    pattern.control_points[at] = pattern.control_points[at - 1];
    --at;
  }
  pattern.control_points[at] = point;
  ++pattern.control_point_count;
}

// Up to eight points, sorted as they are read; later children are ignored.
bool read_points(firing_pattern& pattern, const xml_node* group, table_problems& problems) {
  // The limit counts stored points, not children, so a point with a missing value takes no place
  // and a ninth child can still be read after a bad one.
  for (const xml_node* node = xml_find_child(group, "Control_Point");
       node && pattern.control_point_count < FIRING_PATTERN_POINTS_MAX;
       node = xml_find_next(group, node, "Control_Point")) {
    firing_pattern_point point;
    if (read_point(point, node, problems)) insert_point(pattern, point);
  }
  // One point is enough, since interpolate then gives its values at any range. With none the
  // pattern is refused, because interpolate reads the first point unasked.
  if (pattern.control_point_count > 0) return true;
  msg_set("Firing pattern \"%s\" has no valid control point", pattern.name);
  problems.note(group);
  return false;
}

// Up to three minimums sorted by descending ammunition percent (equal percents keep file order).
void read_ammo_minimums(firing_pattern& pattern, const xml_node* group, table_problems& problems) {
  // A group without a valid entry is accepted: the count stays 0 and
  // firing_pattern_min_range_for_ammo answers 0 for the pattern.
  for (const xml_node* node = xml_find_child(group, "Control_Point");
       node && pattern.ammo_minimum_count < FIRING_PATTERN_AMMO_MINIMUMS_MAX;
       node = xml_find_next(group, node, "Control_Point")) {
    firing_pattern_ammo_minimum entry;
    bool ok = table_required_float(&entry.ammo_percent, node, "Ammo_Percent", problems);
    // The second read comes before the test of ok, so both missing values of an entry are noted
    // before it is skipped.
    if (!table_required_float(&entry.min_effective_range, node, "Min_Effective_Range", problems) || !ok) continue;
    entry.ammo_percent = std::clamp(entry.ammo_percent, 0.0f, 1.0f);
    entry.min_effective_range = std::clamp(entry.min_effective_range, 0.0f, 1.0f);
    int at = pattern.ammo_minimum_count++;
    while (at > 0 && pattern.ammo_minimums[at - 1].ammo_percent < entry.ammo_percent) {
      pattern.ammo_minimums[at] = pattern.ammo_minimums[at - 1];
      --at;
    }
    pattern.ammo_minimums[at] = entry;
  }
}

// A missing group leaves the multiplier at 1 and the adjustment at 0, the defaults of the row. The
// clamps also apply when just one of the two values is given.
void read_modifier(firing_pattern_modifier& modifier, const xml_node* record, const char* name,
                   table_problems& problems) {
  const xml_node* group = xtbl_find(record, name);
  if (!group) return;
  table_optional_float(&modifier.multiplier, group, "Multiplier", problems);
  table_optional_float(&modifier.adjustment, group, "Adjustment", problems);
  modifier.multiplier = std::clamp(modifier.multiplier, 0.1f, 5.0f);
  modifier.adjustment = std::clamp(modifier.adjustment, -2.0f, 2.0f);
}

// Points, then ammunition minimums, then the modifiers; false when the pattern does not count.
bool read_pattern(firing_pattern& pattern, const xml_node* record, table_problems& problems) {
  const xml_node* points = table_required_child(record, "Control_Points", problems);
  if (!points || !read_points(pattern, points, problems)) return false;
  const xml_node* minimums = table_required_child(record, "Ammo_Minimums", problems);
  if (!minimums) return false;
  read_ammo_minimums(pattern, minimums, problems);
  read_modifier(pattern.alert_modifier, record, "Alert_Modifier", problems);
  read_modifier(pattern.flyer_modifier, record, "Flyer_Modifier", problems);
  read_modifier(pattern.heavy_vehicle_modifier, record, "Heavy_Vehicle_Modifier", problems);
  read_modifier(pattern.normal_vehicle_modifier, record, "Normal_Vehicle_Modifier", problems);
  read_modifier(pattern.covering_fire_modifier, record, "Covering_Fire_Modifier", problems);
  return true;
}

// Sizes the table for its first file plus the spare rows: 20 records make room for 25 patterns,
// and 123 records are the most that fit under the limit of 128. On failure the capacity stays 0,
// so the table still counts as not loaded.
bool make_rows(firing_pattern_table& table, const xml_node* parsed, const char* label) {
  const int wanted = count_records(parsed) + FIRING_PATTERN_SPARE;
  if (wanted > FIRING_PATTERNS_MAX) {
    msg_set("The firing pattern table \"%s\" needs %d patterns; it holds at most %d", label, wanted,
            FIRING_PATTERNS_MAX);
    return false;
  }
  for (int i = 0; i < wanted; ++i) table.rows[i] = firing_pattern();
  table.capacity = wanted;
  table.count = 0;
  return true;
}

// The pair of values (`low`, `high`) interpolated at range percent x between the points around it.
void interpolate(const firing_pattern& pattern, float x, float firing_pattern_point::*low,
                 float firing_pattern_point::*high, float* out_low, float* out_high) {
  const firing_pattern_point* points = pattern.control_points;
  const int count = pattern.control_point_count;
  // At or before the first point its values hold unchanged; there is no extrapolation towards
  // range 0.
  if (x <= points[0].range_percent) {
    *out_low = points[0].*low;
    *out_high = points[0].*high;
    return;
  }
  for (int i = 1; i < count; ++i) {
    // Stops at the first point not below x, so the one before it is below and x lies between them.
    // With points at 0.5 and 1.0, x = 0.75 gives t = 0.5, halfway between their values. Two points
    // of equal range make a step: x on them takes the earlier one, anything above starts from the
    // later.
    if (points[i].range_percent < x) continue;
    const float span = points[i].range_percent - points[i - 1].range_percent;
    const float t = span > 0.0f ? std::clamp((x - points[i - 1].range_percent) / span, 0.0f, 1.0f) : 0.0f;
    *out_low = points[i - 1].*low + (points[i].*low - points[i - 1].*low) * t;
    *out_high = points[i - 1].*high + (points[i].*high - points[i - 1].*high) * t;
    return;
  }
  *out_low = points[count - 1].*low;
  *out_high = points[count - 1].*high;
}

// Rounded to the nearest integer within the int32 range (huge table values cannot overflow).
int32_t round_to_int(double value) {
  // Written as a negated comparison so that a NaN also lands here; it is not below zero and
  // becomes 0, while values too far below zero become -2000000000.
  if (!(value > -2.0e9)) return value < 0.0 ? -2000000000 : 0;
  return static_cast<int32_t>(std::llround(std::min(value, 2.0e9)));
}

// Guards interpolate, which needs at least one point.
bool usable(const firing_pattern* pattern) { return pattern && pattern->control_point_count > 0; }

// The difficulty's burst factor applies in single player outside activities (1.0 in a
// multiplayer match and the party mode, where difficulty_value answers 1.0).
float burst_factor() { return game_activity_running() ? 1.0f : difficulty_value(DIFFICULTY_ENEMY_BURST_SIZE); }

// Built on first use and never freed, so pointers to its rows stay valid as addresses; a clear
// followed by a load puts other patterns behind them. The clear at creation attaches the string
// pool, which must happen before a name is added.
firing_pattern_table& main_table() {
  static auto* table = [] {
    auto* t = new firing_pattern_table();
    firing_pattern_table_clear(*t);
    return t;
  }();
  return *table;
}

// Reads into a temporary table, so checking a file leaves the program's patterns alone. It lies on
// the heap because the table holds all its rows and texts inline.
bool table_check(const xml_node* parsed, const char* label) {
  auto table = std::make_unique<firing_pattern_table>();
  firing_pattern_table_clear(*table);
  table_problems problems{"firing pattern table", label};
  if (!firing_pattern_read(*table, parsed, problems)) return false;
  return problems.report();
}

}  // namespace

// Leaves the old rows in place but out of reach of the searches, and attaches the text pool
// afresh. Capacity 0 makes the next read size the table again. Patterns found earlier, and their
// names, must not be used after it.
void firing_pattern_table_clear(firing_pattern_table& table) {
  table.count = 0;
  table.capacity = 0;
  table.strings.attach(table.text, sizeof table.text, "firing pattern texts");
}

// True means that the table had room made, not that all records were good: refused ones are told
// through problems and the loop goes on with the next.
bool firing_pattern_read(firing_pattern_table& table, const xml_node* parsed, table_problems& problems) {
  if (table.capacity == 0 && !make_rows(table, parsed, problems.label)) return false;
  for (const xml_node* record = xml_find_child(parsed, "Firing_Pattern"); record;
       record = xml_find_next(parsed, record, "Firing_Pattern")) {
    const char* name = table_text(record, "Name");
    if (!name) continue;
    if (table.count >= table.capacity) {
      msg_set("The firing pattern table is full (%d patterns); pattern \"%.64s\" of \"%s\" is refused", table.capacity,
              name, problems.label);
      problems.note(record);
      continue;
    }
    firing_pattern& pattern = table.rows[table.count];
    // Resets the slot because a record refused halfway leaves its points there without raising the
    // count, and the next record reuses the same slot.
    pattern = firing_pattern();
    if (!(pattern.name = table.strings.add(name))) {
      msg_set("No room for the firing pattern name \"%.40s\"", name);
      problems.note(record);
      continue;
    }
    if (read_pattern(pattern, record, problems)) ++table.count;
  }
  return true;
}

// The first match wins, so a package's pattern that repeats an existing name is stored but not
// found by that name.
const firing_pattern* firing_pattern_table_find(const firing_pattern_table& table, const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < table.count; ++i)
    if (strcasecmp(table.rows[i].name, name) == 0) return &table.rows[i];
  return nullptr;
}

bool firing_patterns_load(int package) {
  firing_pattern_table& table = main_table();
  // Tests for room made by whichever load came first; after a package's load a base load would
  // return here without reading its file.
  if (package < 0 && table.capacity > 0) return true;
  bool failed = false;
  xml_node* parsed = gameplay_table_open(FIRING_PATTERNS_FILE, package, false, &failed);
  // No parsed table has two causes, and the flag tells them apart: an absent file counts as
  // success, a damaged one does not.
  if (!parsed) return !failed;
  table_problems problems{"firing pattern table", FIRING_PATTERNS_FILE};
  const bool ok = firing_pattern_read(table, parsed, problems);
  xtbl_close(parsed);
  return ok;
}

// Goes by capacity, so a table whose records were all refused still counts as loaded.
bool firing_patterns_loaded() { return main_table().capacity > 0; }

const firing_pattern* firing_pattern_find(const char* name) { return firing_pattern_table_find(main_table(), name); }

const firing_pattern_table& firing_patterns_main() { return main_table(); }

void firing_patterns_main_clear() { firing_pattern_table_clear(main_table()); }

void firing_pattern_burst_bounds(const firing_pattern* pattern, float range_percent, float* low, float* high) {
  float lo = 1.0f, hi = 1.0f;
  if (usable(pattern)) {
    interpolate(*pattern, range_percent, &firing_pattern_point::min_burst_size, &firing_pattern_point::max_burst_size,
                &lo, &hi);
    const float factor = burst_factor();
    // Applied after the factor, since a small factor could push a bound below one shot: 1.5 times
    // 0.5 is 0.75 and becomes 1.
    lo = std::max(lo * factor, 1.0f);
    hi = std::max(hi * factor, 1.0f);
  }
  if (low) *low = lo;
  if (high) *high = hi;
}

int32_t firing_pattern_burst_size(const firing_pattern* pattern, float range_percent) {
  if (!usable(pattern)) return 1;
  float low, high;
  firing_pattern_burst_bounds(pattern, range_percent, &low, &high);
  // The draw is a real number rounded to the nearest count: between 2 and 4, anything under 2.5
  // gives 2 and from 2.5 to under 3.5 gives 3.
  const int32_t size = round_to_int(random_float_range(low, high));
  return std::max(size, 1);
}

// Works on the table's values alone, without the difficulty's factor that
// firing_pattern_burst_size takes in; a maximum of 4.2 gives 5 at any difficulty.
int32_t firing_pattern_max_burst_size(const firing_pattern* pattern, float range_percent) {
  if (!usable(pattern)) return 1;
  float low, high;
  interpolate(*pattern, range_percent, &firing_pattern_point::min_burst_size, &firing_pattern_point::max_burst_size,
              &low, &high);
  return round_to_int(std::ceil(static_cast<double>(high)));
}

void firing_pattern_interval_bounds(const firing_pattern* pattern, float range_percent, float* low, float* high) {
  float lo = 0.0f, hi = 0.0f;
  if (usable(pattern))
    interpolate(*pattern, range_percent, &firing_pattern_point::min_burst_interval,
                &firing_pattern_point::max_burst_interval, &lo, &hi);
  if (low) *low = lo;
  if (high) *high = hi;
}

int32_t firing_pattern_burst_interval(const firing_pattern* pattern, float range_percent) {
  if (!usable(pattern)) return 0;
  float low, high;
  firing_pattern_interval_bounds(pattern, range_percent, &low, &high);
  // Widened to double before the scaling to milliseconds, and limited by round_to_int: a draw of
  // 0.75 s gives 750.
  return round_to_int(static_cast<double>(random_float_range(low, high)) * 1000.0);
}

// Looks at one point, the last, which the sorted order makes the one of greatest range; pauses of
// nearer points play no part.
int32_t firing_pattern_longest_interval(const firing_pattern* pattern) {
  if (!usable(pattern)) return 0;
  return round_to_int(
      static_cast<double>(pattern->control_points[pattern->control_point_count - 1].max_burst_interval) * 1000.0);
}

// Entries run from most to least ammunition. With (0.5, 0.2) and (0.1, 0.8), a fraction of 0.5 or
// more gives 0, one just below it about 0.2, and 0.1 or less gives 0.8.
float firing_pattern_min_range_for_ammo(const firing_pattern* pattern, float ammo_fraction) {
  if (!pattern || pattern->ammo_minimum_count == 0) return 0.0f;
  const firing_pattern_ammo_minimum* entries = pattern->ammo_minimums;
  if (ammo_fraction >= entries[0].ammo_percent) return 0.0f;
  for (int i = 1; i < pattern->ammo_minimum_count; ++i) {
    if (entries[i].ammo_percent > ammo_fraction) continue;
    // Negative because the percents descend, as is the difference above the line of t, so t still
    // runs from 0 to 1: a fraction of 0.3 gives -0.2 / -0.4 = 0.5 and a floor of 0.5 in that
    // example.
    const float span = entries[i].ammo_percent - entries[i - 1].ammo_percent;
    const float t = span != 0.0f ? std::clamp((ammo_fraction - entries[i - 1].ammo_percent) / span, 0.0f, 1.0f) : 0.0f;
    return entries[i - 1].min_effective_range +
           (entries[i].min_effective_range - entries[i - 1].min_effective_range) * t;
  }
  return entries[pattern->ammo_minimum_count - 1].min_effective_range;
}

bool firing_patterns_check_register() { return table_check_register(FIRING_PATTERNS_FILE, table_check); }
