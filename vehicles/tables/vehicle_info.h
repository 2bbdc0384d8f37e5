#pragma once
// vehicle_groups.xtbl ("Vehicle_Group") and vehicles.xtbl ("Vehicle"): both hold `vehicle_info`
// records read by one parser. A group takes every value it does not state from the defaults
// (vehicle_defaults.h); a vehicle names its group and takes every value it does not state from it.
// A vehicle converts its steering angle to radians and its steering speeds from miles per hour to
// metres per second after inheriting; a group keeps them as written.
//
// The parser fills a record the caller gives from the tables, pools and lookups in a
// `vehicle_parse_context`; a refused record is left in a defined state the caller drops.

#include <cstdint>

#include "vehicles/tables/vehicle_info_record.h"

class string_pool;
struct table_problems;
struct vehicle_cover_pool;
struct xml_node;

constexpr const char* VEHICLE_GROUPS_FILE = "vehicle_groups.xtbl";
constexpr const char* VEHICLES_FILE = "vehicles.xtbl";
constexpr int VEHICLE_GROUP_MAX = 16;
constexpr int VEHICLE_INFO_MAX = 163;
// Group names are read into a buffer of this size.
constexpr int VEHICLE_GROUP_NAME_SIZE = 128;

struct vehicle_parse_context {
  const vehicle_defaults* defaults = nullptr;
  const vehicle_info* groups = nullptr;  // the group records a vehicle may name
  int group_count = 0;
  string_pool* names = nullptr;            // `name`, `display_name` and `mesh_name` (interned)
  string_pool* families = nullptr;         // `vehicle_family` (interned; null: no families)
  string_pool* strings = nullptr;          // mount and rig strings of the base tables
  string_pool* package_strings = nullptr;  // the same for a content package's table
  vehicle_cover_pool* covers = nullptr;    // null: no cover entries
  // The interaction record of a name; null (or no function) when none.
  const vehicle_interaction_info* (*interaction_find)(const char* name) = nullptr;
  table_problems* problems = nullptr;  // what the reader met on the way; may be null
};

// Fills `record` from a "Vehicle_Group" (group_mode) or "Vehicle" element; `package` takes the mount
// and rig strings from the package's memory. False, with a message naming the record, when the
// record is refused: no name, a missing or overlong mesh or display name, a group that does not
// exist, a list longer than its field, no gears, a group without engine or transmission, or string
// memory that is exhausted. A missing required value is noted and keeps its field's default.
bool vehicle_info_parse(vehicle_info* record, const xml_node* element, bool group_mode, bool package,
                        const vehicle_parse_context& context);

// Gives back the animation player a record's rig made (none: nothing happens).
void vehicle_info_release_rig(vehicle_info* record);

// The index of the group named `name` (any case), -1 when none.
int vehicle_group_index_by_name(const vehicle_info* groups, int count, const char* name);
// "None", "Courier", "Ambulance", "Tank", "Artillery Tank", "Bomber", "Special" (any case); 0 for
// anything else.
int special_vehicle_type_from_name(const char* text);

// The shared bone map every rigged record points to: 0 .. VEHICLE_RIG_BONE_MAP_SIZE - 1.
const int32_t* vehicle_rig_bone_map();
