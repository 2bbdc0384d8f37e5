/*
 * Gives script actions one tolerant way to read arguments, resolve objects and register
 * themselves. The typed readers go through `action_arg`, which treats the argument array as ending
 * at its first null, and replace a missing node with a fixed default. Object lookups build on the
 * handle reader, and the walkers resolve each handle just before the visit, so a visit may change
 * what later entries resolve to.
 */
#include "script/actions/action_conventions.h"

#include <cmath>

#include "app/mission_flow.h"
#include "base/object_handle.h"
#include "base/timestamp.h"
#include "characters/player.h"
#include "script/script_nodes.h"
#include "world/object.h"
#include "world/world.h"

script_node* action_arg(script_node* const* args, int position) {
  if (!args || position < 0) return nullptr;
  // Entries past the terminating null may not exist, so the walk starts at the front: position 2
  // of {a, null} stops at index 1 and never reads index 2.
  for (int i = 0; i < position; ++i)
    if (!args[i]) return nullptr;
  return args[position];
}

uint32_t action_handle(script_node* const* args, int position) {
  script_node* node = action_arg(args, position);
  return node ? node->value_as_handle() : OBJECT_HANDLE_NONE;
}

float action_number(script_node* const* args, int position) {
  script_node* node = action_arg(args, position);
  return node ? node->value_as_number() : 0.0f;
}

int32_t action_integer(script_node* const* args, int position) {
  script_node* node = action_arg(args, position);
  return node ? node->value_as_integer() : -1;
}

bool action_flag(script_node* const* args, int position) {
  script_node* node = action_arg(args, position);
  return node && node->value_as_flag();
}

const char* action_string(script_node* const* args, int position) {
  script_node* node = action_arg(args, position);
  return node ? node->value_as_string() : nullptr;
}

int32_t action_enum(script_node* const* args, int position) {
  script_node* node = action_arg(args, position);
  return node ? node->value_as_enum_index() : -1;
}

const uint32_t* action_object_list(script_node* const* args, int position) {
  script_node* node = action_arg(args, position);
  return node ? node->value_as_object_list() : nullptr;
}

object* action_object_of(uint32_t handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(handle);
}

object* action_object(script_node* const* args, int position) {
  return action_object_of(action_handle(args, position));
}

object* action_object_typed(script_node* const* args, int position, uint8_t type) {
  object* o = action_object(args, position);
  return o && o->type == type ? o : nullptr;
}

int action_for_each_listed(script_node* const* args, int position, action_object_visit visit, void* context,
                           bool stop_at_failure) {
  const uint32_t* list = action_object_list(args, position);
  int visited = 0;
  // For loaded A, unloaded B and loaded C this visits 2 objects, or only A with `stop_at_failure`.
  // A null list gives 0.
  for (int i = 0; list && list[i] != OBJECT_HANDLE_NONE; ++i) {
    object* o = action_object_of(list[i]);
    if (!o) {
      if (stop_at_failure) break;
      continue;
    }
    visit(o, context);
    ++visited;
  }
  return visited;
}

int action_for_each_argument(script_node* const* args, int first, action_object_visit visit, void* context) {
  int visited = 0;
  // An argument that resolves to no object is skipped without ending the walk; only the end of the
  // arguments does that.
  for (int i = first; action_arg(args, i); ++i) {
    object* o = action_object_of(args[i]->value_as_handle());
    if (!o) continue;
    visit(o, context);
    ++visited;
  }
  return visited;
}

int action_for_each_argument_handle(script_node* const* args, int first, action_handle_visit visit, void* context) {
  int visited = 0;
  for (int i = first; action_arg(args, i); ++i) {
    visit(args[i]->value_as_handle(), context);
    ++visited;
  }
  return visited;
}

// A missing integer or enum argument reads as -1 and so fails this test, as does any index when
// `count` is 0.
bool action_index_in_range(int32_t index, int32_t count) { return index >= 0 && index < count; }

bool action_in_mission() { return mission_flow.running_mission != -1; }

player* action_player() { return local_player_get(); }

bool action_ms_from_seconds(float seconds, int64_t* ms) {
  const float value = seconds * 1000.0f;
  // Tested before the cast, because converting a float that int64_t cannot hold is undefined. NaN
  // needs the finite test, since it would pass the comparison. 1.5 seconds gives 1500; on false
  // `*ms` is left untouched.
  if (!std::isfinite(value) || std::fabs(value) >= static_cast<float>(TIMESTAMP_HALF_RANGE)) return false;
  *ms = static_cast<int64_t>(value);
  return true;
}

bool action_rows_register(const action_row* rows, script_action_descriptor* descriptors, int count) {
  for (int i = 0; i < count; ++i) {
    const action_row& row = rows[i];
    script_action_descriptor& d = descriptors[i];
    d = {row.run, {}, row.help, row.category, row.result_kind};
    // The descriptor is filled and its signature set before its address is registered. Rows
    // accepted before a refused one stay registered.
    if (!script_atom_signature_set(&d.signature, row.count, row.types) || !script_register_action(row.name, &d))
      return false;
  }
  return true;
}
