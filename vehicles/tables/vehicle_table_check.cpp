#include "vehicles/tables/vehicle_table_check.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/xtbl.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_defaults.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/wheel_surface_effects.h"

namespace {

constexpr size_t NAME_POOL_SIZE = 8192;
constexpr size_t FAMILY_POOL_SIZE = 512;
constexpr size_t STRING_MEMORY_SIZE = 65536;

// What a check reads beside the table: the defaults and groups, and the pools the parser fills.
struct check_tables {
  vehicle_defaults defaults;
  vehicle_info groups[VEHICLE_GROUP_MAX];
  int group_count = 0;
  char name_memory[NAME_POOL_SIZE];
  char family_memory[FAMILY_POOL_SIZE];
  char string_memory[STRING_MEMORY_SIZE];
  string_pool names;
  string_pool families;
  string_pool strings;
  vehicle_parse_context context;

  check_tables() {
    names.attach(name_memory, sizeof name_memory, "Vehicle info strings");
    families.attach(family_memory, sizeof family_memory, "Vehicle Family Name");
    strings.attach(string_memory, sizeof string_memory, "vehicle table strings");
    context.defaults = &defaults;
    context.groups = groups;
    context.names = &names;
    context.families = &families;
    context.strings = &strings;
    context.package_strings = &strings;
  }
  ~check_tables() {
    for (int i = 0; i < group_count; ++i) vehicle_info_release_rig(&groups[i]);
  }
};

// The file `name` in the folder of `label`.
std::string beside(const char* label, const char* name) {
  const char* slash = strrchr(label, '/');
  return slash ? std::string(label, static_cast<size_t>(slash - label + 1)) + name : std::string(name);
}

bool is_package(const char* label) {
  const char* slash = strrchr(label, '/');
  const char* file = slash ? slash + 1 : label;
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
  bool ok = read(table);
  xtbl_close(table);
  return ok;
}

bool read_groups(check_tables& tables, const xml_node* table, const char* label, table_problems* problems) {
  int index = 0;
  tables.context.problems = problems;
  for (const xml_node* group = xml_find_child(table, "Vehicle_Group"); group;
       group = xml_find_next(table, group, "Vehicle_Group"), ++index) {
    if (tables.group_count == VEHICLE_GROUP_MAX) {
      msg_set("more than %d groups.", VEHICLE_GROUP_MAX);
      return table_record_refused("vehicle group table", label, "Vehicle_Group", index, group);
    }
    vehicle_info* slot = &tables.groups[tables.group_count];
    if (!vehicle_info_parse(slot, group, true, false, tables.context))
      return table_record_refused("vehicle group table", label, "Vehicle_Group", index, group);
    ++tables.group_count;
  }
  tables.context.group_count = tables.group_count;
  return true;
}

bool read_defaults_beside(check_tables& tables, const char* label) {
  return read_beside(label, VEHICLE_DEFAULTS_FILE,
                     [&](const xml_node* table) { return vehicle_defaults_read(&tables.defaults, table, nullptr); });
}

bool check_defaults(const xml_node* table, const char* label) {
  table_problems problems{"vehicle defaults table", label};
  auto defaults = std::make_unique<vehicle_defaults>();
  return vehicle_defaults_read(defaults.get(), table, &problems) && problems.report();
}

bool check_groups(const xml_node* table, const char* label) {
  auto tables = std::make_unique<check_tables>();
  if (!read_defaults_beside(*tables, label)) return false;
  table_problems problems{"vehicle group table", label};
  return read_groups(*tables, table, label, &problems) && problems.report();
}

bool check_vehicles(const xml_node* table, const char* label) {
  auto tables = std::make_unique<check_tables>();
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
    if (index == VEHICLE_INFO_MAX) {
      msg_set("more than %d vehicles: the rest are dropped.", VEHICLE_INFO_MAX);
      problems.note(vehicle);
    }
    bool ok = vehicle_info_parse(scratch.get(), vehicle, false, is_package(label), tables->context);
    vehicle_info_release_rig(scratch.get());
    if (!ok) return table_record_refused("vehicle table", label, "Vehicle", index, vehicle);
  }
  return problems.report();
}

bool check_cover(const xml_node* table, const char* label) {
  auto pool = std::make_unique<vehicle_cover_pool>();
  auto tables = std::make_unique<check_tables>();
  table_problems problems{"vehicle cover table", label};
  vehicle_cover_table_read(table, is_package(label) ? 0 : -1, pool.get(), &tables->names, &problems);
  return problems.report();
}

bool check_surface_effects(const xml_node* table, const char*) {
  vehicle_wheel_surface_effects effects;
  return vehicle_surface_effects_read(&effects, table);
}

}  // namespace

bool vehicle_tables_check_register() {
  return table_check_register(VEHICLE_DEFAULTS_FILE, check_defaults) &&
         table_check_register(VEHICLE_GROUPS_FILE, check_groups) &&
         table_check_register(VEHICLES_FILE, check_vehicles) && table_check_register(VEHICLE_COVER_FILE, check_cover) &&
         table_check_register(VEHICLE_WHEEL_SURFACE_EFFECTS_FILE, check_surface_effects);
}
