/*
 * Reads named lists of character and vehicle types from tables into two fixed pools and answers
 * lookups by name, checksum or team. Each reader runs an element through begin_group, add_member
 * and end_group, which refuse bad groups and give their records back. Base and package groups
 * share the pools and one string pool, so a package is bracketed by spawn_groups_package_begin and
 * spawn_groups_package_unload, with the base tables loaded before. The default slots only point
 * into the pools and have to be cleared or resolved again when groups are freed.
 */
#include "ai/population/spawn_groups.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/population/spawn_helpers.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/string_pool.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/tables/vehicle_tables.h"

namespace {

locked_pool_of<spawn_group_human, SPAWN_GROUP_HUMAN_MAX> g_human_pool("spawn group human");
locked_pool_of<spawn_group_vehicle, SPAWN_GROUP_VEHICLE_MAX> g_vehicle_pool("spawn group vehicle");

char g_string_block[SPAWN_GROUP_STRINGS_SIZE];
string_pool g_strings;
bool g_strings_ready = false;

// Attaches the block on first use, so callers must come through here and not use g_strings
// directly.
string_pool& strings() {
  if (!g_strings_ready) {
    g_strings.attach(g_string_block, sizeof g_string_block, "Spawn Group strings");
    g_strings_ready = true;
  }
  return g_strings;
}

const spawn_group_human* g_human_fallback[SPAWN_GROUP_TEAMS] = {};
const spawn_group_vehicle* g_vehicle_fallback[SPAWN_GROUP_TEAMS] = {};
const spawn_group_human* g_human_package_default[SPAWN_GROUP_TEAMS] = {};
const spawn_group_vehicle* g_vehicle_package_default[SPAWN_GROUP_TEAMS] = {};

spawn_group_human* g_package_humans_store[SPAWN_GROUP_PACKAGE_HUMAN_MAX];
spawn_group_vehicle* g_package_vehicles_store[SPAWN_GROUP_PACKAGE_VEHICLE_MAX];
// Package groups live in the same pools as the base groups; these lists tell them apart, so that
// unloading frees only them.
fixed_array<spawn_group_human*> g_package_humans{g_package_humans_store, SPAWN_GROUP_PACKAGE_HUMAN_MAX, 0};
fixed_array<spawn_group_vehicle*> g_package_vehicles{g_package_vehicles_store, SPAWN_GROUP_PACKAGE_VEHICLE_MAX, 0};

// The fallback group names, by team: korrid, VIZ, civilians (the korrid group), vururedos.
constexpr const char* FALLBACK_NAMES[SPAWN_GROUP_TEAMS] = {"Default Korid", "Default VIZ", "Default Korid",
                                                           "Default Vururedo"};

const character_info* table_human_find(const char* name) { return character_info_find(name); }
const vehicle_info* table_vehicle_find(const char* name) { return vehicle_info_find(name); }
constexpr spawn_group_sources DEFAULT_SOURCES{table_human_find, table_vehicle_find};
spawn_group_sources g_sources = DEFAULT_SOURCES;

void note(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
}

// The text is compared, ignoring case, only when the checksums agree; with a null name the
// checksum alone decides. The first match in pool order wins.
template <typename G, uint16_t N>
G* find_in(locked_pool_of<G, N>& pool, const char* name, uint32_t checksum) {
  for (G* g = pool.first(); g; g = pool.next(g))
    if (g->name_checksum == checksum && (!name || strcasecmp(g->name, name) == 0)) return g;
  return nullptr;
}

// The common frame of one group: its record, name and list; the members are the caller's.
template <typename G, uint16_t N>
G* begin_group(locked_pool_of<G, N>& pool, const xml_node* element, const char* list_name, const xml_node** list,
               table_problems* problems) {
  G* g = pool.take();
  if (!g) return nullptr;
  // A pool record can have served another group before, so its fields are set anew and the member
  // array is tied to the record's own storage.
  g->name = nullptr;
  g->name_checksum = 0;
  g->members = {g->storage, SPAWN_GROUP_MEMBERS_MAX, 0};
  const char* name = xtbl_get_text(element, "name");
  if (!name || !name[0]) {
    msg_set("A spawn group without \"name\" is skipped");
    note(problems, element);
    pool.free(g);
    return nullptr;
  }
  // The group keeps the pool's string and not the element's, because load_table closes the table
  // after reading.
  if (!(g->name = strings().intern(name))) {
    msg_set("The spawn group \"%s\" is skipped: the \"Spawn Group strings\" pool is full", name);
    note(problems, element);
    pool.free(g);
    return nullptr;
  }
  g->name_checksum = name_crc(g->name, 0);
  if (!(*list = xtbl_find(element, list_name))) {
    msg_set("The spawn group \"%s\" has no \"%s\"", name, list_name);
    note(problems, element);
    pool.free(g);
    return nullptr;
  }
  return g;
}

// Ends a group: refused without members; a package group joins the package list (refused when
// the list is full, since its name goes with the package).
template <typename G, uint16_t N>
bool end_group(locked_pool_of<G, N>& pool, G* g, int package, fixed_array<G*>* package_list, const xml_node* element,
               table_problems* problems) {
  const char* reason = nullptr;
  // Emptiness is tested first so that a group about to be freed never enters the package list,
  // whose entries are freed again at unload. The name of a refused group stays in the string pool
  // until that is reset or released.
  if (g->members.count == 0)
    reason = "lists no known type";
  else if (package >= 0 && bounded_array_push(package_list, g) < 0)
    reason = "does not fit the package's group list";
  if (!reason) return true;
  msg_set("The spawn group \"%s\" is skipped: it %s", g->name, reason);
  note(problems, element);
  pool.free(g);
  return false;
}

template <typename T>
bool add_member(fixed_array<const T*>* members, const T* type, const char* group, bool* cut, const xml_node* node,
                table_problems* problems) {
  // A repeated type is dropped, so naming one twice does not raise its share of the group.
  for (int i = 0; i < members->count; ++i)
    if (members->items[i] == type) return false;
  if (bounded_array_push(members, type) >= 0) return true;
  // The flag belongs to one group: the 257th distinct type is reported, and those after it are
  // dropped without another message.
  if (!*cut) {
    msg_set("The spawn group \"%s\" lists more than %d types: the first %d are kept", group, SPAWN_GROUP_MEMBERS_MAX,
            SPAWN_GROUP_MEMBERS_MAX);
    note(problems, node);
    *cut = true;
  }
  return false;
}

bool load_table(const char* file, int package, int (*read)(const xml_node*, int, table_problems*)) {
  bool failed = false;
  xml_node* table = gameplay_table_open(file, package, false, &failed);
  if (!table) {
    // A base table that is absent without an error counts as an empty one, and reading null
    // empties the pool. For a package the same absence changes nothing and is still a success.
    if (package < 0 && !failed) read(nullptr, package, nullptr);
    return !failed;
  }
  read(table, package, nullptr);
  xtbl_close(table);
  return true;
}

}  // namespace

spawn_group_sources& spawn_group_sources_get() { return g_sources; }
void spawn_group_sources_reset() { g_sources = DEFAULT_SOURCES; }

int spawn_group_human_read(const xml_node* table, int package, table_problems* problems) {
  // The base read frees the whole pool, package groups included, so the package defaults are
  // cleared with it. The package list and the fallback slots are left to the caller, which must
  // reset them as spawn_groups_load and spawn_groups_clear do.
  if (package < 0) {
    while (spawn_group_human* g = g_human_pool.first()) g_human_pool.free(g);
    for (auto& slot : g_human_package_default) slot = nullptr;
  }
  int kept = 0;
  for (const xml_node* e = table ? xml_find_child(table, "spawn_group_human") : nullptr; e;
       e = xml_find_next(table, e, "spawn_group_human")) {
    // begin_group returns null for a refused element as well as for an empty pool. Testing the
    // pool here ends the loop in the second case instead of trying each remaining element.
    if (g_human_pool.free_count() == 0) break;  // a full pool ends the table
    const xml_node* list = nullptr;
    spawn_group_human* g = begin_group(g_human_pool, e, "human_list", &list, problems);
    if (!g) continue;
    g->single_team = true;
    bool cut = false;
    for (const xml_node* t = xml_find_child(list, "human_type"); t; t = xml_find_next(list, t, "human_type")) {
      const character_info* type = g_sources.human_find(xml_get_text(t, ""));
      if (!type || !add_member(&g->members, type, g->name, &cut, t, problems)) continue;
      // Comparing with the first member is enough, and the flag never turns back: teams 1, 1, 2, 1
      // give true, true, false, false.
      if (g->members.count > 1 && g->single_team) g->single_team = g->members.items[0]->team == type->team;
    }
    kept += end_group(g_human_pool, g, package, &g_package_humans, e, problems);
  }
  return kept;
}

int spawn_group_vehicle_read(const xml_node* table, int package, table_problems* problems) {
  if (package < 0) {
    while (spawn_group_vehicle* g = g_vehicle_pool.first()) g_vehicle_pool.free(g);
    for (auto& slot : g_vehicle_package_default) slot = nullptr;
  }
  int kept = 0;
  for (const xml_node* e = table ? xml_find_child(table, "spawn_group_vehicle") : nullptr; e;
       e = xml_find_next(table, e, "spawn_group_vehicle")) {
    if (g_vehicle_pool.free_count() == 0) break;
    const xml_node* list = nullptr;
    spawn_group_vehicle* g = begin_group(g_vehicle_pool, e, "vehicle_list", &list, problems);
    if (!g) continue;
    bool cut = false;
    for (const xml_node* t = xml_find_child(list, "vehicle_type"); t; t = xml_find_next(list, t, "vehicle_type")) {
      const vehicle_info* type = g_sources.vehicle_find(xml_get_text(t, ""));
      // A type without streaming container cannot be spawned: it stays out of the group.
      if (type && type->stream_container) add_member(&g->members, type, g->name, &cut, t, problems);
    }
    kept += end_group(g_vehicle_pool, g, package, &g_package_vehicles, e, problems);
  }
  return kept;
}

bool spawn_group_human_load_table(int package) {
  return load_table(SPAWN_GROUP_HUMAN_FILE, package, spawn_group_human_read);
}
bool spawn_group_vehicle_load_table(int package) {
  return load_table(SPAWN_GROUP_VEHICLE_FILE, package, spawn_group_vehicle_read);
}

// Looks the names up in the pools, so it has to run after the base tables are read. A name not
// found leaves a null slot; teams 0 and 2 share one name and therefore one group.
void spawn_group_fallbacks_update() {
  for (int team = 0; team < SPAWN_GROUP_TEAMS; ++team) {
    g_human_fallback[team] = spawn_group_human_find(FALLBACK_NAMES[team]);
    g_vehicle_fallback[team] = spawn_group_vehicle_find(FALLBACK_NAMES[team]);
  }
}

bool spawn_groups_load() {
  const profile_zone zone("spawn_groups_load");
  strings().reset();
  for (int team = 0; team < SPAWN_GROUP_TEAMS; ++team) {
    g_human_fallback[team] = nullptr;
    g_vehicle_fallback[team] = nullptr;
  }
  g_package_humans.count = 0;
  g_package_vehicles.count = 0;
  const bool ok = spawn_group_human_load_table(-1) && spawn_group_vehicle_load_table(-1);
  spawn_group_fallbacks_update();
  return ok;
}

// Works from the package lists, so it belongs after the package's tables are read. When several
// groups qualify for one team, the last in the list wins.
void spawn_group_defaults_update() {
  for (int team = 0; team < SPAWN_GROUP_TEAMS; ++team) {
    g_human_package_default[team] = nullptr;
    g_vehicle_package_default[team] = nullptr;
  }
  char lower[SPAWN_NAME_BUFFER];
  for (int i = 0; i < g_package_humans.count; ++i) {
    const spawn_group_human* g = g_package_humans.items[i];
    if (!string_lower_copy(g->name, lower) || !strstr(lower, "default")) continue;
    // A group of mixed teams yields -1 here and cannot become a default.
    const int team = spawn_group_human_team(g);
    if (team >= 0 && team < SPAWN_GROUP_TEAMS) g_human_package_default[team] = g;
  }
  for (int i = 0; i < g_package_vehicles.count; ++i) {
    const spawn_group_vehicle* g = g_package_vehicles.items[i];
    if (g->members.count == 0 || !string_lower_copy(g->name, lower) || !strstr(lower, "default")) continue;
    // Vehicle groups carry no single-team flag, so the first member's team stands for the whole
    // group.
    const int team = g->members.items[0]->default_team;
    if (team >= 0 && team < SPAWN_GROUP_TEAMS) g_vehicle_package_default[team] = g;
  }
}

// The mark divides base names from package names, so it must be taken after the base tables and
// before the package's tables are read.
void spawn_groups_package_begin() {
  g_package_humans.count = 0;
  g_package_vehicles.count = 0;
  strings().get_mark();
}

void spawn_groups_package_unload() {
  // The groups go back to their pools before the names are released, since their name pointers
  // lead into that part of the string pool.
  for (int i = 0; i < g_package_humans.count; ++i) g_human_pool.free(g_package_humans.items[i]);
  for (int i = 0; i < g_package_vehicles.count; ++i) g_vehicle_pool.free(g_package_vehicles.items[i]);
  g_package_humans.count = 0;
  g_package_vehicles.count = 0;
  strings().release_to_saved_mark();
  // These slots would otherwise point at freed groups; once they are null, the default lookups
  // give the fallback groups again.
  for (int team = 0; team < SPAWN_GROUP_TEAMS; ++team) {
    g_human_package_default[team] = nullptr;
    g_vehicle_package_default[team] = nullptr;
  }
}

void spawn_groups_clear() {
  // Reading a null table with package -1 serves to empty a pool and its package defaults. It comes
  // before the string reset because the groups' names point into that block.
  spawn_group_human_read(nullptr, -1, nullptr);
  spawn_group_vehicle_read(nullptr, -1, nullptr);
  strings().reset();
  g_package_humans.count = 0;
  g_package_vehicles.count = 0;
  for (int team = 0; team < SPAWN_GROUP_TEAMS; ++team) {
    g_human_fallback[team] = nullptr;
    g_vehicle_fallback[team] = nullptr;
  }
}

const spawn_group_human* spawn_group_human_find(const char* name) {
  return name ? find_in(g_human_pool, name, name_crc(name, 0)) : nullptr;
}
const spawn_group_vehicle* spawn_group_vehicle_find(const char* name) {
  return name ? find_in(g_vehicle_pool, name, name_crc(name, 0)) : nullptr;
}
// A checksum of 0 is taken as no group and is not searched for.
const spawn_group_human* spawn_group_human_find_crc(uint32_t checksum) {
  return checksum ? find_in(g_human_pool, nullptr, checksum) : nullptr;
}
const spawn_group_vehicle* spawn_group_vehicle_find_crc(uint32_t checksum) {
  return checksum ? find_in(g_vehicle_pool, nullptr, checksum) : nullptr;
}

// A package's group hides the base one. The result is null for a team outside 0 to 3 or when
// neither slot is set, so callers must test it.
const spawn_group_human* spawn_group_human_default(int team) {
  if (team < 0 || team >= SPAWN_GROUP_TEAMS) return nullptr;
  return g_human_package_default[team] ? g_human_package_default[team] : g_human_fallback[team];
}
const spawn_group_vehicle* spawn_group_vehicle_default(int team) {
  if (team < 0 || team >= SPAWN_GROUP_TEAMS) return nullptr;
  return g_vehicle_package_default[team] ? g_vehicle_package_default[team] : g_vehicle_fallback[team];
}

int spawn_group_human_team(const spawn_group_human* g) {
  return g && g->single_team && g->members.count > 0 ? g->members.items[0]->team : -1;
}

int spawn_groups_human_used() { return g_human_pool.used_count(); }
int spawn_groups_vehicle_used() { return g_vehicle_pool.used_count(); }

namespace {

// The check reads the structure only: every type name stands for one known type here (the names
// themselves are checked against the character and vehicle tables of the same folder).
char g_check_container;
character_info g_check_human;
vehicle_info g_check_vehicle;
// One object answers for every non-empty name, so a list of three names gives one member, enough
// to pass end_group. An empty name stays unknown, and a list with nothing else is refused.
const character_info* check_human(const char* name) { return name && name[0] ? &g_check_human : nullptr; }
const vehicle_info* check_vehicle(const char* name) { return name && name[0] ? &g_check_vehicle : nullptr; }

// Reads into the live pools as a base table and empties them afterwards, so groups loaded before
// the call are gone and have to be loaded again.
bool check_table(const xml_node* table, const char* label, int (*read)(const xml_node*, int, table_problems*)) {
  const spawn_group_sources saved = g_sources;
  g_sources = {check_human, check_vehicle};
  // The vehicle reader leaves out types whose container is null; the address of a dummy byte
  // passes that test and is not used as a container here.
  g_check_vehicle.stream_container = reinterpret_cast<stream2_container*>(&g_check_container);
  bool ok = true;
  {
    table_problems problems{"spawn group table", label};
    read(table, -1, &problems);
    ok = problems.report();
  }
  char reason[THREAD_MESSAGE_SIZE];
  // The message is copied out before the clean-up and set again at the end, so the caller finds
  // the check's own words whatever happens to the thread's text in between.
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  spawn_groups_clear();
  g_sources = saved;
  msg_set("%s", reason);
  return ok;
}

}  // namespace

bool spawn_group_human_check(const xml_node* table, const char* label) {
  return check_table(table, label, spawn_group_human_read);
}
bool spawn_group_vehicle_check(const xml_node* table, const char* label) {
  return check_table(table, label, spawn_group_vehicle_read);
}

// The vehicle check is registered only if the human one was accepted.
bool spawn_groups_check_register() {
  return table_check_register(SPAWN_GROUP_HUMAN_FILE, spawn_group_human_check) &&
         table_check_register(SPAWN_GROUP_VEHICLE_FILE, spawn_group_vehicle_check);
}
