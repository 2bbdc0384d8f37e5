/*
 * Keeps a fixed table of statistics rows and updates, formats, resets, saves and loads their
 * values. A row's type picks the integer or the float field as its value, its rule decides how a
 * new amount combines with the old one, and its kind decides which reset clears it. Calls to
 * stat_update pass through apply, which checks the tracking flags and the rule before store clamps
 * and writes; stat_set_value goes to store directly and skips the rule. A damage total and a kill
 * count live beside the table.
 */
#include "app/statistics.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Any one of the first three flags stops updates to the table; reads, resets, saves and loads
// ignore them.
bool stats_cheat_used = false;
bool stats_tracking_off = false;
bool stats_blocked = false;
bool statistics_recording_flag = false;

namespace {

struct named_row {
  int row;
  const char* name;
  int type;
  int rule;
  int kind;
};

// Rows whose names or behaviour the callers give. The multiplayer rows are known only by name;
// they take the block from 400 on.
// missing: the full statistics row table; the remaining rows carry no name and count as lifetime
// 32-bit counters.
constexpr named_row NAMED_ROWS[] = {
    {STAT_VEHICLE_DESTRUCTION, "", STAT_TYPE_FLOAT, STAT_RULE_ADD, STAT_KIND_GAME},
    {STAT_DESTROYED_BUILDINGS, "", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_GAME},
    {STAT_BOMB_TAGS, "", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_GAME},
    {STAT_DISTRICTS_FULL_MORALE, "", STAT_TYPE_INT32, STAT_RULE_SET, STAT_KIND_GAME},
    {STAT_DISTRICTS_FULL_MORALE_COUNT, "", STAT_TYPE_INT32, STAT_RULE_SET, STAT_KIND_GAME},
    {89, "", STAT_TYPE_TIME, STAT_RULE_ADD, STAT_KIND_GAME},
    {90, "", STAT_TYPE_TIME, STAT_RULE_ADD, STAT_KIND_GAME},
    {91, "", STAT_TYPE_TIME, STAT_RULE_ADD, STAT_KIND_GAME},
    {92, "", STAT_TYPE_TIME, STAT_RULE_ADD, STAT_KIND_GAME},
    {93, "", STAT_TYPE_TIME, STAT_RULE_ADD, STAT_KIND_GAME},
    {94, "", STAT_TYPE_TIME, STAT_RULE_ADD, STAT_KIND_GAME},
    {95, "", STAT_TYPE_TIME, STAT_RULE_ADD, STAT_KIND_GAME},
    {96, "", STAT_TYPE_DISTANCE, STAT_RULE_ADD, STAT_KIND_GAME},
    {97, "", STAT_TYPE_DISTANCE, STAT_RULE_ADD, STAT_KIND_GAME},
    {STAT_LEAST_FAVOURITE_WEAPON, "", STAT_TYPE_INT8, STAT_RULE_SET, STAT_KIND_GAME},
    {STAT_FAVOURITE_WEAPON, "", STAT_TYPE_INT8, STAT_RULE_SET, STAT_KIND_GAME},
    {STAT_FUEL_CELLS, "", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_GAME},
    {61, "VIZ killed with sledge", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {99, "kills with weapon sledgehammer", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {100, "kills with weapon remote charges", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {101, "kills with weapon proximity mines", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {102, "kills with weapon thermobaric rockets", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {103, "kills with weapon rocket launcher", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {104, "kills with weapon grinder", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {105, "kills with weapon arc welder", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {106, "kills with weapon pistol", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {107, "kills with weapon m16", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_GAME},
    {108, "kills with weapon enforcer", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {109, "kills with weapon autoblaster", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {110, "kills with weapon gauss rifle", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {111, "kills with weapon sniper rifle", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {112, "kills with weapon rail driver", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {113, "kills with weapon singularity bomb", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {114, "kills with weapon nano rifle", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {115, "kills with weapon shotgun", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {116, "kills with weapon gutter", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {636, "kills with weapon spiker", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {400, "mp - total xp", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {401, "mp - xp level", STAT_TYPE_INT8, STAT_RULE_SET, STAT_KIND_LIFETIME},
    {402, "mp - the high and mighty", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {403, "mp - spectating - total", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {404, "mp - spectating - ranked or social", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {405, "mp - games - total overall", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {406, "mp - games - wins overal", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {407, "mp - games - ties overall", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {408, "mp - games - losses overall", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {409, "mp - games by network type - total ranked or social", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {410, "mp - games by network type - wins ranked or social", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {411, "mp - match win streak", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {412, "mp - match win streak highest", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {413, "mp - total damage ranked", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {414, "mp - total repair ranked", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {415, "mp - highest damage ranked", STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME},
    {416, "mp - drovan member", STAT_TYPE_INT8, STAT_RULE_SET, STAT_KIND_LIFETIME},
    {417, "game completed - profile", STAT_TYPE_INT8, STAT_RULE_SET, STAT_KIND_LIFETIME},
};

// Game kinds and modes of the per-kind and per-mode multiplayer rows, from 420 on.
constexpr const char* MP_GROUPS[] = {
    "syslink games",    "private games", "social games",     "ranked games", "deathmatch",  "team deathmatch",
    "capture the flag", "siege",         "king of the hill", "bagman",       "team bagman", "demolition",
};
constexpr const char* MP_OUTCOMES[] = {"total", "wins", "ties", "losses"};
// The 12 groups of 4 outcomes fill rows 420 to 467, group by group. Wins in social games (group 2,
// outcome 1) land in row 420 + 2 * 4 + 1 = 429.
constexpr int MP_GROUP_FIRST = 420;
// The longest name, "mp - games - losses capture the flag", takes 36 characters and the
// terminator.
constexpr size_t MP_NAME_SIZE = 48;

// The rows point at the names stored here, so the table must stay where build filled it; the rows
// of a copy would still point into the first one.
struct statistics_table {
  profile_statistic_record rows[STAT_ROW_COUNT];
  char mp_names[sizeof MP_GROUPS / sizeof *MP_GROUPS][4][MP_NAME_SIZE];
};

void set_row(profile_statistic_record& r, const char* name, int type, int rule, int kind) {
  r.name = name;
  r.type = type;
  r.rule = rule;
  r.kind = kind;
}

void build(statistics_table& t) {
  for (int i = 0; i < STAT_DEMOLITION_COUNT; ++i)
    set_row(t.rows[STAT_DEMOLITION_TIME_FIRST + i], "", STAT_TYPE_INT32, STAT_RULE_LOWEST, STAT_KIND_GAME);
  for (int i = 0; i < STAT_DELIVERY_COUNT; ++i)
    set_row(t.rows[STAT_DELIVERY_TIME_FIRST + i], "", STAT_TYPE_INT32, STAT_RULE_LOWEST, STAT_KIND_GAME);
  // Follows the two loops above, so an entry for one of their rows would replace what the loop
  // set.
  for (const named_row& n : NAMED_ROWS) set_row(t.rows[n.row], n.name, n.type, n.rule, n.kind);
  int row = MP_GROUP_FIRST;
  for (size_t g = 0; g < sizeof MP_GROUPS / sizeof *MP_GROUPS; ++g) {
    for (int o = 0; o < 4; ++o) {
      snprintf(t.mp_names[g][o], MP_NAME_SIZE, "mp - games - %s %s", MP_OUTCOMES[o], MP_GROUPS[g]);
      set_row(t.rows[row++], t.mp_names[g][o], STAT_TYPE_INT32, STAT_RULE_ADD, STAT_KIND_LIFETIME);
    }
  }
}

// Built on the first call, so no start-up step has to run before a statistic is touched.
statistics_table& table() {
  static statistics_table t;
  static bool built = false;
  if (!built) {
    build(t);
    built = true;
  }
  return t;
}

bool is_float_type(int type) {
  return type == STAT_TYPE_FLOAT || type == STAT_TYPE_TIME || type == STAT_TYPE_DISTANCE || type == STAT_TYPE_FLOAT_6 ||
         type == STAT_TYPE_FLOAT_8;
}

bool is_int_type(int type) {
  return type == STAT_TYPE_INT8 || type == STAT_TYPE_INT16 || type == STAT_TYPE_INT32 || type == STAT_TYPE_INT32_9 ||
         type == STAT_TYPE_INT32_10;
}

// Takes 64 bits so that a sum past the 32-bit range arrives whole and saturates instead of
// wrapping: 127 + 3 on an INT8 row stays at 127.
int32_t clamp_to_width(int type, int64_t v) {
  int64_t lo = INT32_MIN, hi = INT32_MAX;
  if (type == STAT_TYPE_INT8) lo = INT8_MIN, hi = INT8_MAX;
  if (type == STAT_TYPE_INT16) lo = INT16_MIN, hi = INT16_MAX;
  return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

// Converts a float for an integer row, dropping the fraction and staying in range.
int64_t float_to_int(float v) {
  if (std::isnan(v)) return 0;
  // The constant rounds to 2147483648.0f, the first float past INT32_MAX, so every float below it
  // fits the cast at the end.
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int64_t>(v);
}

// Callers pass both forms and the row's type picks the one that is kept; the other field is left
// alone. The row counts as having a value from here on, even when that value is zero.
void store(profile_statistic_record& r, int64_t int_value, float float_value) {
  if (is_int_type(r.type)) r.int_value = clamp_to_width(r.type, int_value);
  if (is_float_type(r.type)) r.float_value = float_value;
  r.has_value = true;
}

// Applies the row's rule; `int_amount` and `float_amount` are the same amount in both forms.
void apply(int row, int64_t int_amount, float float_amount) {
  profile_statistic_record* r = stat_record(row);
  if (!r || stats_tracking_disabled()) return;
  switch (r->rule) {
    case STAT_RULE_ADD:
      store(*r, static_cast<int64_t>(r->int_value) + int_amount, r->float_value + float_amount);
      break;
    case STAT_RULE_LOWEST:
      // has_value tells an empty row from a recorded zero. On an empty row 90 is stored, 80 then
      // replaces it, and 95 is ignored.
      if (!r->has_value || float_amount < stat_value_as_float(r)) store(*r, int_amount, float_amount);
      break;
    default: store(*r, int_amount, float_amount); break;
  }
}

// Finds the row from a number inside the name: with prefix "dm_", a name containing "dm_03" goes
// to first_row + 2. The first match wins, and a name without a match records nothing. Time is cut
// to whole seconds, so 61999 ms counts as 61.
void record_timed(const char* name, float milliseconds, const char* prefix, int first_row, int count) {
  if (!name) return;
  for (int i = 0; i < count; ++i) {
    char key[16];
    snprintf(key, sizeof key, "%s%02d", prefix, i + 1);
    if (strstr(name, key)) {
      int32_t seconds = static_cast<int32_t>(float_to_int(milliseconds / 1000.0f));
      apply(first_row + i, seconds, static_cast<float>(seconds));
      return;
    }
  }
}

}  // namespace

bool stats_tracking_disabled() { return stats_cheat_used || stats_tracking_off || stats_blocked; }

// The update functions here do not check statistics_recording_flag; it takes effect only where a
// caller asks this first.
bool stats_recording_allowed() { return statistics_recording_flag && !stats_tracking_disabled(); }

// The pointer leads into the static table and stays valid for the whole run. Null for a row out of
// range lets the updates and getters below accept a bad row, including the -1 of a failed name
// lookup.
profile_statistic_record* stat_record(int row) {
  if (row < 0 || row >= STAT_ROW_COUNT) return nullptr;
  return &table().rows[row];
}

int stat_row_by_name(const char* name) {
  // Unnamed rows hold an empty string, so an empty name would otherwise match the first of them.
  if (!name || !*name) return -1;
  for (int row = 0; row < STAT_ROW_COUNT; ++row) {
    if (strcasecmp(table().rows[row].name, name) == 0) return row;
  }
  return -1;
}

int stat_find(const char* name) { return stat_row_by_name(name); }

void stat_update(int row, int32_t amount) { apply(row, amount, static_cast<float>(amount)); }

// An integer row drops the fraction on each call, so adding 0.5 twice leaves it unchanged.
void stat_update(int row, float amount) { apply(row, float_to_int(amount), amount); }

void stat_increment(int row) { stat_update(row, 1); }

// missing: the rows' dependants; a stored value updates nothing else.
void stat_set_value(int row, int32_t value) {
  // Replaces the value whatever the row's rule is, but still respects the tracking flags and the
  // width of the type.
  profile_statistic_record* r = stat_record(row);
  if (r && !stats_tracking_disabled()) store(*r, value, static_cast<float>(value));
}

void stat_set_value(int row, float value) {
  profile_statistic_record* r = stat_record(row);
  if (r && !stats_tracking_disabled()) store(*r, float_to_int(value), value);
}

void stat_update_max(float value, int row) {
  profile_statistic_record* r = stat_record(row);
  if (!r || !(stat_is_integer(r) || is_float_type(r->type))) return;
  float now = stat_value_as_float(r);
  // Passes on the difference, which brings a row with the add rule up to the new value: an integer
  // row at 5 given 8.6 gets 8 - 5 = 3 and ends at 8. A NaN fails the comparison and changes
  // nothing.
  if (value > now) {
    if (stat_is_integer(r)) {
      stat_update(row, static_cast<int32_t>(float_to_int(value) - r->int_value));
    } else {
      stat_update(row, value - now);
    }
  }
}

int32_t stat_get_value(const profile_statistic_record* record) {
  if (!record) return 0;
  if (is_int_type(record->type)) return record->int_value;
  if (is_float_type(record->type)) return static_cast<int32_t>(float_to_int(record->float_value));
  return 0;
}

int32_t stat_get_value(int row) { return stat_get_value(stat_record(row)); }

float stat_value_as_float(const profile_statistic_record* record) {
  if (!record) return 0;
  if (is_int_type(record->type)) return static_cast<float>(record->int_value);
  if (is_float_type(record->type)) return record->float_value;
  return 0;
}

float stat_get_float_value(int row) { return stat_value_as_float(stat_record(row)); }

bool stat_is_integer(const profile_statistic_record* record) { return record && is_int_type(record->type); }

int stat_format_value(const profile_statistic_record* record, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  if (size > STAT_FORMAT_SIZE) size = STAT_FORMAT_SIZE;
  int n = 0;
  if (stat_is_integer(record)) {
    n = snprintf(buffer, size, "%d", static_cast<int>(record->int_value));
  } else if (record && is_float_type(record->type)) {
    n = snprintf(buffer, size, "%.2f", static_cast<double>(record->float_value));
  } else {
    buffer[0] = 0;
  }
  // snprintf returns the length the full text would need, so a cut text is reported by what fits:
  // 12345 in 4 bytes gives "123" and returns 3.
  return n < 0 ? 0 : (static_cast<size_t>(n) < size ? n : static_cast<int>(size) - 1);
}

namespace {
float g_damage_statistic = 0.0f;
}  // namespace

void damage_statistic_add(float amount) {
  // A single NaN or infinity would stay in the running sum until the next game reset, so it is
  // dropped here.
  if (!stats_tracking_disabled() && std::isfinite(amount)) g_damage_statistic += amount;
}

float damage_statistic_value() { return g_damage_statistic; }

// Clearing has_value matters for the lowest-time rows: with it still set, the zero would beat
// every later time. Names, types, rules and kinds stay.
void stats_reset(bool game, bool lifetime) {
  if (game) g_damage_statistic = 0.0f;
  for (profile_statistic_record& r : table().rows) {
    if ((r.kind == STAT_KIND_GAME && game) || (r.kind == STAT_KIND_LIFETIME && lifetime)) {
      r.int_value = 0;
      r.float_value = 0;
      r.has_value = false;
    }
  }
}

void stats_record_demolition_time(const char* name, float milliseconds) {
  record_timed(name, milliseconds, "dm_", STAT_DEMOLITION_TIME_FIRST, STAT_DEMOLITION_COUNT);
}

void stats_record_delivery_time(const char* name, float milliseconds) {
  record_timed(name, milliseconds, "td_", STAT_DELIVERY_TIME_FIRST, STAT_DELIVERY_COUNT);
}

void stats_note_vehicle_damage(const stats_vehicle_damage& d) {
  constexpr float THRESHOLD = 750.0f;
  if (!d.attacker_is_player || d.default_team != 1 || d.hp_before < THRESHOLD || d.max_hit_points <= 0) return;
  // A hit that leaves 750 or less counts all the hit points that were left. With 2000 maximum
  // points and a destruction value of 100, going from 2000 to 1500 adds 25, and from 1500 to 700
  // adds 75, which makes up the full value.
  float lost = d.hp_now > THRESHOLD ? d.hp_before - d.hp_now : d.hp_before;
  stat_update(STAT_VEHICLE_DESTRUCTION, d.destruction_value * lost / d.max_hit_points);
}

// Writes the row count, then five bytes per row: four for the value, as float or integer by the
// row's type, and one for has_value. stats_load relies on the same row order and types.
bool stats_save(byte_writer& out) {
  out.u16(STAT_ROW_COUNT);
  for (const profile_statistic_record& r : table().rows) {
    if (is_float_type(r.type)) {
      out.f32(r.float_value);
    } else {
      out.i32(r.int_value);
    }
    out.u8(r.has_value ? 1 : 0);
  }
  return out.ok;
}

bool stats_load(byte_reader& in) {
  // Both checks come before the loop, so a wrong count or a short body leaves the table as it was.
  if (in.u16() != STAT_ROW_COUNT || !in.can_read(STAT_ROW_COUNT * 5u)) {
    in.ok = false;
    return false;
  }
  for (profile_statistic_record& r : table().rows) {
    if (is_float_type(r.type)) {
      float v = in.f32();
      store(r, 0, v);
    } else {
      int32_t v = in.i32();
      store(r, v, 0);
    }
    // Must follow store, which sets the flag to true even for a row saved without a value.
    r.has_value = in.u8() != 0;
  }
  return in.ok;
}

namespace {
// Kept apart from the rows: stats_reset does not clear it and stats_save does not write it.
int g_kills_seen = 0;
}  // namespace

void stats_on_kill(int, uint32_t, uint32_t) { ++g_kills_seen; }
int stats_kills_seen() { return g_kills_seen; }
