/*
 * Reads three xml tables into fixed arrays: the activity data, the districts' spawn lists and the
 * delivery records. Each read goes through with_problems, which collects the rejected elements and
 * reports them together while the good ones are kept. A base table empties its array first; a
 * package adds to it after a mark, and unloading goes back to that mark. Names live in string
 * pools that are reset or released along with the records. The activity data has to be read before
 * the deliveries, which look their base records up in it.
 */
#include "activities/activity_records.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "activities/activity_manager.h"
#include "activities/activity_types.h"
#include "activities/audio_services.h"
#include "ai/campaign/alert_level.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/hash_table.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "script/script_groups.h"
#include "world/districts.h"
#include "world/level_objects/population.h"

namespace {

constexpr int DATA_NAME_MAX = 63;  // the name index keeps 63 characters

// ---- problems ----

// The problems of the read in progress; each rejected record or entry is noted once.
table_problems* g_problems = nullptr;
// Starts from 0 at each read and stays after it, so activity_records_problems gives the count of
// the last read.
int g_problem_count = 0;
// The table check reads without the world's other tables: names of groups, personas and districts
// are then taken as they are written.
bool g_checking = false;

// Names the record at `node` with the reason set by the caller; false for the caller to return.
bool refuse(const xml_node* node) {
  ++g_problem_count;
  if (g_problems) g_problems->note(node);
  return false;
}

template <typename F>
int with_problems(const char* label, F read) {
  // The collector lives on this stack frame, so the pointer to it must be cleared before the
  // return, and one read cannot be nested in another.
  table_problems problems("activity table", label);
  g_problems = &problems;
  g_problem_count = 0;
  const int kept = read();
  g_problems = nullptr;
  if (problems.count > 0) problems.report();
  return kept;
}

// Opens the base table or a package's variant; null when there is nothing to read (*ok false when
// the base table could not be opened).
xml_node* open_table(const char* file, int package, bool* ok) {
  // A negative package means the base table. A package that has no variant of the table is not a
  // failure: with no table and no message text, ok is still true, while a message left in the
  // scratch text makes it false.
  xml_node* table = package < 0 ? xtbl_open(file) : xtbl_open_dlc(package, file);
  *ok = table || (package >= 0 && !*thread_scratch_text());
  return table;
}

// A field's text, or false with the record named for the missing field.
bool required_text(const char** out, const xml_node* e, const char* field, const char* what, const char* name) {
  *out = xtbl_get_text(e, field);
  if (*out) return true;
  msg_set("%s \"%s\" is rejected: field \"%s\" is missing.", what, name, field);
  return refuse(e);
}

bool bad_field(const xml_node* e, const char* field, const char* text, const char* what, const char* name) {
  msg_set("%s \"%s\" is rejected: field \"%s\" holds \"%s\".", what, name, field, text);
  return refuse(e);
}

// A missing field is null and counts as not at the start.
bool at_start(const char* text) { return text && strcasecmp(text, "At Start") == 0; }

// ---- the activity data ----

constexpr char ACTIVITY_ELEMENT[] = "base_activity";

// Slots 0 to g_data_count - 1 are filled without gaps, and g_data_index maps each name to its
// slot; a change to one must be made in the other too.
activity_data g_data[ACTIVITY_DATA_MAX];
int g_data_count = 0;
int g_data_mark = -1;  // the count before the first package's records, -1 when none
str_data_hash_table_cached<int32_t, ACTIVITY_DATA_MAX, DATA_NAME_MAX + 1> g_data_index;
char g_data_block[1280];
string_pool g_data_strings;
bool g_data_strings_ready = false;

string_pool& data_strings() {
  if (!g_data_strings_ready) {
    g_data_strings.attach(g_data_block, sizeof g_data_block, "Activity Data Names");
    g_data_strings_ready = true;
  }
  return g_data_strings;
}

bool required_bool(bool* out, const xml_node* e, const char* field, const char* name) {
  const char* text = nullptr;
  if (!required_text(&text, e, field, ACTIVITY_ELEMENT, name)) return false;
  return xtbl_parse_bool(text, out) || bad_field(e, field, text, ACTIVITY_ELEMENT, name);
}

void read_script_groups(const xml_node* e, activity_data* r) {
  const xml_node* groups = xtbl_find(e, "script_groups");
  for (const xml_node* g = groups ? xml_find_child(groups, "script_group_name") : nullptr;
       g && r->script_group_count < ACTIVITY_DATA_SCRIPT_GROUPS; g = xml_find_next(groups, g, "script_group_name")) {
    // A group name that is empty or unknown is left out without a problem, and the record is kept;
    // names past the limit are not read.
    const int id = g->text ? script_group_find(g->text) : -1;
    if (id >= 0) r->script_groups[r->script_group_count++] = id;
  }
}

// "min_alert_cap" / "max_alert_cap": an alert level by name; an unknown one is a bad field.
bool read_cap(int32_t* out, const xml_node* e, const char* field, const char* name) {
  const char* text = xtbl_get_text(e, field);
  if (!text) return true;
  const int level = alert_level_from_name(text);
  if (level < 0) return bad_field(e, field, text, ACTIVITY_ELEMENT, name);
  *out = level;
  return true;
}

const spawn_vehicle_group* vehicle_group(const char* text) {
  // The lookup's result is stored as it is: no message is set for a vehicle group that is not
  // found, whereas an unknown human group rejects the record.
  return text && !g_checking ? spawn_vehicle_group_find(text) : nullptr;
}

bool read_vehicles(const xml_node* e, activity_data* r, const char* name) {
  const xml_node* info = xtbl_find(e, "reservation_info");
  // The block is optional, but once it is there both its group and its time are required. The
  // human and voice blocks follow the same rule.
  if (!info) return true;
  const char* group = nullptr;
  const char* when = nullptr;
  if (!required_text(&group, info, "vehicle_group", ACTIVITY_ELEMENT, name) ||
      !required_text(&when, info, "reserve_at_start", ACTIVITY_ELEMENT, name))
    return false;
  r->vehicle_group = vehicle_group(group);
  r->optional_vehicle_group = vehicle_group(xtbl_get_text(info, "optional_vehicle_group"));
  if (at_start(when)) r->flags |= ACTIVITY_DATA_VEHICLES_AT_START;
  return true;
}

bool read_humans(const xml_node* e, activity_data* r, const char* name) {
  const xml_node* info = xtbl_find(e, "human_reservation_info");
  if (!info) return true;
  const char* group = nullptr;
  const char* when = nullptr;
  if (!required_text(&group, info, "human_group", ACTIVITY_ELEMENT, name)) return false;
  // This local serves to test that the group exists; the record keeps the group's name, not the
  // group.
  character_spawn_group found;
  if (!g_checking && !character_spawn_group_find(group, &found))
    return bad_field(info, "human_group", group, ACTIVITY_ELEMENT, name);
  if (!required_text(&when, info, "human_reserve_time", ACTIVITY_ELEMENT, name)) return false;
  r->human_group = data_strings().intern(group);
  if (at_start(when)) r->flags |= ACTIVITY_DATA_HUMANS_AT_START;
  return true;
}

bool read_voice(const xml_node* e, activity_data* r, const char* name) {
  const xml_node* info = xtbl_find(e, "voice_info");
  if (!info) return true;
  const char* persona = nullptr;
  const char* when = nullptr;
  if (!required_text(&persona, info, "voice_type", ACTIVITY_ELEMENT, name)) return false;
  if (!g_checking && !activities_audio_services_get().voice_persona_known(persona))
    return bad_field(info, "voice_type", persona, ACTIVITY_ELEMENT, name);
  if (!required_text(&when, info, "reserve_at_start", ACTIVITY_ELEMENT, name)) return false;
  r->voice_persona = data_strings().intern(persona);
  if (at_start(when)) r->flags |= ACTIVITY_DATA_VOICE_AT_START;
  return true;
}

bool read_music(const xml_node* e, activity_data* r, const char* name) {
  const xml_node* info = xtbl_find(e, "music_info");
  if (!info) return true;
  const char* intensity = nullptr;
  if (!required_text(&intensity, info, "music_intensity", ACTIVITY_ELEMENT, name)) return false;
  // The letter case does not matter, and a text other than the two gives -1 and not a rejection.
  r->music_intensity = strcasecmp(intensity, "Light") == 0   ? ACTIVITY_MUSIC_LIGHT
                       : strcasecmp(intensity, "Heavy") == 0 ? ACTIVITY_MUSIC_HEAVY
                                                             : -1;
  if (const char* score = xtbl_get_text(info, "special_score")) r->special_score = data_strings().intern(score);
  return true;
}

// The record's own fields, then its optional blocks; false when a required field is missing or bad.
bool parse_data(const xml_node* e, activity_data* r, const char* name) {
  bool disabled = false;
  bool korrid = false;
  const char* limit = nullptr;
  const char* restoration = nullptr;
  if (!required_bool(&disabled, e, "disabled", name)) return false;
  if (!required_text(&limit, e, "control_limit", ACTIVITY_ELEMENT, name)) return false;
  if (!xtbl_parse_float(limit, &r->control_limit)) return bad_field(e, "control_limit", limit, ACTIVITY_ELEMENT, name);
  if (!required_bool(&korrid, e, "korrid_reinforcement", name)) return false;
  if (!required_text(&restoration, e, "restoration_time", ACTIVITY_ELEMENT, name)) return false;
  if (disabled) r->flags |= ACTIVITY_DATA_DISABLED;
  if (korrid) r->flags |= ACTIVITY_DATA_KORRID_REINFORCEMENT;
  if (at_start(restoration)) r->flags |= ACTIVITY_DATA_RESTORE_AT_START;
  if (at_start(xtbl_get_text(e, "layer_load_time"))) r->flags |= ACTIVITY_DATA_LAYER_AT_START;
  // The exact text "True": a lower-case "true" sets nothing.
  if (const char* ratchet = xtbl_get_text(e, "ratchet_alert_level"); ratchet && strncmp(ratchet, "True", 5) == 0)
    r->flags |= ACTIVITY_DATA_RATCHET_ALERT;
  if (!read_cap(&r->min_alert_cap, e, "min_alert_cap", name) || !read_cap(&r->max_alert_cap, e, "max_alert_cap", name))
    return false;
  // Caps the wrong way round do not reject the record: a minimum of 3 with a maximum of 1 becomes
  // the full range 0 to 3.
  if (r->max_alert_cap < r->min_alert_cap) {
    r->min_alert_cap = 0;
    r->max_alert_cap = 3;
  }
  read_script_groups(e, r);
  // missing: the managed layers of the records' containers; no layer is registered.
  return read_vehicles(e, r, name) && read_humans(e, r, name) && read_voice(e, r, name) && read_music(e, r, name);
}

// One "base_activity" element into the next slot; false (the slot stays free) when rejected.
bool read_data(const xml_node* e) {
  const char* name = nullptr;
  if (!required_text(&name, e, "Name", ACTIVITY_ELEMENT, "?")) return false;
  // 63 characters fit the index key with its closing zero. A longer name is refused rather than
  // cut, since two long names could otherwise end up as the same key.
  if (strlen(name) > DATA_NAME_MAX) {
    msg_set("%s \"%s\" is rejected: its name is longer than %d characters.", ACTIVITY_ELEMENT, name, DATA_NAME_MAX);
    return refuse(e);
  }
  // The first record of a name wins, so a package cannot replace a base record.
  if (g_data_index.find(name)) {
    msg_set("%s \"%s\" is rejected: the name is taken.", ACTIVITY_ELEMENT, name);
    return refuse(e);
  }
  if (g_data_count >= ACTIVITY_DATA_MAX) {
    msg_set("%s \"%s\" is rejected: the table holds %d records.", ACTIVITY_ELEMENT, name, ACTIVITY_DATA_MAX);
    return refuse(e);
  }
  // The record is built apart from the table, so a rejection halfway leaves the slot and the count
  // untouched.
  activity_data r;
  if (!parse_data(e, &r, name)) return false;
  // The name has to be the pool's own, because the xml table that holds the text is closed after
  // the read.
  r.name = data_strings().intern(name);
  if (!r.name) {
    msg_set("%s \"%s\" is rejected: the name pool is full.", ACTIVITY_ELEMENT, name);
    return refuse(e);
  }
  // The index gets the count before it goes up, which is the slot the record is put in.
  g_data_index.insert(r.name, g_data_count);
  g_data[g_data_count++] = r;
  return true;
}

// Removes the record at an index: the last one moves into its slot.
void data_remove(int index) {
  // The name is erased while the slot still holds it. With 5 records, removing index 1 moves
  // record 4 into slot 1, points its name at 1 and leaves 4 records. Pointers and indices taken
  // earlier to a moved record no longer fit it.
  g_data_index.erase(g_data[index].name);
  const int last = g_data_count - 1;
  if (index != last) {
    g_data[index] = g_data[last];
    if (int32_t* moved = g_data_index.find(g_data[index].name)) *moved = index;
  }
  g_data[last] = activity_data{};
  g_data_count = last;
}

// ---- the district lists ----

district_activity_list g_lists[DISTRICT_ACTIVITY_LISTS];

constexpr char SPAWN_ELEMENT[] = "activity_spawn_info";

// One "activity_info" into the list; false when it is skipped.
bool read_entry(const xml_node* info, district_activity_list* list, const char* district) {
  const char* type_name = nullptr;
  const char* level = nullptr;
  if (!required_text(&type_name, info, "activity_name", SPAWN_ELEMENT, district) ||
      !required_text(&level, info, "control_level", SPAWN_ELEMENT, district))
    return false;
  district_activity_entry entry;
  entry.type = activity_type_from_name(type_name);
  if (entry.type < 0 || entry.type >= ACTIVITY_TYPE_COUNT)
    return bad_field(info, "activity_name", type_name, SPAWN_ELEMENT, district);
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
  // well.
  if (!xtbl_parse_float(level, &entry.threshold) || !(entry.threshold >= 0.0f && entry.threshold <= 1.0f))
    return bad_field(info, "control_level", level, SPAWN_ELEMENT, district);
  list->entries[list->count++] = entry;
  return true;
}

void read_list(const xml_node* e, district_activity_list* list) {
  const char* name = nullptr;
  if (!required_text(&name, e, "Name", SPAWN_ELEMENT, "?")) return;
  // A check takes 0 for each district, since the names cannot be looked up without the world's
  // tables.
  const uint32_t district = g_checking ? 0 : district_from_name(name);
  if (district == DISTRICT_NONE) {
    bad_field(e, "Name", name, SPAWN_ELEMENT, name);
    return;
  }
  // Read into a local list: a rejected one leaves the table's slot with DISTRICT_NONE, by which
  // the caller sees that the slot is still free.
  district_activity_list read;
  const xml_node* entries = xtbl_find(e, "activity_list");
  for (const xml_node* info = entries ? xml_find_child(entries, "activity_info") : nullptr; info;
       info = xml_find_next(entries, info, "activity_info")) {
    // The first surplus entry is noted as one problem and ends the list; the entries read so far
    // are kept.
    if (read.count >= DISTRICT_ACTIVITY_ENTRIES) {
      msg_set("%s \"%s\": entries past the first %d are ignored.", SPAWN_ELEMENT, name, DISTRICT_ACTIVITY_ENTRIES);
      refuse(info);
      break;
    }
    read_entry(info, &read, name);
  }
  if (read.count == 0) {
    msg_set("%s \"%s\" is rejected: it has no valid \"activity_info\".", SPAWN_ELEMENT, name);
    refuse(e);
    return;
  }
  read.district = district;
  *list = read;
}

// ---- the delivery records ----

constexpr char DELIVERY_ELEMENT[] = "Timed_Delivery";

// Records stay in their slot and are never moved, so g_delivery_used marks the filled slots and
// free ones may lie between them.
delivery_record g_deliveries[DELIVERY_RECORDS_MAX];
bool g_delivery_used[DELIVERY_RECORDS_MAX] = {};
int g_delivery_package[DELIVERY_RECORDS_MAX] = {};  // the slots a package added
int g_delivery_package_count = 0;
// Guards the delivery arrays, their counts and the string pool below. It is not recursive, so a
// function that holds it must not call another that takes it.
std::mutex g_delivery_lock;
char g_delivery_block[512];
string_pool g_delivery_strings;
bool g_delivery_strings_ready = false;

string_pool& delivery_strings() {
  if (!g_delivery_strings_ready) {
    g_delivery_strings.attach(g_delivery_block, sizeof g_delivery_block, "Delivery String Pool");
    g_delivery_strings_ready = true;
  }
  return g_delivery_strings;
}

// An optional number: true when absent (the default stays) or read; a bad one is named.
bool optional_float(float* out, const xml_node* e, const char* field, const char* name) {
  const char* text = xtbl_get_text(e, field);
  if (!text) return true;
  // Parsed into a local first, so a bad number leaves the caller's default as it was, and an
  // infinity or NaN is refused.
  float value = 0.0f;
  if (!xtbl_parse_float(text, &value) || !std::isfinite(value))
    return bad_field(e, field, text, DELIVERY_ELEMENT, name);
  *out = value;
  return true;
}

bool optional_int(int32_t* out, const xml_node* e, const char* field, const char* name) {
  const char* text = xtbl_get_text(e, field);
  if (!text) return true;
  return xtbl_parse_int(text, out) || bad_field(e, field, text, DELIVERY_ELEMENT, name);
}

// Seconds (a fraction allowed) as milliseconds, limited to 0..24 days.
bool seconds_ms(int32_t* out, const xml_node* e, const char* field, const char* name) {
  // An absent field gives 0 ms here. 1.5 gives 1500 and -3 gives 0; the limit of 2000000 s makes
  // 2000000000 ms, which still fits the 32-bit result.
  float seconds = 0.0f;
  if (!optional_float(&seconds, e, field, name)) return false;
  *out = static_cast<int32_t>(std::lround(std::fmin(std::fmax(seconds, 0.0f), 2000000.0f) * 1000.0f));
  return true;
}

// The suffixes of a delivery's three voice lines.
constexpr const char* VOICE_SUFFIXES[DELIVERY_VOICE_LINES] = {"start", "start_res", "win_res"};

// The record's three voice lines, of one drawn number from 1 to 8.
void choose_voice_lines(delivery_record* r) {
  // One draw serves the three lines, so that they share a number: 3 gives act_td_03A_start,
  // act_td_03A_start_res and act_td_03A_win_res. The draw comes from the activities' own
  // generator, once for each record parsed this far.
  const int32_t number = activity_random_int(1, 8);
  for (int i = 0; i < DELIVERY_VOICE_LINES; ++i) {
    char line[32];
    snprintf(line, sizeof line, "act_td_%02dA_%s", number, VOICE_SUFFIXES[i]);
    r->voice_lines[i] = activities_audio_services_get().voice_line_find(line);
  }
}

bool parse_delivery(const xml_node* e, delivery_record* r, const char* name) {
  if (const char* subtitle = xtbl_get_text(e, "Subtitle")) r->subtitle = delivery_strings().intern(subtitle);
  if (const xml_node* o = xtbl_find(e, "Vehicle_Overrides")) {
    if (!optional_float(&r->vehicle_speed, o, "Vehicle_Speed", name) ||
        !optional_int(&r->vehicle_hit_points, o, "Vehicle_Hit_Points", name) ||
        !optional_float(&r->vehicle_health, o, "Vehicle_Health", name))
      return false;
  }
  int32_t par_seconds = 0;
  if (!optional_float(&r->end_radius, e, "End_Radius", name) ||
      !seconds_ms(&r->time_to_complete_ms, e, "Time_To_Complete", name) ||
      !seconds_ms(&r->time_to_fail_ms, e, "Time_To_Fail", name) || !optional_int(&par_seconds, e, "Par_Time", name))
    return false;
  // 90 s give 90000 ms, and 0 or less gives 0. From 2147483 s on the result is held at 2147483000,
  // so that the product cannot overflow 32 bits.
  r->par_time_ms =
      par_seconds > 0 ? (par_seconds < INT32_MAX / 1000 ? par_seconds * 1000 : INT32_MAX / 1000 * 1000) : 0;
  const int level = alert_level_from_name(xtbl_get_text(e, "Alert_Level"));
  // An unknown level becomes 0 here and does not reject the delivery, unlike the alert caps of the
  // activity data.
  r->alert_level = level > 0 ? level : 0;
  standard_rewards_read(e, &r->rewards);
  // The field is optional, but a name that is given must be found in the activity data, so that
  // table has to be read first. Both the pointer and the index are kept. A check skips the lookup.
  if (const char* base = xtbl_get_text(e, "base_activity_data"); base && !g_checking) {
    r->activity = activity_data_find(base);
    if (!r->activity) return bad_field(e, "base_activity_data", base, DELIVERY_ELEMENT, name);
    r->record.activity = activity_data_index(base);
  }
  choose_voice_lines(r);
  return true;
}

int delivery_slot_of(const char* name) {
  // The caller holds g_delivery_lock. The checksum rules out mismatches cheaply, and the text
  // comparison settles it, as two names can share a checksum.
  const uint32_t checksum = name_crc(name);
  for (int i = 0; i < DELIVERY_RECORDS_MAX; ++i)
    if (g_delivery_used[i] && g_deliveries[i].name_checksum == checksum &&
        strcasecmp(g_deliveries[i].record.name, name) == 0)
      return i;
  return -1;
}

bool read_delivery(const xml_node* e, int package) {
  const char* name = nullptr;
  if (!required_text(&name, e, "Name", DELIVERY_ELEMENT, "?")) return false;
  if (delivery_slot_of(name) >= 0) {
    msg_set("%s \"%s\" is rejected: the name is taken.", DELIVERY_ELEMENT, name);
    return refuse(e);
  }
  // The search starts at 0, so a slot freed by an unloaded package can be filled again.
  int slot = 0;
  while (slot < DELIVERY_RECORDS_MAX && g_delivery_used[slot]) ++slot;
  if (slot == DELIVERY_RECORDS_MAX) {
    msg_set("%s \"%s\" is rejected: the pool holds %d records.", DELIVERY_ELEMENT, name, DELIVERY_RECORDS_MAX);
    return refuse(e);
  }
  delivery_record r;
  if (!parse_delivery(e, &r, name)) return false;
  r.record.name = delivery_strings().intern(name);
  if (!r.record.name) {
    msg_set("%s \"%s\" is rejected: the string pool is full.", DELIVERY_ELEMENT, name);
    return refuse(e);
  }
  r.name_checksum = name_crc(name);
  g_deliveries[slot] = r;
  g_delivery_used[slot] = true;
  // Noted so that unloading can free the packages' slots wherever they lie in the array.
  if (package >= 0) g_delivery_package[g_delivery_package_count++] = slot;
  return true;
}

}  // namespace

// ---- the activity data ----

int activity_tables_read_from(const xml_node* table, int package, const char* label) {
  // The first package sets the mark and later ones leave it: with 10 base records, packages of 3
  // and 2 bring the count to 15, and unloading goes back to 10 at once.
  if (package < 0) {
    activity_tables_clear_records();
  } else if (g_data_mark < 0) {
    g_data_mark = g_data_count;
    data_strings().get_mark();
  }
  return with_problems(label ? label : ACTIVITY_DATA_FILE, [&] {
    int kept = 0;
    for (const xml_node* e = xml_find_child(table, ACTIVITY_ELEMENT); e; e = xml_find_next(table, e, ACTIVITY_ELEMENT))
      kept += read_data(e);
    return kept;
  });
}

bool activity_tables_read(int package) {
  bool ok = false;
  xml_node* table = open_table(ACTIVITY_DATA_FILE, package, &ok);
  if (!table) {
    // Without its base table the activity data is emptied rather than left from an earlier read; a
    // package with nothing to read changes nothing.
    if (package < 0) activity_tables_clear_records();
    return ok;
  }
  activity_tables_read_from(table, package, ACTIVITY_DATA_FILE);
  xtbl_close(table);
  return true;
}

void activity_tables_unload_dlc() {
  // Records are dropped from the end, so none of the base records moves and their indices stay
  // good.
  if (g_data_mark < 0) return;
  while (g_data_count > g_data_mark) data_remove(g_data_count - 1);
  // Released after the removals, since data_remove still reads each record's name out of the pool.
  data_strings().release_to_saved_mark();
  g_data_mark = -1;
}

void activity_tables_clear_records() {
  for (int i = 0; i < g_data_count; ++i) g_data[i] = activity_data{};
  g_data_count = 0;
  g_data_mark = -1;
  g_data_index.clear();
  data_strings().reset();
}

const activity_data* activity_data_find(const char* name) { return activity_data_at(activity_data_index(name)); }

int32_t activity_data_index(const char* name) {
  const int32_t* index = name ? g_data_index.find(name) : nullptr;
  return index ? *index : -1;
}

const activity_data* activity_data_at(int32_t index) {
  return index >= 0 && index < g_data_count ? &g_data[index] : nullptr;
}

int activity_data_count() { return g_data_count; }

// ---- the district lists ----

int activity_spawn_table_read_from(const xml_node* table, const char* label) {
  activity_spawn_table_clear();
  return with_problems(label ? label : ACTIVITY_SPAWN_FILE, [&] {
    int kept = 0;
    for (const xml_node* e = xml_find_child(table, SPAWN_ELEMENT); e; e = xml_find_next(table, e, SPAWN_ELEMENT)) {
      if (kept >= DISTRICT_ACTIVITY_LISTS) {
        msg_set("%s: lists past the first %d are ignored.", SPAWN_ELEMENT, DISTRICT_ACTIVITY_LISTS);
        refuse(e);
        break;
      }
      // The slot is the one at kept, which goes up when read_list has filled it: if the second
      // list is rejected, the third goes into slot 1 and no empty list lies between.
      read_list(e, &g_lists[kept]);
      kept += g_lists[kept].district != DISTRICT_NONE;
    }
    return kept;
  });
}

bool activity_spawn_table_read() {
  // Cleared before the open, so a table that cannot be opened leaves no lists of an earlier read.
  activity_spawn_table_clear();
  xml_node* table = xtbl_open(ACTIVITY_SPAWN_FILE);
  if (!table) return false;
  activity_spawn_table_read_from(table, ACTIVITY_SPAWN_FILE);
  xtbl_close(table);
  return true;
}

void activity_spawn_table_clear() {
  for (district_activity_list& list : g_lists) list = district_activity_list{};
}

district_activity_list* district_activity_list_of(uint32_t district) {
  // Empty lists carry DISTRICT_NONE too, so without this test the search would return the first
  // unused one.
  if (district == DISTRICT_NONE) return nullptr;
  for (district_activity_list& list : g_lists)
    if (list.district == district) return &list;
  return nullptr;
}

district_activity_list* district_activity_list_at(int index) {
  return index >= 0 && index < DISTRICT_ACTIVITY_LISTS ? &g_lists[index] : nullptr;
}

// ---- the delivery records ----

int delivery_tables_read_from(const xml_node* table, int package, const char* label) {
  std::lock_guard<std::mutex> lock(g_delivery_lock);
  if (package < 0) {
    // Clearing the marks is enough; an old record stays in its slot until a new one overwrites it.
    for (bool& used : g_delivery_used) used = false;
    g_delivery_package_count = 0;
    delivery_strings().reset();
  } else if (g_delivery_package_count == 0) {
    delivery_strings().get_mark();
  }
  return with_problems(label ? label : DELIVERY_TABLE_FILE, [&] {
    int kept = 0;
    for (const xml_node* e = xml_find_child(table, DELIVERY_ELEMENT); e; e = xml_find_next(table, e, DELIVERY_ELEMENT))
      kept += read_delivery(e, package);
    return kept;
  });
}

bool delivery_tables_read(int package) {
  bool ok = false;
  xml_node* table = open_table(DELIVERY_TABLE_FILE, package, &ok);
  if (!table) {
    // Clearing and reading each take g_delivery_lock themselves, so it is not held here.
    if (package < 0) delivery_tables_clear();
    return ok;
  }
  delivery_tables_read_from(table, package, DELIVERY_TABLE_FILE);
  xtbl_close(table);
  return true;
}

void delivery_tables_unload_dlc() {
  std::lock_guard<std::mutex> lock(g_delivery_lock);
  if (g_delivery_package_count == 0) return;
  for (int i = 0; i < g_delivery_package_count; ++i) g_delivery_used[g_delivery_package[i]] = false;
  g_delivery_package_count = 0;
  delivery_strings().release_to_saved_mark();
}

void delivery_tables_clear() {
  std::lock_guard<std::mutex> lock(g_delivery_lock);
  for (bool& used : g_delivery_used) used = false;
  g_delivery_package_count = 0;
  delivery_strings().reset();
}

const delivery_record* delivery_record_find(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(g_delivery_lock);
  // The lock covers the search alone. The pointer leads into the table and holds the same record
  // until a read, clear or unload frees the slot.
  const int slot = delivery_slot_of(name);
  return slot >= 0 ? &g_deliveries[slot] : nullptr;
}

int delivery_record_count() {
  std::lock_guard<std::mutex> lock(g_delivery_lock);
  int n = 0;
  for (bool used : g_delivery_used) n += used;
  return n;
}

int activity_records_problems() { return g_problem_count; }

// The checks read a table as the game does, without the world's other tables, and refuse it
// when a record or entry was rejected; the game's tables are left as they were read.
bool activity_records_check_register() {
  const struct {
    const char* file;
    table_check_fn check;
  } checks[] = {{ACTIVITY_DATA_FILE,
                 [](const xml_node* table, const char* label) {
                   g_checking = true;
                   g_problem_count = 0;
                   // The package number -1 reads the table as a base table, from an empty array,
                   // so records of an earlier read cannot count as duplicate names.
                   activity_tables_read_from(table, -1, label);
                   g_checking = false;
                   const bool clean = g_problem_count == 0;
                   activity_tables_clear_records();
                   return clean;
                 }},
                {ACTIVITY_SPAWN_FILE,
                 [](const xml_node* table, const char* label) {
                   g_checking = true;
                   g_problem_count = 0;
                   activity_spawn_table_read_from(table, label);
                   g_checking = false;
                   const bool clean = g_problem_count == 0;
                   activity_spawn_table_clear();
                   return clean;
                 }},
                {DELIVERY_TABLE_FILE, [](const xml_node* table, const char* label) {
                   g_checking = true;
                   g_problem_count = 0;
                   delivery_tables_read_from(table, -1, label);
                   g_checking = false;
                   const bool clean = g_problem_count == 0;
                   delivery_tables_clear();
                   return clean;
                 }}};
  bool ok = true;
  // The call stands before "&& ok", so each table is registered even after an earlier failure; one
  // that already has a check counts as done.
  for (const auto& c : checks) ok = (table_check_find(c.file) || table_check_register(c.file, c.check)) && ok;
  return ok;
}
