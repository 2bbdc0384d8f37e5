#pragma once
// The activity table: the sixteen activity singletons by type (entry 0 empty), built by one
// registration call rather than by static construction.

#include "activities/activity_base.h"

// Builds the table once (later calls keep it); true.
bool activity_table_register();
// The entry of a type, null outside 1..16 or before the table is built; unlike activity_get it
// answers in a multiplayer match too.
activity_base* activity_table_entry(int type);
// Puts another object in a type's place (null puts the built one back); the entry it replaced.
// The tests put their own classes there.
activity_base* activity_table_replace(int type, activity_base* activity);
