#pragma once
// Defaults, groups and the pools a vehicle parse fills, in memory of their own, with the context
// that points at them: what the table checks, the tests and the fuzz harness read tables into.

#include "base/string_pool.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_info_record.h"

constexpr size_t VEHICLE_NAME_POOL_SIZE = 8192;
constexpr size_t VEHICLE_FAMILY_POOL_SIZE = 512;
constexpr size_t VEHICLE_STRING_MEMORY_SIZE = 16384;

struct vehicle_parse_set {
  vehicle_defaults defaults;
  vehicle_info groups[VEHICLE_GROUP_MAX];
  int group_count = 0;
  char name_memory[VEHICLE_NAME_POOL_SIZE];
  char family_memory[VEHICLE_FAMILY_POOL_SIZE];
  char string_memory[VEHICLE_STRING_MEMORY_SIZE];
  string_pool names;
  string_pool families;
  string_pool strings;
  vehicle_parse_context context;  // no cover pool, no interaction lookup, no problem list

  vehicle_parse_set();
  ~vehicle_parse_set();  // gives back the groups' animation players
  vehicle_parse_set(const vehicle_parse_set&) = delete;
  vehicle_parse_set& operator=(const vehicle_parse_set&) = delete;

  // Parses a "Vehicle_Group" element into the next group slot; false when refused or all are used.
  bool add_group(const xml_node* element);
};
