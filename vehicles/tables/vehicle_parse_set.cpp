/*
 * Binds string pools to buffers inside the same object and points the parse context at them, so
 * groups added one after another can be seen by later parses.
 */
#include "vehicles/tables/vehicle_parse_set.h"

#include "base/message.h"

vehicle_parse_set::vehicle_parse_set() {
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

vehicle_parse_set::~vehicle_parse_set() {
  for (int i = 0; i < group_count; ++i) vehicle_info_release_rig(&groups[i]);
}

bool vehicle_parse_set::add_group(const xml_node* element) {
  if (group_count == VEHICLE_GROUP_MAX) {
    msg_set("more than %d vehicle groups.", VEHICLE_GROUP_MAX);
    return false;
  }
  // A refused group leaves the count alone, so the next call reuses its slot; the context's copy
  // of the count must move together with it.
  if (!vehicle_info_parse(&groups[group_count], element, true, false, context)) return false;
  context.group_count = ++group_count;
  return true;
}
