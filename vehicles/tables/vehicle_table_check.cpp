/*
 * Checks vehicle tables by parsing them into short-lived memory and reducing the outcome to pass
 * or fail. Where a table builds on others, those are read first from the same folder. A refused
 * read ends the check at once with the reader's message, while problems that were only noted
 * collect in a list whose report gives the final result. The registration function at the end ties
 * the checks to their file names.
 */
#include "vehicles/tables/vehicle_table_check.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_defaults.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/tables/vehicle_parse_set.h"
#include "vehicles/tables/wheel_surface_effects.h"

namespace {

// The file `name` in the folder of `label`.
std::string beside(const char* label, const char* name) {
  const char* slash = strrchr(label, '/');
  // The slash is kept: for "tables/dlc01_x.xtbl" the first 7 characters, "tables/", go before the
  // name. A label without a slash gives the bare name.
  return slash ? std::string(label, static_cast<size_t>(slash - label + 1)) + name : std::string(name);
}

bool is_package(const char* label) {
  const char* slash = strrchr(label, '/');
  const char* file = slash ? slash + 1 : label;
  // Only the file name counts: "dlc/x.xtbl" is no package, "tables/dlc01_x.xtbl" is one.
  return strncmp(file, "dlc", 3) == 0;
}

// Reads a table of the same folder; false with the reason when it is missing or refused.
template <typename read_fn>
bool read_beside(const char* label, const char* name, read_fn read) {
  std::string path = beside(label, name);
  xml_node* table = xtbl_open(path.c_str());
  if (!table) {
    char reason[THREAD_MESSAGE_SIZE];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    msg_set("\"%s\" is read with the %s beside it: %s", label, name, reason);
    return false;
  }
  // The callback must finish with the nodes before it returns, since the table is closed right
  // after it, whatever the result.
  bool ok = read(table);
  xtbl_close(table);
  return ok;
}

bool read_groups(vehicle_parse_set& tables, const xml_node* table, const char* label, table_problems* problems) {
  int index = 0;
  // The pointer stays in the context after the return, so a caller that goes on parsing with the
  // same set has to put its own list there.
  tables.context.problems = problems;
  for (const xml_node* group = xml_find_child(table, "Vehicle_Group"); group;
       group = xml_find_next(table, group, "Vehicle_Group"), ++index)
    if (!tables.add_group(group))
      return table_record_refused("vehicle group table", label, "Vehicle_Group", index, group);
  return true;
}

bool read_defaults_beside(vehicle_parse_set& tables, const char* label) {
  // With no problem list, oddities in the defaults are not counted against the table being
  // checked; only a failed read stops it.
  return read_beside(label, VEHICLE_DEFAULTS_FILE,
                     [&](const xml_node* table) { return vehicle_defaults_read(&tables.defaults, table, nullptr); });
}

bool check_defaults(const xml_node* table, const char* label) {
  table_problems problems{"vehicle defaults table", label};
  auto defaults = std::make_unique<vehicle_defaults>();
  return vehicle_defaults_read(defaults.get(), table, &problems) && problems.report();
}

bool check_groups(const xml_node* table, const char* label) {
  // The set's three string buffers alone take 25088 bytes (8192 + 512 + 16384), so it is kept on
  // the heap.
  auto tables = std::make_unique<vehicle_parse_set>();
  if (!read_defaults_beside(*tables, label)) return false;
  table_problems problems{"vehicle group table", label};
  return read_groups(*tables, table, label, &problems) && problems.report();
}

bool check_vehicles(const xml_node* table, const char* label) {
  auto tables = std::make_unique<vehicle_parse_set>();
  // The order matters: groups are parsed with the defaults in the context, and vehicles with both.
  if (!read_defaults_beside(*tables, label)) return false;
  if (!read_beside(label, VEHICLE_GROUPS_FILE,
                   [&](const xml_node* groups) { return read_groups(*tables, groups, label, nullptr); }))
    return false;
  table_problems problems{"vehicle table", label};
  tables->context.problems = &problems;
  auto scratch = std::make_unique<vehicle_info>();
  int index = 0;
  for (const xml_node* vehicle = xml_find_child(table, "Vehicle"); vehicle;
       vehicle = xml_find_next(table, vehicle, "Vehicle"), ++index) {
    // Equality makes this note appear once, at the first vehicle past the limit. The loop still
    // parses the rest, so a refused record among them is found too.
    if (index == VEHICLE_INFO_MAX) {
      msg_set("more than %d vehicles: the rest are dropped.", VEHICLE_INFO_MAX);
      problems.note(vehicle);
    }
    bool ok = vehicle_info_parse(scratch.get(), vehicle, false, is_package(label), tables->context);
    // One scratch record serves the whole loop, so its rig is released after a failed parse as
    // well, before the record is filled again.
    vehicle_info_release_rig(scratch.get());
    if (!ok) return table_record_refused("vehicle table", label, "Vehicle", index, vehicle);
  }
  return problems.report();
}

bool check_cover(const xml_node* table, const char* label) {
  auto pool = std::make_unique<vehicle_cover_pool>();
  auto tables = std::make_unique<vehicle_parse_set>();
  table_problems problems{"vehicle cover table", label};
  // Only the name pool of the parse set is used here, and the verdict rests on the problem list
  // alone.
  vehicle_cover_table_read(table, is_package(label) ? 0 : -1, pool.get(), &tables->names, &problems);
  return problems.report();
}

bool check_surface_effects(const xml_node* table, const char*) {
  vehicle_wheel_surface_effects effects;
  return vehicle_surface_effects_read(&effects, table);
}

bool check_interactions(const xml_node* table, const char* label) {
  struct interaction_memory {
    // The arena holds structs with pointers, so it needs a stricter alignment than a char array
    // has by itself. The table points into both buffers; one allocation gives them the same
    // lifetime.
    alignas(16) unsigned char arena[VEHICLE_INTERACTION_ARENA_SIZE];
    char strings[VEHICLE_INTERACTION_STRINGS_SIZE];
    vehicle_interaction_table table;
  };
  auto memory = std::make_unique<interaction_memory>();
  vehicle_interactions_attach(&memory->table, memory->arena, sizeof memory->arena, memory->strings,
                              sizeof memory->strings);
  table_problems problems{"vehicle interaction table", label};
  bool package = is_package(label);
  // The table was just attached, so the mark describes an empty one: a package is checked without
  // the base records.
  if (package) vehicle_interactions_mark(&memory->table);
  return vehicle_interactions_read(&memory->table, table, package ? 0 : -1, &problems) && problems.report();
}

}  // namespace

bool vehicle_tables_check_register() {
  // The chain stops at the first registration that fails, leaving the later ones undone.
  return table_check_register(VEHICLE_DEFAULTS_FILE, check_defaults) &&
         table_check_register(VEHICLE_GROUPS_FILE, check_groups) &&
         table_check_register(VEHICLES_FILE, check_vehicles) && table_check_register(VEHICLE_COVER_FILE, check_cover) &&
         table_check_register(VEHICLE_WHEEL_SURFACE_EFFECTS_FILE, check_surface_effects) &&
         table_check_register(VEHICLE_INTERACTIONS_FILE, check_interactions);
}
