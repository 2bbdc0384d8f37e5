#pragma once
// What every script action does the same way: reading its arguments (a missing one reads as none),
// resolving object handles at the moment it runs (an object that is not loaded, or of the wrong
// type, makes the action skip it and is not remembered), walking object lists and variadic
// arguments, range checks, the mission-only and player tests and seconds to milliseconds. An
// action never reports a failure: invalid input leaves the game unchanged.

#include <cstdint>

#include "script/script_atoms.h"

class object;
class player;
class script_node;

// The argument at `position`, or null when the list ends before it (or there is none).
script_node* action_arg(script_node* const* args, int position);

// The argument read through the node operation of its type; what a missing argument reads as.
uint32_t action_handle(script_node* const* args, int position);     // OBJECT_HANDLE_NONE
float action_number(script_node* const* args, int position);        // 0
int32_t action_integer(script_node* const* args, int position);     // -1 (truncated number)
bool action_flag(script_node* const* args, int position);           // false
const char* action_string(script_node* const* args, int position);  // null
int32_t action_enum(script_node* const* args, int position);        // -1 (name not found)
// The -1-terminated list, or null.
const uint32_t* action_object_list(script_node* const* args, int position);

// The loaded object of a handle; null for -1 or an object that is not loaded.
object* action_object_of(uint32_t handle);
// The argument's loaded object; with a type, null when the object is of another type.
object* action_object(script_node* const* args, int position);
object* action_object_typed(script_node* const* args, int position, uint8_t type);

// Visits every loaded object of the argument's list, skipping entries that are not loaded; with
// `stop_at_failure` the walk ends at the first entry that is not. The number visited.
using action_object_visit = void (*)(object* o, void* context);
int action_for_each_listed(script_node* const* args, int position, action_object_visit visit, void* context,
                           bool stop_at_failure = false);
// Visits the loaded object of every argument from `first` to the end of the list (variadic
// arguments); the number visited.
int action_for_each_argument(script_node* const* args, int first, action_object_visit visit, void* context);
// As above, for every argument's handle, loaded or not (the actions without a load test).
using action_handle_visit = void (*)(uint32_t handle, void* context);
int action_for_each_argument_handle(script_node* const* args, int first, action_handle_visit visit, void* context);

// 0 <= index < count.
bool action_index_in_range(int32_t index, int32_t count);
// Whether a mission is active (the campaign's running mission index is not -1).
bool action_in_mission();
// The local player character; null when there is none (front end, loading).
player* action_player();
// Seconds as whole milliseconds, truncated; false for a value that is not finite or beyond what the
// game clock counts to.
bool action_ms_from_seconds(float seconds, int64_t* ms);

// One registered action of a unit's table: its name, function, signature (a negative count makes it
// variadic), category, help text and the kind of result it writes (none by default).
struct action_row {
  const char* name;
  script_action_impl run;
  int count;
  int32_t types[SCRIPT_SIGNATURE_TYPES];
  const char* category;
  const char* help;
  int32_t result_kind = SCRIPT_VALUE_NONE;
};
// Registers each row with its descriptor (`descriptors` holds `count`, kept for the program's
// life); false at the first row refused.
bool action_rows_register(const action_row* rows, script_action_descriptor* descriptors, int count);
