/*
 * Turns the ambient spawn info table into fixed lists of records and works out from them how many
 * pedestrians and cars the streets should hold. A base list and a package list stand side by side,
 * and lookups go through active(), which picks one of them. Reading resolves group and behaviour
 * names once, so those tables must be in place first. Targets are computed at each call, from a
 * mission lock or else from the alert level and the clock, and end in one of two constant grids.
 */
#include "ai/population/ambient_spawn_info.h"

#include <strings.h>

#include <cmath>

#include "ai/campaign/alert_level.h"
#include "ai/population/ambient_behaviours.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/spawn_groups.h"
#include "app/calendar.h"
#include "app/content.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/string_pool.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "services/script_services.h"
#include "world/districts.h"
#include "world/object.h"
#include "world/territories.h"
#include "world/world.h"

namespace {

constexpr const char* DENSITY_NAMES[AMBIENT_DENSITY_LEVELS] = {"None", "Low", "Medium", "High"};

// Rows are alert levels and columns are densities, in the order of the names above: alert 2 with
// High gives 10 pedestrians. The None column is 0 in each row.
constexpr int PED_TARGETS[AMBIENT_ALERT_LEVELS][AMBIENT_DENSITY_LEVELS] = {
    {0, 10, 20, 30}, {0, 8, 10, 20}, {0, 6, 8, 10}, {0, 6, 6, 8}};
constexpr int VEHICLE_TARGETS[AMBIENT_ALERT_LEVELS][AMBIENT_DENSITY_LEVELS] = {
    {0, 4, 6, 10}, {0, 4, 6, 8}, {0, 2, 3, 4}, {0, 1, 2, 3}};

char g_string_memory[AMBIENT_SPAWN_INFO_STRINGS];
string_pool& strings() {
  static string_pool pool;
  // The initialiser runs once, on the first call, so the pool has its memory before anything can
  // be interned into it.
  static const bool attached = (pool.attach(g_string_memory, sizeof g_string_memory, "Ambient Spawn Info Pool"), true);
  (void)attached;
  return pool;
}

struct record_list {
  ambient_spawn_info records[AMBIENT_SPAWN_INFO_MAX];
  int count = 0;
  int capacity = 0;
};
record_list g_base{{}, 0, AMBIENT_SPAWN_INFO_MAX};
record_list g_package{{}, 0, AMBIENT_SPAWN_INFO_PACKAGE_MAX};
int g_active_package = -1;

struct lock_pair {
  int alert = -1;
  int density = -1;
};
lock_pair g_ped_lock;
lock_pair g_vehicle_lock;

const character_info* g_shared_storage[AMBIENT_SHARED_KINDS_MAX];
fixed_array<const character_info*> g_shared{g_shared_storage, AMBIENT_SHARED_KINDS_MAX, 0};

const record_list& active() { return g_active_package >= 0 && g_package.count > 0 ? g_package : g_base; }

void note(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
}

bool density_enabled(int density) { return density >= 1 && density <= 3; }

// A density by its name; a name that is none of them is noted with its field and read as "None".
int read_density(const xml_node* e, const char* field, table_problems* problems) {
  // A missing or empty field means None silently; only a text that matches no name is reported.
  const char* text = xtbl_get_text(e, field);
  if (!text || !text[0]) return 0;
  for (int i = 0; i < AMBIENT_DENSITY_LEVELS; ++i)
    if (strcasecmp(text, DENSITY_NAMES[i]) == 0) return i;
  msg_set("Field \"%s\": \"%s\" is no density (None, Low, Medium or High)", field, text);
  note(problems, xtbl_find(e, field));
  return 0;
}

// One record from its element; false (the record dropped) without a name or with no room for it.
bool read_record(const xml_node* e, ambient_spawn_info* r, table_problems* problems) {
  const char* name = xtbl_get_text(e, "Name");
  if (!name || !name[0]) {
    msg_set("An ambient spawn info record without a Name is dropped");
    note(problems, e);
    return false;
  }
  *r = ambient_spawn_info{};
  // The record keeps the pool's copy, because the parsed table that owns the text is closed after
  // loading. On failure the caller does not advance its count, so the next record reuses the slot.
  r->name = strings().intern(name);
  if (!r->name) {
    msg_set("No room in the %s for the name \"%s\"", strings().name(), name);
    note(problems, e);
    return false;
  }
  r->ped_density = read_density(e, "ped_spawn_density", problems);
  r->night_ped_density = read_density(e, "night_ped_spawn_density", problems);
  r->veh_density = read_density(e, "veh_spawn_density", problems);
  r->night_veh_density = read_density(e, "night_veh_spawn_density", problems);
  if (const char* group = xtbl_get_text(e, "npc_spawn_group")) r->npc_spawn_group = spawn_group_human_find(group);
  if (const char* group = xtbl_get_text(e, "vehicle_spawn_group"))
    r->vehicle_spawn_group = spawn_group_vehicle_find(group);
  if (const char* list = xtbl_get_text(e, "default_ambient_behavior"))
    r->default_behavior = ambient_behavior_find(list);
  // The switches read the day values only.
  if (r->npc_spawn_group && density_enabled(r->ped_density)) r->flags |= AMBIENT_PEDS_ENABLED;
  // Cars need a human group as well as their own. With None by day and High by night the flag
  // stays off, whatever the night target says.
  if (r->npc_spawn_group && r->vehicle_spawn_group && density_enabled(r->veh_density))
    r->flags |= AMBIENT_VEHICLES_ENABLED;
  if (!density_enabled(r->ped_density) && density_enabled(r->night_ped_density)) {
    msg_set("The ambient spawn info \"%s\" has no pedestrians by day, so none by night either", name);
    note(problems, e);
  }
  if (!density_enabled(r->veh_density) && density_enabled(r->night_veh_density)) {
    msg_set("The ambient spawn info \"%s\" has no cars by day, so none by night either", name);
    note(problems, e);
  }
  if (xtbl_get_text(e, "vehicle_spawn_group") && !xtbl_get_text(e, "npc_spawn_group") &&
      density_enabled(r->veh_density)) {
    msg_set("The ambient spawn info \"%s\" names a vehicle group but no human group: it has no cars", name);
    note(problems, e);
  }
  return true;
}

int target_of(bool vehicles, const lock_pair& lock, const ambient_spawn_info* r) {
  if (!r) return 0;
  // A lock counts only while a mission runs and only when both its levels are within 0 to 3, so
  // the default of -1 has no effect. A locked target ignores the clock and the record's densities,
  // but a null record has already given 0.
  const bool mission = script_services_get().mission_running();
  if (mission && lock.alert >= 0 && lock.alert <= 3 && lock.density >= 0 && lock.density <= 3)
    return ambient_target_cell(vehicles, lock.alert, lock.density);
  int alert = alert_level_get();
  // Clamped so that an alert outside the grid takes the nearest row instead of the 0 of an invalid
  // cell: 5 reads as 3.
  alert = alert < 0 ? 0 : (alert > 3 ? 3 : alert);
  const bool night = clock_is_night();
  const int density =
      vehicles ? (night ? r->night_veh_density : r->veh_density) : (night ? r->night_ped_density : r->ped_density);
  return ambient_target_cell(vehicles, alert, density);
}

bool group_has(const spawn_group_human* g, const character_info* type) {
  for (int i = 0; i < g->members.count; ++i)
    if (g->members.items[i] == type) return true;
  return false;
}

}  // namespace

int ambient_density_from_name(const char* text) {
  for (int i = 0; text && i < AMBIENT_DENSITY_LEVELS; ++i)
    if (strcasecmp(text, DENSITY_NAMES[i]) == 0) return i;
  return 0;
}

int ambient_spawn_info_read(const xml_node* table, int content, table_problems* problems) {
  // All packages share one list, so reading a second package replaces the first. Record pointers
  // handed out earlier refer to these same slots and show the new contents.
  record_list& list = content < 0 ? g_base : g_package;
  list.count = 0;
  int kept = 0;
  for (const xml_node* e = table ? xml_find_child(table, "ambient_spawn_info") : nullptr; e;
       e = xml_find_next(table, e, "ambient_spawn_info")) {
    // Tested before the read, which writes into the slot at the current count. The first record
    // past the capacity is noted and ends the loop.
    if (list.count >= list.capacity) {
      msg_set("More than %d ambient spawn info records: the rest are dropped", list.capacity);
      note(problems, e);
      break;
    }
    if (read_record(e, &list.records[list.count], problems)) {
      ++list.count;
      ++kept;
    }
  }
  return kept;
}

bool ambient_spawn_info_load(int content) {
  const profile_zone zone("ambient_spawn_info_load");
  bool failed = false;
  xml_node* table = gameplay_table_open(AMBIENT_SPAWN_INFO_FILE, content, false, &failed);
  // Set even when the package has no table: its list is then emptied below, which makes active()
  // fall back to the base records.
  if (content >= 0) g_active_package = content;
  if (!table) {
    (content < 0 ? g_base : g_package).count = 0;
    return !failed;
  }
  {
    table_problems problems{"ambient spawn info table", AMBIENT_SPAWN_INFO_FILE};
    ambient_spawn_info_read(table, content, &problems);
  }
  xtbl_close(table);
  return true;
}

// Record names point into the string pool, so both lists are emptied along with it. The mission
// locks are left alone.
void ambient_spawn_info_clear() {
  g_base.count = g_package.count = 0;
  g_active_package = -1;
  g_shared.count = 0;
  strings().reset();
}

void ambient_spawn_info_set_package(int content) { g_active_package = content; }

int ambient_spawn_info_count() { return active().count; }

const ambient_spawn_info* ambient_spawn_info_at(int index) {
  const record_list& list = active();
  return index >= 0 && index < list.count ? &list.records[index] : nullptr;
}

const ambient_spawn_info* ambient_spawn_info_find(const char* name) {
  if (!name || !name[0]) return nullptr;
  const record_list& list = active();
  for (int i = 0; i < list.count; ++i)
    if (strcasecmp(list.records[i].name, name) == 0) return &list.records[i];
  return nullptr;
}

const ambient_spawn_info* ambient_spawn_info_current() {
  const object* player = object_from_handle(local_player_handle());
  if (!player || !zone_is_loaded_at(&world_main(), player->position)) return nullptr;
  const district_info* d = district_record(district_handle_at(player->position));
  // The district names its record by text, matched against the active list at each call, so a
  // package's list in use decides what is found.
  return d ? ambient_spawn_info_find(d->ambient_spawn_info) : nullptr;
}

int ambient_target_cell(bool vehicles, int alert, int density) {
  if (alert < 0 || alert >= AMBIENT_ALERT_LEVELS || density < 0 || density >= AMBIENT_DENSITY_LEVELS) return 0;
  return vehicles ? VEHICLE_TARGETS[alert][density] : PED_TARGETS[alert][density];
}

int ambient_ped_target(const ambient_spawn_info* record) { return target_of(false, g_ped_lock, record); }
int ambient_vehicle_target(const ambient_spawn_info* record) { return target_of(true, g_vehicle_lock, record); }

int ambient_ped_quota(const ambient_spawn_info* record) {
  const int target = ambient_ped_target(record);
  // Rounds up in whole numbers: a target of 10 gives 13 / 4 = 3, and 30 gives 8. A target of 0
  // still yields a quota of 1, so the quota does not tell whether pedestrians are wanted at all.
  const int quota = (target + 3) / 4;
  return quota < 1 ? 1 : quota;
}

void ambient_spawn_lock_peds(int alert, int density) { g_ped_lock = {alert, density}; }
void ambient_spawn_lock_vehicles(int alert, int density) { g_vehicle_lock = {alert, density}; }
void ambient_spawn_locks_reset() { g_ped_lock = g_vehicle_lock = lock_pair{}; }

void ambient_spawn_types_collect() {
  const profile_zone zone("ambient_spawn_types_collect");
  g_shared.count = 0;
  const spawn_group_human* groups[AMBIENT_SPAWN_INFO_MAX];
  int group_count = 0;
  const record_list& list = active();
  for (int i = 0; i < list.count; ++i) {
    const spawn_group_human* g = list.records[i].npc_spawn_group;
    // A record without a human group counts as known and is left out; it does not empty the
    // intersection.
    bool known = !g;
    for (int k = 0; k < group_count && !known; ++k) known = groups[k] == g;
    if (!known) groups[group_count++] = g;
  }
  if (group_count == 0) return;
  // A kind present in every group must be in the first, so only its members need testing. With
  // groups {a, b, c} and {b, c}, b and c remain; with a single group all its members pass this
  // part.
  for (int m = 0; m < groups[0]->members.count; ++m) {
    const character_info* type = groups[0]->members.items[m];
    bool everywhere = true;
    for (int k = 1; k < group_count && everywhere; ++k) everywhere = group_has(groups[k], type);
    if (everywhere && ambient_group_slot(type) == 0) bounded_array_push(&g_shared, type);
  }
}

const fixed_array<const character_info*>& ambient_shared_kinds() { return g_shared; }

bool ambient_spawn_info_check(const xml_node* table, const char* label) {
  bool ok = true;
  {
    table_problems problems{"ambient spawn info table", label};
    // This fills the live base list, so running the check replaces the records loaded before, and
    // the clear below then empties everything.
    ambient_spawn_info_read(table, -1, &problems);
    ok = problems.report();
  }
  // The report's text is copied before the clear and set again after it, so that it ends up as the
  // last message.
  char reason[THREAD_MESSAGE_SIZE];
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  ambient_spawn_info_clear();
  msg_set("%s", reason);
  return ok;
}

bool ambient_spawn_info_check_register() {
  return table_check_register(AMBIENT_SPAWN_INFO_FILE, ambient_spawn_info_check);
}
