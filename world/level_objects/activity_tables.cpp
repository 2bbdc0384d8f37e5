/*
 * Reads the courier, demolitions master and house arrest tables from XML into static pools and
 * answers lookups by name from them. Couriers are appended to a plain array, while the other two
 * share a template that also lets packages add records and take them away again. Loads run inside
 * with_problems, which collects and counts what the parsers note, and the table checks judge a
 * table by that count. Squads and vehicle groups are resolved during parsing, so the squad tables
 * have to be loaded before couriers and house arrests.
 */
#include "world/level_objects/activity_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/table_check.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/text.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/squad.h"

namespace {

// ---- problems ----

// The problems of the load in progress (a debug line each, counted for the table check).
table_problems* g_problems = nullptr;
// Outlives the load that set it: the checks and activity_table_problems read it after the load has
// returned. The next load starts it at 0 again.
int g_problem_count = 0;

void noted(const xml_node* node) {
  ++g_problem_count;
  if (g_problems) g_problems->note(node);
}

// Runs a load with its problems noted under the table's name; the last stays in the message buffer.
template <typename F>
int with_problems(const char* label, F load) {
  // The collector lives on this stack frame, so g_problems has to be null again before the return.
  // Loads must not nest, as an inner one would restart the count and leave the outer one without a
  // collector.
  table_problems problems("activity table", label);
  g_problems = &problems;
  g_problem_count = 0;
  const int kept = load();
  g_problems = nullptr;
  if (g_problem_count > 0) problems.report();
  return kept;
}

// A text into a fixed field; a longer one is cut to the field and reported.
bool read_field(char* out, size_t size, const xml_node* e, const char* name, bool required) {
  const char* text = xtbl_get_text(e, name);
  if (!text) {
    // A missing optional text counts as success and leaves the field as it was.
    if (!required) return true;
    msg_set("Field \"%s\" is missing.", name);
    noted(e);
    return false;
  }
  str_ncopy(out, text, size);
  // The terminating zero needs a place too: a 64-byte field holds 63 characters, so a text of
  // exactly 64 is already reported. A cut text is still accepted.
  if (strlen(text) >= size) {
    msg_set("Field \"%s\" holds \"%s\", longer than %d characters: cut.", name, text, static_cast<int>(size) - 1);
    noted(xtbl_find(e, name));
  }
  return true;
}

// A required integer: a missing or bad one is reported and counts as 0 (false).
bool required_int(int32_t* out, const xml_node* e, const char* name) {
  *out = 0;
  if (xtbl_read_int(out, e, name)) return true;
  noted(e);
  *out = 0;
  return false;
}

bool required_bool(bool* out, const xml_node* e, const char* name) {
  if (xtbl_read_bool(out, e, name)) return true;
  noted(e);
  return false;
}

// MINIMAL: the audio subsystem: the voice line ids (its tables are above the world); a line present
// or not is -1.
int32_t voice_line(const xml_node* e, const char* name, bool required) {
  if (required && !xtbl_find(e, name)) {
    msg_set("Field \"%s\" is missing.", name);
    noted(e);
  }
  return -1;
}

// ---- courier definitions ----

courier_definition g_couriers[COURIER_DEFINITIONS_MAX];
int g_courier_count = 0;
char g_courier_block[512];
string_pool g_courier_strings;
bool g_courier_strings_ready = false;

string_pool& courier_strings() {
  if (!g_courier_strings_ready) {
    g_courier_strings.attach(g_courier_block, sizeof g_courier_block, "Courier String Pool");
    g_courier_strings_ready = true;
  }
  return g_courier_strings;
}

// The index here is the index in radio_messages, so reordering the names changes which line a slot
// holds, and a longer list needs a larger COURIER_RADIO_LINES.
const char* const COURIER_RADIO_NAMES[COURIER_RADIO_LINES] = {"Courier_Start_Male",
                                                              "Courier_Start_Female",
                                                              "Courier_Spotted",
                                                              "Courier_Spotted_Response_Male",
                                                              "Courier_Spotted_Response_Female",
                                                              "Out_Of_Range",
                                                              "Out_Of_Range_Response_Male",
                                                              "Out_Of_Range_Response_Female",
                                                              "Destroyed_Data",
                                                              "Destroyed_Data_Response_Male",
                                                              "Destroyed_Data_Response_Female",
                                                              "Captured_Data",
                                                              "Captured_Data_Response_Male",
                                                              "Captured_Data_Response_Female",
                                                              "Transmit_Data",
                                                              "Transmit_Data_Response_Male",
                                                              "Transmit_Data_Response_Female"};

// A missing speed is noted and the courier stays; a speed outside the range is pulled to the
// nearer limit without a note.
float courier_speed(const xml_node* e, const char* name) {
  float speed = COURIER_SPEED_MIN;
  if (!xtbl_read_float(&speed, e, name)) noted(e);
  return std::clamp(speed, COURIER_SPEED_MIN, COURIER_SPEED_MAX);
}

float required_float(const xml_node* e, const char* name, float fallback) {
  float value = fallback;
  if (!xtbl_read_float(&value, e, name)) {
    noted(e);
    // Set again so that the result does not depend on what a failed read left in the variable.
    value = fallback;
  }
  return value;
}

// Fills a definition whose name is already set. Nothing in here rejects the courier: problems are
// noted and the definition is kept, so code using it has to expect a null squad.
void read_courier(const xml_node* e, courier_definition* d, const char* squad) {
  char base[64];
  if (xtbl_try_read_string(base, sizeof base, e, "base_activity_data"))
    d->base_activity_data = courier_strings().intern(base);
  required_int(&d->reward, e, "Reward");
  required_int(&d->start_delay, e, "Start_Delay");
  d->normal_speed = courier_speed(e, "Normal_Speed");
  d->evade_speed = courier_speed(e, "Evade_Speed");
  d->catch_up_speed = courier_speed(e, "Catch_Up_Speed");
  d->escape_speed = courier_speed(e, "Escape_Speed");
  d->vehicle_mass_multiplier = required_float(e, "Vehicle_Mass_Multiplier", 1.0f);
  d->vehicle_health_multiplier = required_float(e, "Vehicle_Health_Multiplier", 1.0f);
  d->squad = squad_definition_from_name(squad);
  if (!d->squad) {
    msg_set("Unable to find squad definition for squad \"%s\".", squad);
    noted(e);
  } else {
    // The vehicle group is read only when the squad was found, so an unknown squad gives one note
    // and leaves the group at its initial value.
    char group[64] = "";
    if (xtbl_read_string(group, sizeof group, e, "Vehicle_Group")) {
      d->vehicle_group = spawn_vehicle_group_find(group);
      if (!d->vehicle_group) {
        msg_set("Unable to find vehicle group \"%s\" for courier \"%s\".", group, d->name);
        noted(e);
      }
    } else {
      noted(e);
    }
  }
  const xml_node* radio = xtbl_find(e, "Radio_Messages");
  for (int i = 0; i < COURIER_RADIO_LINES; ++i)
    d->radio_messages[i] = radio ? voice_line(radio, COURIER_RADIO_NAMES[i], false) : -1;
}

// Walks all children of the root whatever their element name. A missing name or squad, a full
// array or a full string pool ends the whole load: if the second of three couriers has no squad
// field, only the first is kept. New definitions go after those already held, and the answer is
// the total.
int load_couriers(const xml_node* table) {
  for (const xml_node* e = table ? table->child : nullptr; e; e = e->next) {
    char name[64], squad[64];
    if (!xtbl_read_string(name, sizeof name, e, "Name")) {
      noted(e);
      break;
    }
    if (!xtbl_read_string(squad, sizeof squad, e, "Courier_Squad")) {
      noted(e);
      break;
    }
    if (g_courier_count >= COURIER_DEFINITIONS_MAX) {
      msg_set("Out of memory in Permanent_mempool allocating courier definition for courier \"%s\"!", name);
      noted(e);
      break;
    }
    courier_definition d;
    d.name = courier_strings().intern(name);
    if (!d.name) {
      msg_set("Out of memory in Courier String Pool for courier \"%s\"!", name);
      noted(e);
      break;
    }
    read_courier(e, &d, squad);
    g_couriers[g_courier_count++] = d;
  }
  return g_courier_count;
}

// ---- tables with package records ----

// A fixed pool of records with a string pool, the records the packages added, and the mark the
// string pool rewinds to when they go.
template <typename R, int N, int PACKAGE_N, size_t STRINGS>
struct package_table {
  R records[N];
  // Marks the live slots. Records are not moved once placed, so a pointer to one keeps its
  // address, though a later load may parse new values into it.
  bool used[N] = {};
  // Slots of the records that packages created, in order of loading; unload_packages frees exactly
  // these.
  int package_records[PACKAGE_N] = {};
  int package_count = 0;
  char block[STRINGS] = {};
  string_pool strings;
  bool attached = false;

  void open(int package) {
    if (!attached) {
      strings.attach(block, sizeof block, "activity table strings");
      attached = true;
    }
    // A package adds to the table, while a base load below starts it over and drops package
    // records as well, so the base has to be loaded first. The mark is taken while no package
    // record is held, which puts it after the base texts; later packages leave it alone, and one
    // unload rewinds past the texts of them all.
    if (package >= 0) {
      if (package_count == 0) strings.get_mark();
      return;
    }
    strings.reset();
    for (bool& u : used) u = false;
    package_count = 0;
  }
  int find(const char* name) const {
    for (int i = 0; name && i < N; ++i)
      if (used[i] && strcasecmp(records[i].name, name) == 0) return i;
    return -1;
  }
  int free_slot() const {
    for (int i = 0; i < N; ++i)
      if (!used[i]) return i;
    return -1;
  }
  int count() const {
    int n = 0;
    for (bool u : used) n += u;
    return n;
  }
  // Frees slots by their flag alone; the old contents stay until a new record takes the slot. The
  // count goes to 0 last because both steps before it depend on it.
  void unload_packages() {
    for (int i = 0; i < package_count; ++i) used[package_records[i]] = false;
    if (package_count > 0 && attached) strings.release_to_saved_mark();
    package_count = 0;
  }
  void clear() {
    for (bool& u : used) u = false;
    package_count = 0;
    // Before the first open the pool has no block yet, so there is nothing to reset.
    if (attached) strings.reset();
  }

  // Every element with a "Name": the record of that name or a new one, parsed into a copy that
  // is kept only when it parses (a record that fails changes nothing).
  template <typename P>
  int load(const xml_node* table, const char* element, int package, P parse) {
    open(package);
    // Counts parsed elements, not slots: two elements of the same name give 2 here but 1 in
    // count().
    int kept = 0;
    for (const xml_node* e = xml_find_child(table, element); e; e = xml_find_next(table, e, element)) {
      char name[64];
      if (!xtbl_try_read_string(name, sizeof name, e, "Name")) continue;
      int slot = find(name);
      const bool fresh = slot < 0;
      if (fresh) slot = free_slot();
      if (slot < 0) {
        msg_set("%s \"%s\" is skipped: the table holds %d records.", element, name, N);
        noted(e);
        continue;
      }
      // The package limit concerns new names only. A package element naming a record already held
      // is parsed over it in place and takes no entry in package_records.
      if (fresh && package >= 0 && package_count >= PACKAGE_N) {
        msg_set("%s \"%s\" is skipped: a package adds at most %d records.", element, name, PACKAGE_N);
        noted(e);
        continue;
      }
      // A known record is parsed on top of its old values, so a parser has to reset whatever it
      // does not always write, such as a list count or an optional number. A new one starts empty,
      // and its null name tells the parser to intern one.
      R scratch = fresh ? R{} : records[slot];
      if (!parse(&scratch, e, name, &strings)) continue;
      records[slot] = scratch;
      if (fresh) {
        // Marked only after a successful parse, so a rejected new record leaves its slot free for
        // the next element.
        used[slot] = true;
        if (package >= 0) package_records[package_count++] = slot;
      }
      ++kept;
    }
    return kept;
  }
};

package_table<demolitions_master_record, DEMOLITIONS_MASTER_RECORDS, DEMOLITIONS_MASTER_PACKAGE_RECORDS, 2048> g_dm;
package_table<house_arrest_record, HOUSE_ARREST_RECORDS, HOUSE_ARREST_PACKAGE_RECORDS, 512> g_ha;

// ---- demolitions master records ----

bool read_dm_weapon(const xml_node* w, demolitions_master_weapon* out) {
  *out = demolitions_master_weapon{};
  // An entry names either a weapon or an icon. If both are present the weapon wins and the icon is
  // not read; if both are absent it is the icon that gets reported as missing.
  const bool has_weapon = xtbl_find(w, "Weapon") != nullptr;
  if (has_weapon) {
    if (!read_field(out->weapon, sizeof out->weapon, w, "Weapon", true)) return false;
  } else if (!read_field(out->icon, sizeof out->icon, w, "Non_Weapon_Icon_Name", true)) {
    return false;
  }
  return required_int(&out->ammo, w, "Ammo");
}

// Surplus entries are noted and dropped while the record survives, but an entry that does not
// parse rejects the whole record.
bool read_dm_weapons(const xml_node* e, demolitions_master_record* r) {
  r->weapon_count = 0;
  const xml_node* list = xtbl_find(e, "Weapon_List");
  for (const xml_node* w = list ? xml_find_child(list, "Weapon_Data") : nullptr; w;
       w = xml_find_next(list, w, "Weapon_Data")) {
    if (r->weapon_count >= DEMOLITIONS_MASTER_WEAPONS) {
      msg_set("Demolitions master \"%s\" lists more than %d weapons.", r->name, DEMOLITIONS_MASTER_WEAPONS);
      noted(w);
      break;
    }
    if (!read_dm_weapon(w, &r->weapons[r->weapon_count])) return false;
    ++r->weapon_count;
  }
  return true;
}

bool read_dm_texts(const xml_node* e, demolitions_master_record* r) {
  struct field {
    char* out;
    size_t size;
    const char* name;
    bool required;
  };
  const field fields[] = {{r->info_body, sizeof r->info_body, "Demo_Info_Body_Text", true},
                          {r->briefing_destroy, sizeof r->briefing_destroy, "Briefing_Destroy_Message", true},
                          {r->corner_hud_destroy, sizeof r->corner_hud_destroy, "Corner_HUD_Destroy_Message", true},
                          {r->info_title_1, sizeof r->info_title_1, "Info_Title_1", true},
                          {r->info_title_2, sizeof r->info_title_2, "Info_Title_2", false},
                          {r->success, sizeof r->success, "Success_String", true},
                          {r->failure_ammo, sizeof r->failure_ammo, "Failure_String_Ammo", true},
                          {r->failure_time, sizeof r->failure_time, "Failure_String_Time", true},
                          {r->failure_range, sizeof r->failure_range, "Failure_String_Range", true},
                          {r->failure_death, sizeof r->failure_death, "Failure_String_Death", true}};
  bool ok = true;
  // The read stands before "&& ok" so that it runs even after a failure. Turned round, the first
  // missing text would keep the later ones out of the report. parse_dm chains its fields the same
  // way.
  for (const field& f : fields) ok = read_field(f.out, f.size, e, f.name, f.required) && ok;
  return ok;
}

// Reads all fields before answering, so one load reports everything a record lacks. Missing texts,
// numbers and switches reject the record through ok; a missing radio message, time limit or active
// range does not.
bool parse_dm(demolitions_master_record* r, const xml_node* e, const char* name, string_pool* strings) {
  if (strlen(name) > 24) {
    msg_set("Demolitions master name \"%s\" is longer than 24 characters: cut.", name);
    noted(xtbl_find(e, "Name"));
  }
  // Room for 24 characters and the terminator: a name of 30 characters is stored as its first 24.
  char cut[25];
  str_ncopy(cut, name, sizeof cut);
  // Interned once for a record. Parsing it again keeps the earlier pointer, so the name stays
  // where it is and takes no more room in the pool.
  if (!r->name) r->name = strings->intern(cut);
  if (!r->name) {
    msg_set("Out of memory in the demolitions master string pool for \"%s\".", cut);
    noted(e);
    return false;
  }
  // Taken from the stored name, after the cut, so that it agrees with the text
  // demolitions_master_find compares next.
  r->name_hash = name_crc(r->name);
  char base[64];
  r->base_activity_data =
      xtbl_try_read_string(base, sizeof base, e, "base_activity_data") ? strings->intern(base) : nullptr;
  bool ok = read_dm_texts(e, r);
  ok = required_int(&r->level, e, "Level") && ok;
  r->level = std::max(r->level, 0);
  r->radio_message = voice_line(e, "Radio_Message", true);
  standard_rewards_read(e, &r->rewards);
  ok = required_bool(&r->use_vehicle_spawn, e, "Use_Vehicle_Spawn") && ok;
  ok = read_dm_weapons(e, r) && ok;
  // The scratch copy may still hold the limit of an earlier parse; without this a table that
  // leaves the field out would keep the old value instead of 0.
  r->time_limit = 0;
  xtbl_try_read_int(&r->time_limit, e, "Time_Limit");
  ok = required_int(&r->par_time, e, "Par_Time") && ok;
  r->par_time = std::max(r->par_time, 0);
  ok = required_bool(&r->unlimited_ammo, e, "Unlimited_Ammo") && ok;
  ok = required_bool(&r->multiple_target_buildings, e, "Multiple_Target_Buildings") && ok;
  // The default for a missing range, which is noted but does not reject the record. A negative
  // range becomes 0 further down.
  r->active_range = 25.0f;
  if (!xtbl_read_float(&r->active_range, e, "Active_Range")) {
    noted(e);
    r->active_range = 25.0f;
  }
  r->active_range = std::max(r->active_range, 0.0f);
  // The progress starts afresh whenever a record is parsed.
  r->best_time = r->times_completed = 0;
  r->complete = r->discovered = r->par_beaten = false;
  if (!ok) msg_set("Demolitions master \"%s\" is missing a required field and is not kept.", r->name);
  return ok;
}

// ---- house arrest records ----

bool read_reinforcement(const xml_node* e, house_arrest_reinforcement* out) {
  *out = house_arrest_reinforcement{};
  char squad[64];
  if (!xtbl_read_string(squad, sizeof squad, e, "squad_def")) {
    noted(e);
    return false;
  }
  out->squad = squad_definition_from_name(squad);
  char group[64];
  if (xtbl_try_read_string(group, sizeof group, e, "vehicle_group"))
    out->vehicle_group = spawn_vehicle_group_find(group);
  int32_t seconds = 0;
  if (!xtbl_read_int(&seconds, e, "spawn_delay")) {
    noted(e);
    return false;
  }
  // Seconds are limited to 2147483 before the multiplication, because 2147483 * 1000 = 2147483000
  // still fits an int32_t and one second more would not. A delay of 5 becomes 5000, a negative one
  // 0.
  out->spawn_delay_ms = std::clamp(seconds, 0, INT32_MAX / 1000) * 1000;
  return true;
}

bool read_intro(const xml_node* e, house_arrest_record* r) {
  const xml_node* intro = xtbl_find(e, "intro_info");
  r->has_intro = intro != nullptr;
  // A record without an intro is valid. One that has the element must give both texts and a known
  // animation action, or parse_ha rejects the record.
  if (!intro) return true;
  char voice[64], action[64];
  if (!xtbl_read_string(voice, sizeof voice, intro, "intro_voice_line") ||
      !xtbl_read_string(action, sizeof action, intro, "into_anim_action")) {
    noted(intro);
    return false;
  }
  r->intro_voice_line = -1;  // MINIMAL: the audio subsystem: the voice line id
  if (!level_node_hooks_get().anim_action_id(action, &r->intro_anim_action)) {
    msg_set("House arrest \"%s\": unknown animation action \"%s\".", r->name, action);
    noted(intro);
    return false;
  }
  return true;
}

// More lenient than parse_dm about numbers: a missing level is noted and counts as 0. A failed
// intro or an absent reinforcement list rejects the record, while a list that is present but empty
// passes with no reinforcements.
bool parse_ha(house_arrest_record* r, const xml_node* e, const char* name, string_pool* strings) {
  if (!r->name) r->name = strings->intern(name);
  if (!r->name) {
    msg_set("Out of memory in the house arrest string pool for \"%s\".", name);
    noted(e);
    return false;
  }
  char base[64];
  r->base_activity_data =
      xtbl_try_read_string(base, sizeof base, e, "base_activity_data") ? strings->intern(base) : nullptr;
  required_int(&r->level, e, "Level");
  r->level = std::max(r->level, 0);
  if (!read_intro(e, r)) return false;
  r->radio_message = voice_line(e, "Radio_Message", true);
  const xml_node* list = xtbl_find(e, "reinforcement_list");
  if (!list) {
    msg_set("House arrest \"%s\" has no \"reinforcement_list\" and is not kept.", r->name);
    noted(e);
    return false;
  }
  r->reinforcement_count = 0;
  for (const xml_node* d = xml_find_child(list, "reinforcement_data"); d;
       d = xml_find_next(list, d, "reinforcement_data")) {
    if (r->reinforcement_count >= HOUSE_ARREST_REINFORCEMENTS) {
      msg_set("House arrest \"%s\" lists more than %d reinforcements.", r->name, HOUSE_ARREST_REINFORCEMENTS);
      noted(d);
      break;
    }
    // The count moves only on success, so the next element overwrites the slot of a failed one:
    // good, bad, good ends with two reinforcements side by side.
    if (read_reinforcement(d, &r->reinforcements[r->reinforcement_count])) ++r->reinforcement_count;
  }
  int32_t seconds = 0;
  xtbl_try_read_int(&seconds, e, "Hostage_Kill_Time");
  seconds = std::clamp(seconds, 0, INT32_MAX / 1000);
  // A missing, zero or negative time selects the default; 90 seconds become 90000.
  r->hostage_kill_time_ms = seconds > 0 ? seconds * 1000 : HOUSE_ARREST_KILL_TIME_DEFAULT_MS;
  standard_rewards_read(e, &r->rewards);
  return true;
}

// Opens the base table or a package's variant; null (false answer in *ok) when it cannot be read.
xml_node* open_table(const char* file, int package, bool* ok) {
  xml_node* table = package < 0 ? xtbl_open(file) : xtbl_open_dlc(package, file);
  *ok = table || (package >= 0 && !*thread_scratch_text());
  return table;
}

// The table's folder, so that a checked table finds the squads beside it.
void load_squads_beside(const char* label) {
  char folder[512];
  // A label such as "tables/x.xtbl" becomes "tables/", with the slash kept. A label without a
  // slash, or a null one, leaves the folder text empty.
  snprintf(folder, sizeof folder, "%s", label ? label : "");
  char* slash = strrchr(folder, '/');
  if (slash)
    slash[1] = '\0';
  else
    folder[0] = '\0';
  squad_tables_load(folder);
}

}  // namespace

int courier_table_load_from(const xml_node* table) {
  return with_problems(COURIER_TABLE_FILE, [&] { return load_couriers(table); });
}

int demolitions_master_table_load_from(const xml_node* table, int package) {
  return with_problems(DEMOLITIONS_MASTER_TABLE_FILE,
                       [&] { return g_dm.load(table, "Demolitions_Master", package, parse_dm); });
}

int house_arrest_table_load_from(const xml_node* table, int package) {
  return with_problems(HOUSE_ARREST_TABLE_FILE, [&] { return g_ha.load(table, "house_arrest", package, parse_ha); });
}

bool courier_table_load() {
  // Dropped before the open, so a failed load leaves no couriers. The string pool can then be
  // reset below, since no counted definition uses its texts any more.
  g_courier_count = 0;
  bool ok = false;
  xml_node* table = open_table(COURIER_TABLE_FILE, -1, &ok);
  if (!table) return false;
  courier_strings().reset();
  courier_table_load_from(table);
  xtbl_close(table);
  return true;
}

// The file is opened before the pool is touched, so a base table that cannot be opened leaves the
// earlier records in place, unlike the courier load. house_arrest_table_load behaves the same.
bool demolitions_master_table_load(int package) {
  bool ok = false;
  xml_node* table = open_table(DEMOLITIONS_MASTER_TABLE_FILE, package, &ok);
  if (!table) return ok;
  demolitions_master_table_load_from(table, package);
  xtbl_close(table);
  return true;
}

bool house_arrest_table_load(int package) {
  bool ok = false;
  xml_node* table = open_table(HOUSE_ARREST_TABLE_FILE, package, &ok);
  if (!table) return ok;
  house_arrest_table_load_from(table, package);
  xtbl_close(table);
  return true;
}

void demolitions_master_table_unload_dlc() { g_dm.unload_packages(); }
void house_arrest_table_unload_dlc() { g_ha.unload_packages(); }

void activity_tables_clear() {
  g_courier_count = 0;
  courier_strings().reset();
  g_dm.clear();
  g_ha.clear();
}

int activity_table_problems() { return g_problem_count; }

// The check functions load into the live pools and empty all three tables before and after, so
// running one discards whatever the game had loaded; the tables have to be loaded again
// afterwards.
bool activity_tables_check_register() {
  const struct {
    const char* file;
    table_check_fn check;
  } checks[] = {{COURIER_TABLE_FILE,
                 [](const xml_node* table, const char* label) {
                   // Squads come first because parsing a courier looks its squad up and notes an
                   // unknown one as a problem. The demolitions check needs no such step, as its
                   // records name no squads.
                   load_squads_beside(label);
                   activity_tables_clear();
                   courier_table_load_from(table);
                   // Clearing does not touch the problem count, but any later load restarts it, so
                   // the verdict is taken right after this one.
                   const bool clean = g_problem_count == 0;
                   activity_tables_clear();
                   return clean;
                 }},
                {DEMOLITIONS_MASTER_TABLE_FILE,
                 [](const xml_node* table, const char*) {
                   activity_tables_clear();
                   demolitions_master_table_load_from(table, -1);
                   const bool clean = g_problem_count == 0;
                   activity_tables_clear();
                   return clean;
                 }},
                {HOUSE_ARREST_TABLE_FILE, [](const xml_node* table, const char* label) {
                   load_squads_beside(label);
                   activity_tables_clear();
                   house_arrest_table_load_from(table, -1);
                   const bool clean = g_problem_count == 0;
                   activity_tables_clear();
                   return clean;
                 }}};
  bool ok = true;
  // A file that already has a check is not registered twice, so calling this again is harmless to
  // the list. With "&& ok" at the end, one failed registration does not stop the others.
  for (const auto& c : checks) ok = (table_check_find(c.file) || table_check_register(c.file, c.check)) && ok;
  return ok;
}

int courier_definition_count() { return g_courier_count; }

// Loading does not look for duplicates, so of two couriers with the same name the first is found.
// The pointer leads into the static array and holds until the next load or clear.
const courier_definition* courier_definition_find(const char* name) {
  for (int i = 0; name && i < g_courier_count; ++i)
    if (strcasecmp(g_couriers[i].name, name) == 0) return &g_couriers[i];
  return nullptr;
}

int demolitions_master_count() { return g_dm.count(); }

// Both the hash and the text have to match: the hash passes over most other records cheaply, and
// the comparison settles a collision. The record comes back writable because progress is stored in
// it.
demolitions_master_record* demolitions_master_find(const char* name) {
  if (!name) return nullptr;
  const uint32_t hash = name_crc(name);
  for (int i = 0; i < DEMOLITIONS_MASTER_RECORDS; ++i)
    if (g_dm.used[i] && g_dm.records[i].name_hash == hash && strcasecmp(g_dm.records[i].name, name) == 0)
      return &g_dm.records[i];
  return nullptr;
}

int house_arrest_count() { return g_ha.count(); }

// Unlike the demolitions lookup this compares texts alone and hands out a const record. A null
// name gives -1 from find and so a null answer.
const house_arrest_record* house_arrest_find(const char* name) {
  const int i = g_ha.find(name);
  return i >= 0 ? &g_ha.records[i] : nullptr;
}
