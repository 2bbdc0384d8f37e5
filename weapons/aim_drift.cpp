/*
 * Parses aim drift profiles into a fixed array of rows and finds them by name. A load opens the
 * table file, decides between a fresh, package or reload read, and passes each record through one
 * reader per group. The program's single table is shared by loading, lookup and clearing, and its
 * capacity doubles as the mark that a base load has happened. The base load must come before
 * packages, since it alone makes room for rows.
 */
#include "weapons/aim_drift.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "world/table_fields.h"

namespace {

// Counts all records, even those later skipped for a bad name or value, so the room made can
// exceed the profiles kept.
int count_records(const xml_node* parsed) {
  int count = 0;
  for (const xml_node* r = xml_find_child(parsed, "Profile"); r; r = xml_find_next(parsed, r, "Profile")) ++count;
  return count;
}

bool read_int(int32_t* out, const xml_node* group, const char* name, table_problems& problems) {
  return table_required_int(out, group, name, problems);
}
bool read_float(float* out, const xml_node* group, const char* name, table_problems& problems) {
  return table_required_float(out, group, name, problems);
}

bool read_acquire(aim_drift_profile& p, const xml_node* group, table_problems& problems) {
  const char* penalty = xtbl_get_required_text(group, "Penalty");
  bool ok = read_int(&p.acquire_time, group, "Time", problems);
  if (!penalty || !xtbl_parse_float(penalty, &p.acquire_penalty)) {
    // A value that is present but unreadable is noted at its own element; a missing one can only
    // be noted at the group.
    problems.note(penalty ? xtbl_find(group, "Penalty") : group);
    return false;
  }
  return ok;
}

bool read_direction_change(aim_drift_profile& p, const xml_node* group, table_problems& problems) {
  bool ok = read_int(&p.direction_change_min_time, group, "MinTime", problems);
  // The read stands before "&& ok" so that it runs even after an earlier failure. One pass thus
  // notes every bad value; the other group readers keep the same order.
  return read_int(&p.direction_change_max_time, group, "MaxTime", problems) && ok;
}

bool read_penalties(aim_drift_profile& p, const xml_node* group, table_problems& problems) {
  bool ok = read_float(&p.penalty_offscreen, group, "Offscreen", problems);
  ok = read_float(&p.penalty_player, group, "Player", problems) && ok;
  ok = read_float(&p.penalty_player_in_cover, group, "Player_in_cover", problems) && ok;
  ok = read_float(&p.penalty_my_speed, group, "MySpeed", problems) && ok;
  return read_float(&p.penalty_target_speed, group, "TargetSpeed", problems) && ok;
}

// "Bonuses" is optional; its percents are stored as fractions.
void read_bonuses(aim_drift_profile& p, const xml_node* group, table_problems& problems) {
  if (!group) return;
  int32_t percent;
  // The cast comes before the division, so 25 percent gives 0.25 and not an integer 0. An absent
  // value leaves the field as it was: 0 in a new row, the old bonus on a reload.
  if (table_optional_int(&percent, group, "Kneeling", problems)) p.bonus_kneeling = static_cast<float>(percent) / 100;
  if (table_optional_int(&percent, group, "ReturnFire", problems))
    p.bonus_return_fire = static_cast<float>(percent) / 100;
}

bool read_error(aim_drift_profile& p, const xml_node* group, table_problems& problems) {
  bool ok = read_float(&p.error_min_degrees, group, "MinDegrees", problems);
  ok = read_float(&p.error_max_degrees, group, "MaxDegrees", problems) && ok;
  ok = read_float(&p.error_grow_rate, group, "GrowRate", problems) && ok;
  ok = read_float(&p.error_decay_rate, group, "DecayRate", problems) && ok;
  ok = read_float(&p.error_pos_vert_scale, group, "PosVertScale", problems) && ok;
  ok = read_float(&p.error_neg_vert_scale, group, "NegVertScale", problems) && ok;
  return read_float(&p.error_max_vert_meters, group, "MaxVertMeters", problems) && ok;
}

// The values in the table's order: Acquire, DirectionChange, Penalties, Bonuses, Error. False
// when a required group or value is missing.
bool read_profile(aim_drift_profile& p, const xml_node* record, table_problems& problems) {
  // All four groups are looked up before the test below, so each missing one is noted and not just
  // the first.
  const xml_node* acquire = table_required_child(record, "Acquire", problems);
  const xml_node* direction = table_required_child(record, "DirectionChange", problems);
  const xml_node* penalties = table_required_child(record, "Penalties", problems);
  const xml_node* error = table_required_child(record, "Error", problems);
  if (!acquire || !direction || !penalties || !error) return false;
  bool ok = read_acquire(p, acquire, problems);
  ok = read_direction_change(p, direction, problems) && ok;
  ok = read_penalties(p, penalties, problems) && ok;
  read_bonuses(p, xtbl_find(record, "Bonuses"), problems);
  return read_error(p, error, problems) && ok;
}

bool make_rows(aim_drift_table& table, const xml_node* parsed, const char* label) {
  // The spare rows count against the limit: 123 records need 128 rows and fit, 124 need 129 and
  // are refused.
  const int wanted = count_records(parsed) + AIM_DRIFT_SPARE_PROFILES;
  if (wanted > AIM_DRIFT_PROFILES_MAX) {
    msg_set("The aim drift table \"%s\" needs %d profiles; it holds at most %d", label, wanted, AIM_DRIFT_PROFILES_MAX);
    return false;
  }
  for (int i = 0; i < wanted; ++i) table.rows[i] = aim_drift_profile();
  // Even a table without records gets a capacity of 5, so it counts as made from here on.
  table.capacity = wanted;
  table.count = 0;
  return true;
}

// A reload: the record's values go into the profile of its name; a failed read leaves a mix of
// old and new values, as the table reader reported.
void reload_record(aim_drift_table& table, const xml_node* record, const char* name, table_problems& problems) {
  aim_drift_profile* known = const_cast<aim_drift_profile*>(aim_drift_table_find(table, name));
  // The profile is rewritten where it stands and its name is untouched, so pointers to it stay
  // good. A name the table lacks is ignored, since a reload adds no rows.
  if (known) read_profile(*known, record, problems);
}

aim_drift_table& main_table() {
  // Allocated once and never freed, so profile pointers handed out last until the program ends.
  static auto* table = new aim_drift_table();
  return *table;
}

bool table_check(const xml_node* parsed, const char* label) {
  // The check reads into a scratch table, leaving the program's own profiles alone. The table is
  // about 17 KB, which the heap holds better than the stack.
  auto table = std::make_unique<aim_drift_table>();
  table_problems problems{"aim drift table", label};
  if (!aim_drift_read(*table, parsed, AIM_DRIFT_FRESH, problems)) return false;
  return problems.report();
}

}  // namespace

// The rows keep their old contents, but lookups stop at the count and no longer see them. Zero
// capacity lets the next base load run as a fresh one.
void aim_drift_table_clear(aim_drift_table& table) {
  table.count = 0;
  table.capacity = 0;
}

bool aim_drift_read(aim_drift_table& table, const xml_node* parsed, aim_drift_load_kind kind,
                    table_problems& problems) {
  if (kind == AIM_DRIFT_FRESH && !make_rows(table, parsed, problems.label)) return false;
  for (const xml_node* record = xml_find_child(parsed, "Profile"); record;
       record = xml_find_next(parsed, record, "Profile")) {
    char name[AIM_DRIFT_NAME_SIZE] = {};
    if (!table_name(name, sizeof name, record, "Name", problems)) continue;
    if (kind == AIM_DRIFT_RELOAD) {
      reload_record(table, record, name, problems);
      continue;
    }
    // A refused record does not end the read; later ones are still visited and noted. With no base
    // load the capacity is 0, and every package record is refused.
    if (table.count >= table.capacity) {
      msg_set("The aim drift table is full (%d profiles); profile \"%s\" of \"%s\" is refused", table.capacity, name,
              problems.label);
      problems.note(record);
      continue;
    }
    aim_drift_profile& profile = table.rows[table.count];
    profile = aim_drift_profile();
    memcpy(profile.name, name, sizeof profile.name);
    // The row counts only once it is read in full. After a failure the next record resets and
    // reuses the same row, so lookups never meet a half-read new profile.
    if (read_profile(profile, record, problems)) ++table.count;
  }
  return true;
}

const aim_drift_profile* aim_drift_table_find(const aim_drift_table& table, const char* name) {
  if (!name) return nullptr;
  // The first match wins: of two rows whose names differ only in case, the later one is never
  // returned.
  for (int i = 0; i < table.count; ++i)
    if (strcasecmp(table.rows[i].name, name) == 0) return &table.rows[i];
  return nullptr;
}

bool aim_drift_load(int package, bool reload) {
  aim_drift_table& table = main_table();
  // A base load runs as a first load on an unmade table or as a reload on a made one. The other
  // two pairings return true without opening the file. Packages skip this test.
  if (package < 0 && reload != (table.capacity > 0)) return true;
  bool failed = false;
  xml_node* parsed = gameplay_table_open(AIM_DRIFT_FILE, package, false, &failed);
  if (!parsed) return !failed;
  // The package number outranks the reload flag, so a package read appends in either case.
  const aim_drift_load_kind kind = package >= 0 ? AIM_DRIFT_PACKAGE : reload ? AIM_DRIFT_RELOAD : AIM_DRIFT_FRESH;
  table_problems problems{"aim drift table", AIM_DRIFT_FILE};
  const bool ok = aim_drift_read(table, parsed, kind, problems);
  xtbl_close(parsed);
  return ok;
}

const aim_drift_profile* aim_drift_find(const char* name) { return aim_drift_table_find(main_table(), name); }

const aim_drift_table& aim_drift_main() { return main_table(); }

void aim_drift_main_clear() { aim_drift_table_clear(main_table()); }

bool aim_drift_check_register() { return table_check_register(AIM_DRIFT_FILE, table_check); }
