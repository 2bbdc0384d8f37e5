#pragma once
// The registry of managed script groups: a group name (at most 31 characters kept) to its id. Ids
// come from a counter that starts at 0 when the registry is made and never goes back.

constexpr int SCRIPT_GROUP_REGISTRY_SIZE = 106;

// Makes the registry (start-up); a second call leaves it as it is.
void script_group_registry_init();
// The new id; -1 when the name is registered already, the registry is full (the id is used up all
// the same) or it was not made.
int script_group_add(const char* name);
int script_group_find(const char* name);
// The registered name of an id, null when none.
const char* script_group_name(int id);
