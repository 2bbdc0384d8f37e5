/*
 * Keeps a small registry of activity names and, for a handful of tables, the records that refer to
 * them, in static arrays filled from one XML table. Loading copies the kept texts into a string
 * pool, so the XML can be closed afterwards, and lookups then ignore case. Clearing resets the
 * counts and the pool together, so record pointers obtained earlier must not be used after it.
 */
#include "world/level_objects/activity_stand_ins.h"

#include <strings.h>

#include <cstdio>

#include "app/table_check.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "services/activity_services.h"

namespace {

// The position here is the table number, both when loading and in lookups: "Area_Defense" fills
// and answers table 1. Reordering the names would move records to another table.
const char* const TABLE_ELEMENTS[ACTIVITY_TABLE_COUNT] = {"Air_Strike_Defense", "Area_Defense", "Delivery", "Raid",
                                                          "Vehicle_Rail"};

const char* g_names[ACTIVITY_REGISTRY_MAX];
int g_name_count = 0;
activity_record g_records[ACTIVITY_TABLE_COUNT][ACTIVITY_STAND_IN_RECORDS];
// The activity each record names: found again at each lookup, through the installed registry.
const char* g_record_activities[ACTIVITY_TABLE_COUNT][ACTIVITY_STAND_IN_RECORDS];
int g_record_counts[ACTIVITY_TABLE_COUNT] = {};
char g_block[4096];
string_pool g_strings;
bool g_ready = false;

// Attaches the pool to its block at first use, so a clear that comes before the first load still
// has a pool to reset.
string_pool& strings() {
  if (!g_ready) {
    g_strings.attach(g_block, sizeof g_block, "activity stand-ins");
    g_ready = true;
  }
  return g_strings;
}

void read_records(const xml_node* table, int kind) {
  const char* element = TABLE_ELEMENTS[kind];
  for (const xml_node* e = xml_find_child(table, element); e; e = xml_find_next(table, e, element)) {
    char name[64], activity[64] = "";
    if (!xtbl_try_read_string(name, sizeof name, e, "Name")) continue;
    if (g_record_counts[kind] >= ACTIVITY_STAND_IN_RECORDS) {
      msg_set("activity stand-ins: more than %d %s records", ACTIVITY_STAND_IN_RECORDS, element);
      return;
    }
    activity_record r;
    r.name = strings().intern(name);
    if (!r.name) return;
    xtbl_try_read_string(activity, sizeof activity, e, "Activity");
    const char* kept = strings().intern(activity);
    if (!kept) return;
    xtbl_try_read_int(&r.kind, e, "Kind");
    // The activity name takes the same index as its record, and the count moves last: a text that
    // did not fit the pool leaves both arrays as they were.
    g_record_activities[kind][g_record_counts[kind]] = kept;
    g_records[kind][g_record_counts[kind]++] = r;
  }
}

}  // namespace

// Adds to what is already held, so a fresh load needs a clear first. Names differing only in case
// count once: "Raid" followed by "raid" gives one entry. With that name and three raid records the
// answer is 4.
int activity_stand_ins_load_from(const xml_node* table) {
  for (const xml_node* e = xml_find_child(table, "Activity"); e; e = xml_find_next(table, e, "Activity")) {
    char name[64];
    if (!xtbl_try_read_string(name, sizeof name, e, "Name") || activity_stand_in_find(name) >= 0) continue;
    if (g_name_count >= ACTIVITY_REGISTRY_MAX) break;
    const char* kept = strings().intern(name);
    if (!kept) break;
    g_names[g_name_count++] = kept;
  }
  int kept = g_name_count;
  for (int kind = 0; kind < ACTIVITY_TABLE_COUNT; ++kind) {
    read_records(table, kind);
    kept += g_record_counts[kind];
  }
  return kept;
}

bool activity_stand_ins_load() {
  // Cleared before the open, so a file that cannot be read leaves the registry empty and not
  // filled with old names.
  activity_stand_ins_clear();
  xml_node* table = xtbl_open(ACTIVITY_STAND_INS_FILE);
  if (!table) return false;
  activity_stand_ins_load_from(table);
  xtbl_close(table);
  return true;
}

void activity_stand_ins_clear() {
  g_name_count = 0;
  for (int& c : g_record_counts) c = 0;
  strings().reset();
}

int32_t activity_stand_in_find(const char* name) {
  for (int i = 0; name && i < g_name_count; ++i)
    if (strcasecmp(g_names[i], name) == 0) return i;
  return -1;
}

// Loading does not reject duplicate record names, so the first one wins. The pointer leads to the
// shared slot, whose activity field a later lookup may rewrite.
const activity_record* activity_stand_in_record(int32_t table, const char* name) {
  if (table < 0 || table >= ACTIVITY_TABLE_COUNT || !name) return nullptr;
  for (int i = 0; i < g_record_counts[table]; ++i) {
    activity_record& r = g_records[table][i];
    if (strcasecmp(r.name, name) != 0) continue;
    r.activity = activity_services_get().activity_find(g_record_activities[table][i]);
    return &r;
  }
  return nullptr;
}

// The check reads the table as the game does and refuses a record the game would skip for its
// missing name.
bool activity_stand_ins_check_register() {
  return table_check_register(ACTIVITY_STAND_INS_FILE, [](const xml_node* table, const char* label) {
    bool ok = true;
    {
      table_problems problems{"activity stand-in table", label};
      table_require_field(table, "Activity", "Name", &problems);
      for (const char* element : TABLE_ELEMENTS) table_require_field(table, element, "Name", &problems);
      activity_stand_ins_clear();
      activity_stand_ins_load_from(table);
      ok = problems.report();
    }
    // The reason is copied out and set again after the clear, so the caller finds the check's
    // message whatever the steps between leave in the buffer.
    char reason[THREAD_MESSAGE_SIZE];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    activity_stand_ins_clear();
    msg_set("%s", reason);
    return ok;
  });
}
