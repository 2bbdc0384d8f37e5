#pragma once
// Managed script groups: missions and activities switch groups of scripts on and off. Activating a
// group copies its inactive templates (through their saved records) into live waiting scripts
// whose nodes and strings take argument memory above the group's mark; deactivating destroys the
// copies and gives the memory back to that mark once no later group still lies above it.

#include <cstddef>
#include <cstdint>

constexpr int SCRIPT_MANAGED_GROUPS = 32;
// A transient group and its scripts are left out of saved games.
constexpr uint8_t SCRIPT_GROUP_TRANSIENT = 1;
// The copy's stream: one group's saved templates must fit.
constexpr size_t SCRIPT_GROUP_STREAM_SIZE = 65536;

// False when the group is active already, its templates do not fit the stream (a message names
// the group and their size; nothing is copied) or the table is full; true once its copies are
// waiting (the copy stops early only when the script table is full).
bool script_group_activate(int group_id, uint8_t flags);
// Destroys the group's waiting and running scripts, its templates too with `also_templates`, and
// releases it; nothing for a group that is not active.
void script_group_deactivate(int group_id, bool also_templates);
// Removes the group's entry: a later active group whose mark lies at or above this one's takes
// this mark, else the argument memory goes back to it.
void script_group_release(int group_id);

bool script_group_is_active(int group_id);
// The entry's flags, or -1 when the group is not active.
int script_group_flags(int group_id);
// The active groups in table order (ids; -1 beyond the count).
int script_managed_group_count();
int script_managed_group_id_at(int index);
// Enters a group as a saved game does: with its flags and the argument memory's current mark;
// false when it is active already or the table is full.
bool script_managed_group_enter(int group_id, uint8_t flags);
void script_managed_groups_clear();
