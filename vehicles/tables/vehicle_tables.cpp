/*
 * Keeps one process-wide set of vehicle records, fills it from the base tables and lays at most
 * one content package on top. A load goes through containers, cover, defaults and groups, vehicle
 * rows, shared cover and surface effects in that order, and ends early when a table fails. Package
 * rows overwrite a base record in place or go behind the base count, so unloading cuts the table
 * back to that count and reads the base rows again if one was overwritten. Lookups scan the array
 * in table order, and the kind tests cache what the loose name search finds until the records
 * change.
 */
#include "vehicles/tables/vehicle_tables.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "app/gameplay_tables.h"
#include "app/mission_flow.h"
#include "app/table_check.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "physics/character_listener.h"
#include "services/script_services.h"
#include "vehicles/tables/vehicle_containers.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_defaults.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/tables/vehicle_parse_set.h"
#include "vehicles/tables/wheel_surface_effects.h"
#include "vehicles/vehicle_population_hooks.h"
#include "weapons/turret_table.h"
#include "weapons/weapon_table.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// The parse context holds addresses of members of this same object, so it must not be copied or
// moved once built.
struct vehicle_table_data {
  vehicle_parse_set set;  // defaults, groups, the name, family and string pools
  vehicle_info records[VEHICLE_INFO_MAX];
  int count = 0;
  // A row is parsed here first, so a refused one never disturbs a record that vehicles point to.
  vehicle_info scratch;
  vehicle_cover_pool covers;
  vehicle_wheel_surface_effects surface;
  // Kept apart from the pools in `set`, so a package's strings can be dropped without touching
  // those of the base table.
  char package_string_memory[VEHICLE_PACKAGE_STRING_SIZE];
  string_pool package_strings;
  // The package whose vehicles are in the table, the count before it, and whether it replaced a
  // base record (the base table is read again when it unloads).
  int active_package = -1;
  // While a package is active, records below this index are base slots and the rest were appended:
  // with 150 saved and a count of 153, slots 150 to 152 are the package's.
  int saved_count = 0;
  bool base_replaced = false;
  // The kind tests' caches.
  bool kinds_cached[4] = {};
  // These four go with slots 0 to 3 of kinds_cached, in this order. A flag is set only after a
  // lookup found a record, so a null here with its flag set means a found record without a family.
  const char* caravan_family = nullptr;
  const char* apc_family = nullptr;
  const vehicle_info* min_jetter = nullptr;
  const vehicle_info* raider = nullptr;

  vehicle_table_data() {
    package_strings.attach(package_string_memory, sizeof package_string_memory, "vehicle package strings");
    set.context.covers = &covers;
    set.context.package_strings = &package_strings;
    set.context.interaction_find = vehicle_interaction_find;
  }
};

// Built on the first call and never deleted, so pointers into the records hold until the process
// ends.
vehicle_table_data& data() {
  static auto* tables = new vehicle_table_data;
  return *tables;
}

// Has to run after any change to the records: the caches hold family strings and record addresses
// whose contents a load can replace.
void forget_kinds() {
  vehicle_table_data& d = data();
  for (bool& cached : d.kinds_cached) cached = false;
  d.caravan_family = d.apc_family = nullptr;
  d.min_jetter = d.raider = nullptr;
}

// False stands for a file that did not open as well as for a read that failed; the parsed tree is
// closed in either outcome of the read.
template <typename read_fn>
bool load_file(const char* name, read_fn read) {
  xml_node* table = xtbl_open(name);
  if (!table) return false;
  bool ok = read(table);
  xtbl_close(table);
  return ok;
}

// Works on the half-open range from `from` up to but not including `to`, so equal bounds release
// nothing.
void release_rigs(int from, int to) {
  for (int i = from; i < to; ++i) vehicle_info_release_rig(&data().records[i]);
}

// Stores the parsed scratch record: over the record of its name, else appended.
bool store_vehicle(vehicle_table_data& d, int package, const xml_node* element) {
  int index = vehicle_info_index_by_name(d.scratch.name);
  if (index >= 0) {
    vehicle_info& old = d.records[index];
    // The old rig is released before the copy overwrites the only record holding it. The spawn
    // resource and the stream container belong to the slot rather than to the parsed row, so they
    // are carried across the copy.
    int32_t spawn_resource = old.spawn_resource_index;
    stream2_container* container = old.stream_container;
    vehicle_info_release_rig(&old);
    old = d.scratch;
    old.spawn_resource_index = spawn_resource;
    old.stream_container = container;
    // Only a base slot needs restoring later. With saved_count 150, a package row landing on index
    // 12 sets the flag, while one that repeats the package's own row at index 151 does not.
    if (package >= 0 && index < d.saved_count) d.base_replaced = true;
    return true;
  }
  if (d.count == VEHICLE_INFO_MAX) {
    msg_set("the vehicle \"%s\" is refused: the table holds %d vehicles.", d.scratch.name, VEHICLE_INFO_MAX);
    table_record_refused("vehicle table", VEHICLES_FILE, "Vehicle", d.count, element);
    debug_printf("%s\n", thread_message_buffer());
    // No record took over the scratch rig, so it is released here; on the two successful paths the
    // stored record owns it.
    vehicle_info_release_rig(&d.scratch);
    return false;
  }
  d.records[d.count++] = d.scratch;
  return true;
}

// The groups are read only after the defaults have loaded; a failure of either ends the base load
// before any vehicle row is read.
bool chain_base_tables() {
  vehicle_table_data& d = data();
  table_problems problems{"vehicle defaults table", VEHICLE_DEFAULTS_FILE};
  return vehicle_defaults_load(&d.set.defaults, &problems) && vehicle_groups_load();
}

// Saved names of one live vehicle across a reload.
struct saved_binding {
  char display_name[VEHICLE_DISPLAY_NAME_SAVE];
  char name[VEHICLE_DISPLAY_NAME_SAVE];
};

// A null name becomes empty text; a longer one is cut to 32 characters and the terminator.
void save_name(char* out, const char* text) { snprintf(out, VEHICLE_DISPLAY_NAME_SAVE, "%s", text ? text : ""); }

// Binds a live vehicle to the record of its saved display name. Two records with that name: the
// first, said once. None: the record of its row name, else it keeps its record (the array never
// moves), said once; a vehicle never ends without a record.
void rebind(const vehicle_info** live, const saved_binding& saved) {
  int index = vehicle_info_index_by_display_name(saved.display_name);
  if (index >= 0) {
    // The lookup returned the lowest index with this name, so a second holder can only come after
    // it. The break keeps it to one message per vehicle.
    for (int i = index + 1; i < vehicle_table_count(); ++i)
      if (data().records[i].display_name && strcasecmp(data().records[i].display_name, saved.display_name) == 0) {
        debug_printf(
            "vehicle tables: the display name \"%s\" is held by rows \"%s\" and \"%s\"; a vehicle takes the "
            "first.\n",
            saved.display_name, data().records[index].name, data().records[i].name);
        break;
      }
    *live = &data().records[index];
    return;
  }
  index = vehicle_info_index_by_name(saved.name);
  if (index >= 0) {
    debug_printf("vehicle tables: no record has the display name \"%s\" any more; a vehicle takes row \"%s\".\n",
                 saved.display_name, saved.name);
    *live = &data().records[index];
    return;
  }
  debug_printf("vehicle tables: neither \"%s\" nor \"%s\" is in the table any more; a vehicle keeps its record.\n",
               saved.display_name, saved.name);
}

// Only the haystack is lowered here: the caller must pass `lower_text` in lower case already.
// Characters after the first 255 of the haystack are not searched.
bool contains_lower(const char* haystack, const char* lower_text) {
  if (!haystack) return false;
  char lowered[256];
  size_t n = 0;
  for (; haystack[n] && n + 1 < sizeof lowered; ++n)
    lowered[n] = static_cast<char>(tolower(static_cast<unsigned char>(haystack[n])));
  lowered[n] = '\0';
  return strstr(lowered, lower_text) != nullptr;
}

// "message\nname", cut to the message's size.
void message_append(char* message, const char* name) {
  size_t used = strlen(message);
  if (used + 1 >= VEHICLE_FUZZY_MESSAGE_SIZE) return;
  message[used] = '\n';
  snprintf(message + used + 1, VEHICLE_FUZZY_MESSAGE_SIZE - used - 1, "%s", name ? name : "");
}

// Null equals nothing, not even another null, so records without a name or family never match each
// other through this.
bool same_text(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// The first resident record of the record's family, else the record itself.
const vehicle_info* resident_of_family(const vehicle_info* record) {
  if (!record->vehicle_family) return record;
  // The list has room for a pointer to each slot of the table and is put on the heap to keep it
  // off the stack.
  auto list = std::make_unique<vehicle_info_list>();
  return vehicle_family_list(list.get(), record->vehicle_family, true) ? list->items[0] : record;
}

// An exact row name wins at once, even after partial matches were counted. One partial match is
// returned; several give null and are listed by the second pass. With rows "car_a" and "car_b",
// the text "car" yields null and both names in the message.
const vehicle_info* fuzzy_by_row_name(const char* text, const char* lower, char* message) {
  const vehicle_info* first = nullptr;
  int candidates = 0;
  for (int i = 0; i < vehicle_table_count(); ++i) {
    const vehicle_info& record = data().records[i];
    if (same_text(record.name, text)) return &record;
    if (!contains_lower(record.name, lower)) continue;
    if (!first) first = &record;
    ++candidates;
  }
  if (candidates == 1) return first;
  for (int i = 0; candidates > 1 && i < vehicle_table_count(); ++i)
    if (contains_lower(data().records[i].name, lower)) message_append(message, data().records[i].name);
  return nullptr;
}

// The family of the record a loose name finds, cached in `family` once found.
bool same_family_as(const vehicle_info* record, int cache, const char* text, const char** family) {
  vehicle_table_data& d = data();
  if (!d.kinds_cached[cache]) {
    char message[VEHICLE_FUZZY_MESSAGE_SIZE];
    const vehicle_info* found = vehicle_info_find_fuzzy(text, message);
    // A miss is not cached, so the search runs again at the next test and can succeed once the
    // table is filled.
    if (!found) return false;
    *family = found->vehicle_family;
    d.kinds_cached[cache] = true;
  }
  // Families are compared by address, not by text: two records count as related only if they share
  // the same stored string.
  return record && *family && record->vehicle_family == *family;
}

// Compares addresses, so `record` must point into the table; a copy of the right record fails the
// test. The record found first stays the answer until forget_kinds runs.
bool is_record_of(const vehicle_info* record, int cache, const char* text, const vehicle_info** found) {
  vehicle_table_data& d = data();
  if (!d.kinds_cached[cache]) {
    char message[VEHICLE_FUZZY_MESSAGE_SIZE];
    *found = vehicle_info_find_fuzzy(text, message);
    if (!*found) return false;
    d.kinds_cached[cache] = true;
  }
  return record && record == *found;
}

}  // namespace

bool vehicle_tables_startup_step() {
  // The interaction records come first: the vehicle table finds them by name.
  if (!vehicle_interactions_load(&vehicle_interactions()))
    debug_printf("vehicle interactions: %s\n", thread_message_buffer());
  // The game runs without vehicles when their table is missing; tables that are there and cannot
  // be read stop the start with their reason.
  if (vehicle_tables_reload(nullptr, 0)) return true;
  // The reload also fails for a cover, defaults, group or surface effects table. With the vehicle
  // file present, any of these makes the step return false; without it the reason is only printed.
  if (cf_file_exists(VEHICLES_FILE)) return false;
  debug_printf("vehicle tables: %s\n", thread_message_buffer());
  return true;
}

vehicle_info* vehicle_table_records() { return data().records; }
int vehicle_table_count() { return data().count; }
const vehicle_info* vehicle_info_at(int index) {
  return index >= 0 && index < data().count ? &data().records[index] : nullptr;
}
// The subtraction counts records, not bytes. A slot at or past the count gives -1 although it lies
// inside the array.
int vehicle_info_index(const vehicle_info* record) {
  const vehicle_info* base = data().records;
  return record >= base && record < base + data().count ? static_cast<int>(record - base) : -1;
}
const vehicle_info* vehicle_group_at(int index) {
  return index >= 0 && index < data().set.group_count ? &data().set.groups[index] : nullptr;
}
int vehicle_group_count() { return data().set.group_count; }
vehicle_cover_pool& vehicle_table_covers() { return data().covers; }
const vehicle_wheel_surface_effects& vehicle_table_surface_effects() { return data().surface; }

void vehicle_tables_clear() {
  vehicle_table_data& d = data();
  // The rigs go first, while the counts still tell which records and groups are in use.
  release_rigs(0, d.count);
  for (int i = 0; i < d.set.group_count; ++i) vehicle_info_release_rig(&d.set.groups[i]);
  d.count = 0;
  // The parse context carries its own group count, which has to change together with the one in
  // the set.
  d.set.group_count = d.set.context.group_count = 0;
  d.set.defaults = vehicle_defaults{};
  d.set.names.reset();
  d.set.families.reset();
  d.set.strings.reset();
  d.package_strings.reset();
  vehicle_cover_pool_clear(&d.covers);
  d.surface = vehicle_wheel_surface_effects{};
  d.active_package = -1;
  d.saved_count = 0;
  d.base_replaced = false;
  forget_kinds();
}

bool vehicle_table_defaults_read(const xml_node* table) {
  table_problems problems{"vehicle defaults table", VEHICLE_DEFAULTS_FILE};
  return vehicle_defaults_read(&data().set.defaults, table, &problems);
}

bool vehicle_groups_read(const xml_node* table) {
  vehicle_parse_set& set = data().set;
  // A group read replaces the earlier groups completely, so their rigs are released before the
  // counts drop to zero.
  for (int i = 0; i < set.group_count; ++i) vehicle_info_release_rig(&set.groups[i]);
  set.group_count = set.context.group_count = 0;
  table_problems problems{"vehicle group table", VEHICLE_GROUPS_FILE};
  // The context now points to a local variable. The loop has no early return, so the reset to null
  // below is always reached before that local goes away.
  set.context.problems = &problems;
  int index = 0;
  bool ok = true;
  // `index` counts the elements met, refused ones included, and serves the reports; group_count
  // counts only those kept.
  for (const xml_node* group = xml_find_child(table, "Vehicle_Group"); group && ok;
       group = xml_find_next(table, group, "Vehicle_Group"), ++index) {
    if (set.group_count == VEHICLE_GROUP_MAX) {
      msg_set("the vehicle group \"%s\" is refused: the table holds %d groups.",
              xml_get_text(xtbl_find(group, "Name"), "?"), VEHICLE_GROUP_MAX);
      ok = table_record_refused("vehicle group table", VEHICLE_GROUPS_FILE, "Vehicle_Group", index, group);
    } else if (!set.add_group(group)) {
      // A group the parser refuses is reported and skipped: `ok` stays as it was and the next
      // group is read.
      table_record_refused("vehicle group table", VEHICLE_GROUPS_FILE, "Vehicle_Group", index, group);
      problems.note(group);
    }
  }
  set.context.problems = nullptr;
  return ok;
}

bool vehicle_groups_load() { return load_file(VEHICLE_GROUPS_FILE, vehicle_groups_read); }

bool vehicles_table_read(const xml_node* table, int package) {
  vehicle_table_data& d = data();
  if (package < 0) {
    // The base table rewrites the records in place from the first.
    release_rigs(0, d.count);
    // With the count at zero, the name lookup sees only rows of this read. A name that occurs
    // twice in the file therefore keeps one slot, holding the later row.
    d.count = 0;
  }
  table_problems problems{"vehicle table", VEHICLES_FILE};
  d.set.context.problems = &problems;
  int index = 0;
  for (const xml_node* element = xml_find_child(table, "Vehicle"); element;
       element = xml_find_next(table, element, "Vehicle"), ++index) {
    // Clearing without a release is right here: the rig of the row before was either handed to a
    // record or released.
    d.scratch = vehicle_info{};
    if (!vehicle_info_parse(&d.scratch, element, false, package >= 0, d.set.context)) {
      table_record_refused("vehicle table", VEHICLES_FILE, "Vehicle", index, element);
      problems.note(element);
      vehicle_info_release_rig(&d.scratch);
      continue;
    }
    // The result is left aside on purpose of the loop going on: in a full table a later row can
    // still replace a record of its name, which needs no free slot.
    store_vehicle(d, package, element);
  }
  d.set.context.problems = nullptr;
  // Rows may have been rewritten in place, so a cached family or record could now describe another
  // vehicle.
  forget_kinds();
  return true;
}

bool vehicles_table_load(int package) {
  xml_node* table = package < 0 ? xtbl_open(VEHICLES_FILE) : xtbl_open_dlc(package, VEHICLES_FILE);
  if (!table) return false;
  bool ok = vehicles_table_read(table, package);
  xtbl_close(table);
  return ok;
}

// Needs the complete table, because the record with the cover may come after the one without. Take
// one family with no cover at row 2, cover A at 5, none at 7 and cover B at 9: row 2 takes A, row
// 7 then finds A at row 2, and row 9 keeps B.
void vehicle_info_share_family_cover() {
  vehicle_table_data& d = data();
  for (int i = 0; i < d.count; ++i) {
    vehicle_info& record = d.records[i];
    if (record.cover || !record.vehicle_family) continue;
    for (int j = 0; j < d.count; ++j)
      if (d.records[j].cover && d.records[j].vehicle_family == record.vehicle_family) {
        record.cover = d.records[j].cover;
        break;
      }
  }
}

bool vehicle_tables_reload(const vehicle_info** live, int live_count) {
  return vehicle_tables_reload_with(live, live_count, [] {
    vehicle_table_data& d = data();
    release_rigs(0, d.count);
    const bool ok = vehicle_tables_load_dlc(-1);
    if (d.active_package >= 0) {
      // The base table may now have another number of rows, so the boundary is taken again before
      // the package goes on top. Only the base load decides the result.
      d.saved_count = d.count;
      d.package_strings.reset();
      vehicle_tables_load_dlc(d.active_package);
    }
    return ok;
  });
}

// Saving has to come before `load` and rebinding after it. If "sedan" moves from row 4 to row 5, a
// vehicle still pointing at row 4 would turn into whatever stands there now. Rebinding also runs
// when `load` fails, and null entries stay null.
bool vehicle_tables_reload_with(const vehicle_info** live, int live_count, bool (*load)()) {
  std::vector<saved_binding> saved(static_cast<size_t>(live_count > 0 ? live_count : 0));
  for (int i = 0; i < live_count; ++i) {
    save_name(saved[i].display_name, live[i] ? live[i]->display_name : nullptr);
    save_name(saved[i].name, live[i] ? live[i]->name : nullptr);
  }
  bool ok = load();
  vehicle_spawn_resources_update();
  for (int i = 0; i < live_count; ++i)
    if (live[i]) rebind(&live[i], saved[i]);
  forget_kinds();
  return ok;
}

// Defaults and groups are read for the base only; a package builds on those in memory. Cover
// precedes the vehicles so that its entries are in the pool the parse context points to. A failure
// leaves the results of the earlier steps in place.
bool vehicle_tables_load_dlc(int package) {
  vehicle_table_data& d = data();
  vehicle_containers_build(package);
  if (package < 0) vehicle_cover_pool_clear(&d.covers);
  table_problems cover_problems{"vehicle cover table", VEHICLE_COVER_FILE};
  if (!vehicle_cover_table_load(package, &d.covers, &d.set.names, &cover_problems)) return false;
  if (package < 0 && !chain_base_tables()) return false;
  if (!vehicles_table_load(package)) return false;
  vehicle_info_share_family_cover();
  return vehicle_surface_effects_load(&d.surface);
}

// Has to follow a load before a search for resident vehicles, since that search asks the
// population hooks about this index.
void vehicle_spawn_resources_update() {
  vehicle_table_data& d = data();
  vehicle_population_hooks& population = vehicle_population_hooks_get();
  for (int i = 0; i < d.count; ++i)
    d.records[i].spawn_resource_index =
        d.records[i].stream_container
            ? population.spawn_resource_register(d.records[i].stream_container, d.records[i].vehicle_family)
            : -1;
}

bool vehicle_tables_package_load(int package) {
  // A package without a vehicle file of its own is no failure: true is returned and the active
  // package stays.
  char name[64];
  if (package < 0 || !xtbl_dlc_file_name(name, sizeof name, package, VEHICLES_FILE) || !cf_file_exists(name))
    return true;
  vehicle_table_data& d = data();
  // Unloading the former package first brings the count back to the base rows, which is what
  // saved_count must record.
  if (d.active_package >= 0) vehicle_tables_package_unload(d.active_package);
  d.covers.package_count = 0;
  d.saved_count = d.count;
  d.base_replaced = false;
  d.package_strings.reset();
  // Set before the load, so that after a failure an unload still removes the rows that got in.
  d.active_package = package;
  // Interactions come before the vehicles because the vehicle parser is given a lookup into them.
  vehicle_interactions_load_dlc(&vehicle_interactions(), package);
  bool ok = vehicle_tables_load_dlc(package);
  vehicle_spawn_resources_update();
  return ok;
}

bool vehicle_tables_package_unload(int package) {
  vehicle_table_data& d = data();
  if (d.active_package < 0 || d.active_package != package) return true;
  // Runs before the count is cut, since the count marks the end of the package's rows. With 150
  // saved and 153 in use, slots 150 to 152 are released.
  release_rigs(d.saved_count, d.count);
  d.count = d.saved_count;
  d.active_package = -1;
  vehicle_interactions_unload_dlc(&vehicle_interactions());
  vehicle_cover_package_release(&d.covers);
  bool ok = true;
  // A replaced base record holds the package's strings: the base table puts it back.
  if (d.base_replaced) ok = vehicles_table_load(-1);
  d.base_replaced = false;
  // Only now may the package strings go: until the base rows were read again, a replaced record
  // still pointed to them.
  d.package_strings.reset();
  vehicle_spawn_resources_update();
  forget_kinds();
  return ok;
}

int vehicle_tables_active_package() { return data().active_package; }

bool vehicle_tables_hooks_register() {
  // The static runs the registration once and later calls repeat its result. The unload hook is
  // added only if the load hook was accepted.
  static const bool added =
      gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "vehicle tables", vehicle_tables_package_load) &&
      gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "vehicle tables", vehicle_tables_package_unload);
  return added;
}

int vehicle_info_index_by_name(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < data().count; ++i)
    if (same_text(data().records[i].name, name)) return i;
  return -1;
}

const vehicle_info* vehicle_info_find(const char* name) { return vehicle_info_at(vehicle_info_index_by_name(name)); }

// Display names need not be unique; the lowest row wins.
int vehicle_info_index_by_display_name(const char* text) {
  if (!text) return -1;
  for (int i = 0; i < data().count; ++i)
    if (same_text(data().records[i].display_name, text)) return i;
  return -1;
}

// Compares the family by text, so the caller may pass its own string. The list can hold the whole
// table and cannot overflow.
bool vehicle_family_list(vehicle_info_list* list, const char* family, bool resident_only) {
  list->count = 0;
  if (!family) return false;
  vehicle_population_hooks& population = vehicle_population_hooks_get();
  for (int i = 0; i < data().count; ++i) {
    const vehicle_info& record = data().records[i];
    if (!same_text(record.vehicle_family, family)) continue;
    if (resident_only && !population.vehicle_resident_check(record.spawn_resource_index)) continue;
    list->items[list->count++] = &record;
  }
  return list->count > 0;
}

// An exact family or display name ends the search at once; partial matches look at the family, or
// at the display name when there is no family. Here several matches still give a record, together
// with the list of names, unlike the search by row name.
const vehicle_info* vehicle_info_find_fuzzy(const char* text, char* message) {
  message[0] = '\0';
  if (!text) return nullptr;
  char lower[128];
  snprintf(lower, sizeof lower, "%s", text);
  for (char* c = lower; *c; ++c) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
  const vehicle_info* candidates[VEHICLE_INFO_MAX];
  int count = 0;
  for (int i = 0; i < data().count; ++i) {
    const vehicle_info& record = data().records[i];
    if (same_text(record.vehicle_family, text)) return resident_of_family(&record);
    if (same_text(record.display_name, text)) return &record;
    if (contains_lower(record.vehicle_family ? record.vehicle_family : record.display_name, lower))
      candidates[count++] = &record;
  }
  if (count == 1) return resident_of_family(candidates[0]);
  if (count > 1) {
    const vehicle_info* resident = nullptr;
    for (int i = 0; i < count; ++i) {
      message_append(message, candidates[i]->display_name);
      if (!resident && candidates[i]->vehicle_family) {
        const vehicle_info* found = resident_of_family(candidates[i]);
        // Only a resident other than the candidate itself counts. If row 3 has no resident
        // relative and the first resident of row 8's family is row 9, row 9 is returned; if no
        // candidate leads to another record, the first candidate is.
        if (found != candidates[i]) resident = found;
      }
    }
    return resident ? resident : candidates[0];
  }
  return message[0] ? nullptr : fuzzy_by_row_name(text, lower, message);
}

bool vehicle_is_tank(const vehicle_info* record) {
  return record && (record->special_vehicle_type == SPECIAL_VEHICLE_TANK ||
                    record->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK);
}
bool vehicle_has_mine_turret(const vehicle_info* record) {
  if (!record) return false;
  // Bounded by the array size as well as by the record's own count, so a larger count cannot read
  // past the mounts.
  for (int i = 0; i < record->mount_count && i < VEHICLE_MOUNT_MAX; ++i) {
    const turret_info* turret = record->mounts[i].attachedturret;
    if (!turret) continue;
    for (const weapon_info* weapon : {turret->primary_weapon, turret->secondary_weapon})
      if (weapon && weapon->weapon_class == WEAPON_CLASS_THROWN_MINE) return true;
  }
  return false;
}
bool vehicle_is_caravan_bus(const vehicle_info* record) {
  return same_family_as(record, 0, "CaravanBus", &data().caravan_family);
}
bool vehicle_is_apc(const vehicle_info* record) { return same_family_as(record, 1, "APC", &data().apc_family); }
bool vehicle_is_min_jetter(const vehicle_info* record) {
  return is_record_of(record, 2, "min_jetter", &data().min_jetter);
}
bool vehicle_is_raider(const vehicle_info* record) { return is_record_of(record, 3, "raider", &data().raider); }

// The test for a missing local player matters: without it, an empty vehicle whose driver handle is
// also none would pass as the player's.
bool vehicle_is_kept_player_vehicle(uint32_t driver_handle) {
  return mission_flow.running_mission >= 0 && script_services_get().avoid_despawning_requested() &&
         local_player_handle() != OBJECT_HANDLE_NONE && driver_handle == local_player_handle();
}

bool object_outside_ancestry_filter(const object* candidate, const object* excluded) {
  if (!candidate) return true;
  if (candidate->type == 0) return false;
  // What the character controller pushes aside (light, small loose objects) is no obstacle either.
  if (object_is_pushed_away(const_cast<object*>(candidate), false)) return false;
  // Climbs from the candidate to its root. For a crate on a trailer on an excluded truck, it meets
  // the truck at the third step and answers false. A parent handle that gives no object ends the
  // climb, and the candidate is accepted.
  for (const object* at = candidate; at;) {
    if (at == excluded) return false;
    if (at->parent_handle == OBJECT_HANDLE_NONE) return true;
    at = object_from_handle(at->parent_handle);
  }
  return true;
}
