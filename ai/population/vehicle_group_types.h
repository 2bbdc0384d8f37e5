#pragma once
// What the level objects' vehicle groups hold and give, answered from the population's vehicle
// spawn groups: a level object's group stands for the population's group of its name, else the
// group named like its own vehicle type; a group the population does not know is its own type
// alone. The game installs these in the world's population services.

struct spawn_vehicle_group;

// The group's types in table order (at most `capacity`); their count.
int vehicle_group_member_types(const spawn_vehicle_group* group, const char** out, int capacity);
// The type a vehicle spawn node takes: with `special` the group's special choice (while a mission
// runs any ready type, otherwise the first type held for the waiting spawn nodes), else any ready
// type drawn at random; null while none is ready. A group the population does not know gives its
// own type.
const char* vehicle_group_node_type(const spawn_vehicle_group* group, bool special, bool mission_running);
