/*
 * Resolves a level object's vehicle group to its population group and answers with vehicle type
 * names, which point into the tables and are not copied.
 */
#include "ai/population/vehicle_group_types.h"

#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_types.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "world/level_objects/population.h"

int vehicle_group_member_types(const spawn_vehicle_group* group, const char** out, int capacity) {
  if (!group || !out || capacity < 1) return 0;
  const spawn_group_vehicle* own = spawn_policy_vehicle_group_of(group);
  if (!own) {
    if (!group->vehicle_type) return 0;
    out[0] = group->vehicle_type;
    return 1;
  }
  int n = 0;
  // Members without a record or a name are skipped, so the count can be below the table's.
  for (int i = 0; i < own->members.count && n < capacity; ++i)
    if (const vehicle_info* v = own->members.items[i]; v && v->name) out[n++] = v->name;
  return n;
}

const char* vehicle_group_node_type(const spawn_vehicle_group* group, bool special, bool mission_running) {
  if (!group) return nullptr;
  const spawn_group_vehicle* own = spawn_policy_vehicle_group_of(group);
  if (!own) return group->vehicle_type;
  // Stays null when the pick finds nothing, which makes the answer null.
  const vehicle_info* v = nullptr;
  if (special)
    spawn_group_vehicle_pick_for_node(own, mission_running, &v);
  else
    spawn_group_vehicle_pick(own, &v);
  return v ? v->name : nullptr;
}
