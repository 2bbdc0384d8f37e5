/*
 * Reads the two music tables from parsed XML into plain structs and converts between music states,
 * their ids and their name suffixes. Both readers write into storage that already holds defaults,
 * and an absent optional element leaves its value alone, while a malformed one stops the read with
 * a code and a reason in the message buffer. The records reader merges elements of the same name;
 * the loader gives it pool memory sized by the element count. The variables reader describes each
 * group as a list of field names with matching output pointers and runs them through one routine.
 * The check functions run the same readers on temporary storage and keep only the verdict.
 */
#include "audio/music_tables.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/mempool.h"
#include "base/message.h"
#include "base/xml.h"
#include "base/xtbl.h"

namespace {

// Indexed by music state, in step with SUFFIXES. The ids do not rise with the state (state 2 is
// 0x55, state 3 is 0x44), so the order must not be sorted.
constexpr int STATE_IDS[MUSIC_STATES] = {0x11, 0x22, 0x55, 0x44, 0x77, 0x66};
constexpr const char* SUFFIXES[MUSIC_STATES] = {"_SILENCE",      "_AMBIENCE",          "_COMBAT_LIGHT_LULL",
                                                "_COMBAT_LIGHT", "_COMBAT_HEAVY_LULL", "_COMBAT_HEAVY"};
// The elements of a record that hold the combat states' volumes.
constexpr const char* COMBAT_VOLUMES[4] = {"Combat_Light_Lull", "Combat_Light", "Combat_Heavy_Lull", "Combat_Heavy"};

// Returns the code as well as setting the message, so a caller can report and leave in one
// statement.
int missing(const xml_node* at, const char* owner, const char* field) {
  msg_set("The music table (line %d): \"%s\" has no \"%s\"", at ? at->line : 0, owner, field);
  return MUSIC_TABLE_MISSING_FIELD;
}

// The text of a required child copied into `out`; -5 when it is missing or empty.
int required_text(char* out, size_t size, const xml_node* record, const char* owner, const char* field) {
  const char* text = xml_get_text(xml_find_child(record, field));
  if (!text || !text[0]) return missing(record, owner, field);
  // Text longer than the buffer is cut: a 64-byte field keeps 63 characters and the terminator.
  std::snprintf(out, size, "%s", text);
  return 0;
}

// An optional volume at the path under the record: kept when absent, -5 when it does not parse.
int optional_volume(float* out, const xml_node* node) {
  if (!node) return 0;
  if (xml_read_float(node, out)) return 0;
  // The parser's reason is copied out of the thread's scratch text first, so the message does not
  // depend on that text staying unchanged while msg_set runs.
  const char* why = thread_scratch_text();
  char reason[THREAD_MESSAGE_SIZE];
  std::snprintf(reason, sizeof reason, "%s", why);
  msg_set("The music table: %s", reason);
  return MUSIC_TABLE_MISSING_FIELD;
}

// Fields the element does not name keep what the record holds: the defaults for a new record, the
// earlier values for a repeated one. The volume of silence is never read and stays 0.
int record_fields(const xml_node* element, music_record* r) {
  const xml_node* file = xml_find_child(element, "MTBL_Filename");
  if (file) {
    const int code = required_text(r->table_file, sizeof r->table_file, file, "MTBL_Filename", "Filename");
    if (code != 0) return code;
  }
  const xml_node* ambience = xml_find_child(xml_find_child(xml_find_child(element, "Ambience"), "Neutral"), "Volume");
  int code = optional_volume(&r->volumes[MUSIC_AMBIENCE], ambience);
  // The four names line up with states 2 to 5: i = 2 reads "Combat_Heavy_Lull" into volumes[4].
  // The first bad volume, the ambience one included, ends the reading.
  for (int i = 0; i < 4 && code == 0; ++i)
    code = optional_volume(&r->volumes[MUSIC_LIGHT_LULL + i],
                           xml_find_child(xml_find_child(element, COMBAT_VOLUMES[i]), "Volume"));
  return code;
}

// One group of fields: a present group must hold every field.
struct field_group {
  // fields[i] is stored through outs[i], and only the first `count` entries of both are used; the
  // rest are null, so `count` must match the names given.
  const char* group;
  const char* fields[4];
  int count;
  int32_t* outs[4];
};

int read_group(const xml_node* parent, const field_group& g) {
  const xml_node* group = xml_find_child(parent, g.group);
  // An absent group is no error and leaves its outputs untouched.
  if (!group) return 0;
  for (int i = 0; i < g.count; ++i) {
    const xml_node* field = xml_find_child(group, g.fields[i]);
    if (!field) {
      msg_set("The music variables (line %d): the group \"%s\" has no \"%s\"", group->line, g.group, g.fields[i]);
      return MUSIC_TABLE_MISSING_FIELD;
    }
    // Parsed into a local so that an output changes only after its field has parsed. Fields before
    // a bad one have already been stored by then.
    int32_t value = 0;
    if (!xml_read_int(field, &value, INT32_MIN, INT32_MAX, false)) {
      char reason[THREAD_MESSAGE_SIZE];
      std::snprintf(reason, sizeof reason, "%s", thread_scratch_text());
      msg_set("The music variables: %s", reason);
      return MUSIC_TABLE_MISSING_FIELD;
    }
    *g.outs[i] = value;
  }
  return 0;
}

// An optional single field: kept when absent, -5 when it does not parse.
int read_single(const xml_node* parent, const char* name, int32_t* out) {
  const xml_node* field = xml_find_child(parent, name);
  if (!field || xml_read_int(field, out, INT32_MIN, INT32_MAX, false)) return 0;
  char reason[THREAD_MESSAGE_SIZE];
  std::snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  msg_set("The music variables: %s", reason);
  return MUSIC_TABLE_MISSING_FIELD;
}

int read_groups(const xml_node* parent, const field_group* groups, int count) {
  for (int i = 0; i < count; ++i)
    if (const int code = read_group(parent, groups[i]); code != 0) return code;
  return 0;
}

}  // namespace

// Any state out of range, including MUSIC_NONE (-1), gets the id of silence.
int music_state_id(int state) { return state >= 0 && state < MUSIC_STATES ? STATE_IDS[state] : STATE_IDS[0]; }

// An unknown name and "_SILENCE" both give 0, so the result cannot tell them apart.
int music_state_from_suffix(const char* name) {
  if (!name) return 0;
  for (int i = 0; i < MUSIC_STATES; ++i)
    if (strcasecmp(name, SUFFIXES[i]) == 0) return i;
  return 0;
}

const char* music_state_suffix(int state) { return state >= 0 && state < MUSIC_STATES ? SUFFIXES[state] : ""; }

int32_t music_variables::alert_cap() const {
  // Starting from the first factor rather than 0 keeps the result right when all four are
  // negative. Factors 0, 10, 25, 40 give 40.
  int32_t cap = alert[0];
  for (int32_t a : alert) cap = a > cap ? a : cap;
  return cap;
}

int music_records_read(const xml_node* table, music_record* records, int capacity, int* count) {
  *count = 0;
  for (const xml_node* e = xml_find_child(table, "Music"); e; e = xml_find_next(table, e, "Music")) {
    char name[MUSIC_NAME_SIZE];
    // The name is read before a slot is chosen, so an element without one takes no slot.
    if (const int code = required_text(name, sizeof name, e, "Music", "Name"); code != 0) return code;
    music_record* r = nullptr;
    // Names match in any case. Elements A, B, a give a count of 2, and the third overwrites only
    // the fields of A that it names.
    for (int i = 0; i < *count && !r; ++i)
      if (strcasecmp(records[i].name, name) == 0) r = &records[i];
    if (!r) {
      // Room is needed only for a new name; a repeated one is still merged when the array is full.
      if (*count >= capacity) {
        msg_set("The music table (line %d): no room for the record \"%s\" (%d records)", e->line, name, capacity);
        return MUSIC_TABLE_FULL;
      }
      // The count goes up before the fields are read, so a record whose volume fails to parse
      // stays counted, with the fields read up to that point.
      r = &records[(*count)++];
      *r = music_record();
      std::snprintf(r->name, sizeof r->name, "%s", name);
    }
    if (const int code = record_fields(e, r); code != 0) return code;
  }
  return 0;
}

music_record* music_records_load(const xml_node* table, mempool_base* pool, int* count, int* code) {
  *count = 0;
  *code = 0;
  // One slot per element is the upper bound; repeated names merge and leave unused slots at the
  // end, so use `*count` and not the element count.
  const int capacity = xml_count_children(table, "Music");
  // An empty table and a missing pool both return null with code 0; only a failed allocation sets
  // a code here.
  if (capacity == 0 || !pool) return nullptr;
  void* block = pool->allocate(sizeof(music_record) * static_cast<size_t>(capacity), alignof(music_record));
  if (!block) {
    msg_set("The music table: %d records do not fit the audio pool", capacity);
    *code = MUSIC_TABLE_FULL;
    return nullptr;
  }
  music_record* records = static_cast<music_record*>(block);
  // The pool hands out raw memory, so each record is constructed in place to get its default
  // volumes and a table id of -1.
  for (int i = 0; i < capacity; ++i) new (&records[i]) music_record();
  *code = music_records_read(table, records, capacity, count);
  // The records are returned even when the read failed part way, so a caller has to look at
  // `*code` as well as the pointer.
  return records;
}

int music_variables_read(const xml_node* table, music_variables* out) {
  const xml_node* root = xml_find_child(table, "ZVK_Music_Variables");
  // Without the root element nothing is written and the read succeeds, leaving the caller's values
  // in place.
  if (!root) return 0;
  int32_t* c = out->combat;
  const xml_node* calculations = xml_find_child(root, "Intensity_Calculations");
  const xml_node* combat = xml_find_child(calculations, "Combat");
  const field_group combat_groups[] = {
      {"Player_Health",
       {"Player_Health_LT_50_percent", "Player_Health_LT_30_percent", "Player_Health_LT_15_percent"},
       3,
       {&c[MUSIC_HEALTH_LT_50], &c[MUSIC_HEALTH_LT_30], &c[MUSIC_HEALTH_LT_15]}},
      {"VIZ_Human_Targeting_Player",
       {"VIZ_Targeting_Player_GTE_1", "VIZ_Targeting_Player_GTE_5", "VIZ_Targeting_Player_GTE_10"},
       3,
       {&c[MUSIC_VIZ_GTE_1], &c[MUSIC_VIZ_GTE_5], &c[MUSIC_VIZ_GTE_10]}},
      {"VIZ_Light_Vehicles_Targeting_Player",
       {"VIZ_LVehicle_Trgt_Player_GTE_1", "VIZ_LVehicle_Trgt_Player_GTE_2"},
       2,
       {&c[MUSIC_LIGHT_VEHICLE_GTE_1], &c[MUSIC_LIGHT_VEHICLE_GTE_2]}},
      {"VIZ_Heavy_Vehicles_Targeting_Player", {"VIZ_HVehicle_Trgt_Player_GTE_1"}, 1, {&c[MUSIC_HEAVY_VEHICLE_GTE_1]}},
      {"VIZ_AAX_Flier_Targeting_Player", {"VIZ_AAX_Targeting_Player_GTE_1"}, 1, {&c[MUSIC_AAX_FLIER_GTE_1]}},
      {"VIZ_ATACX_Flier_Targeting_Player", {"VIZ_A_TACX_Trgt_Player_GTE_1"}, 1, {&c[MUSIC_ATACX_FLIER_GTE_1]}},
      {"Vururedo_Targeting_Player",
       {"Vururedo_Targeting_Player_GTE_1", "Vururedo_Targeting_Player_GTE_5", "Vururedo_Targeting_Player_GTE_10"},
       3,
       {&c[MUSIC_RAIDER_GTE_1], &c[MUSIC_RAIDER_GTE_5], &c[MUSIC_RAIDER_GTE_10]}},
  };
  const xml_node* awareness = xml_find_child(calculations, "AI_Awareness");
  const field_group awareness_groups[] = {
      {"AI_Aware", {"AI_Alerted_to_Player"}, 1, {&out->alerted}},
      {"AI_Search", {"AI_Searching_for_Player"}, 1, {&out->searching}},
  };
  // Green to red fill alert[0] to alert[3], the same order as the alert level 0..3.
  const field_group alert_group = {
      "Alert_Level",
      {"Alert_Level_E_Green", "Alert_Level_E_Yellow", "Alert_Level_E_Orange", "Alert_Level_E_Red"},
      4,
      {&out->alert[0], &out->alert[1], &out->alert[2], &out->alert[3]}};
  int32_t* t = out->thresholds;
  // Only the four combat states have thresholds in the table; those of silence and ambience keep
  // the values `out` came with.
  const field_group threshold_group = {"Intensity_Thresholds",
                                       {"COMBAT_LIGHT_LULL", "COMBAT_LIGHT", "COMBAT_HEAVY_LULL", "COMBAT_HEAVY"},
                                       4,
                                       {&t[MUSIC_LIGHT_LULL], &t[MUSIC_LIGHT], &t[MUSIC_HEAVY_LULL], &t[MUSIC_HEAVY]}};
  // Each later step runs only while the code is 0, so the first error is the one returned and
  // everything stored before it remains.
  int code = read_single(calculations, "Intensity_Factor_Total", &out->factor_total);
  if (code == 0)
    code = read_groups(combat, combat_groups, static_cast<int>(sizeof combat_groups / sizeof *combat_groups));
  if (code == 0) code = read_single(combat, "Max_Combat_Intensity_Factor", &out->max_combat);
  if (code == 0) code = read_groups(awareness, awareness_groups, 2);
  if (code == 0) code = read_group(calculations, alert_group);
  if (code == 0) code = read_group(root, threshold_group);
  return code;
}

bool music_table_check(const xml_node* table, const char* label) {
  const int capacity = xml_count_children(table, "Music");
  if (capacity == 0) return true;
  // The check uses the heap, since it has no audio pool, and the array form of new gives each
  // record its defaults.
  music_record* records = new (std::nothrow) music_record[capacity];
  if (!records) {
    msg_set("The music table \"%s\": no memory for %d records", label, capacity);
    return false;
  }
  int count = 0;
  const int code = music_records_read(table, records, capacity, &count);
  delete[] records;
  return code == 0;
}

bool music_variables_check(const xml_node* table, const char* label) {
  // The values go into a throwaway set; only the result code counts, and a failure leaves its
  // reason in the message buffer.
  music_variables read;
  return music_variables_read(table, &read) == 0;
}
