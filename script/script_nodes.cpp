/*
 * Keeps the four fixed node pools and the behaviour of the node classes. Taking a node clears it;
 * releasing one first gives back its argument nodes, and an event's listener, then returns the
 * node to its own pool. Reading a function node's value runs its descriptor, which may in turn
 * read arguments that are function nodes themselves. The argument arrays and strings belong to the
 * argument memory and are not freed here.
 */
#include "script/script_nodes.h"

#include "base/locked_pool.h"
#include "base/message.h"
#include "script/script_listeners.h"
#include "script/script_memory.h"
#include "script/script_variables.h"

namespace {

locked_pool_of<script_atom, SCRIPT_ATOM_POOL_SIZE> g_atoms("script atoms");
locked_pool_of<script_event, SCRIPT_EVENT_POOL_SIZE> g_events("script events");
locked_pool_of<script_function, SCRIPT_FUNCTION_POOL_SIZE> g_functions("script functions");
locked_pool_of<script_variable, SCRIPT_VARIABLE_POOL_SIZE> g_variables("script variables");

template <typename T, typename POOL>
T* take_from(POOL& pool) {
  T* node = pool.take();
  if (!node) {
    msg_set("the pool of %s is full", pool.name());
    return nullptr;
  }
  // Release leaves old values in a node, so its fields are set anew before it is handed out.
  node->clear();
  return node;
}

}  // namespace

void script_atom::release() { g_atoms.free(this); }

void script_atom::clear() {
  node_kind = SCRIPT_NODE_ATOM;
  value_kind = SCRIPT_VALUE_NONE;
  value = {};
}

const char* script_atom::value_as_string() {
  if (value_kind != SCRIPT_VALUE_STRING) return nullptr;
  return static_cast<const char*>(script_memory_at(value.word));
}

const uint32_t* script_atom::value_as_object_list() {
  if (value_kind != SCRIPT_VALUE_OBJECT_LIST) return nullptr;
  return static_cast<const uint32_t*>(script_memory_at(value.word));
}

void script_event::release() {
  // The listener was registered with this event's address, so it has to go before the node returns
  // to the pool and can be taken for another script.
  script_listener_remove(listener);
  listener = nullptr;
  script_arguments_release(args);
  args = nullptr;
  g_events.free(this);
}

void script_event::reset() {
  script_arguments_reset(args);
  fired = 0;
  listen();
}

void script_event::clear() {
  node_kind = SCRIPT_NODE_EVENT;
  value_kind = SCRIPT_VALUE_NONE;
  descriptor = nullptr;
  args = nullptr;
  owner = nullptr;
  fired = 0;
  // Overwrites the pointer without removing the listener, so clear is meant for a node that
  // release has already emptied.
  listener = nullptr;
}

void script_event::listen() {
  // Removing the held listener first keeps the event at one registration when reset calls this
  // again.
  script_listener_remove(listener);
  listener = descriptor ? script_listener_register(descriptor->event_id, this) : nullptr;
}

void script_function::release() {
  script_arguments_release(args);
  args = nullptr;
  g_functions.free(this);
}

void script_function::reset() {
  script_arguments_reset(args);
  state = {};
}

void script_function::clear() {
  node_kind = SCRIPT_NODE_FUNCTION;
  value_kind = SCRIPT_VALUE_NONE;
  descriptor = nullptr;
  args = nullptr;
  result = {};
  state = {};
}

const char* script_function::value_as_string() { return static_cast<const char*>(script_memory_at(call().word)); }

// Runs the function on every read and caches nothing. The result is not cleared between calls, so
// a run function that writes nothing leaves the last answer standing; the state also lasts until
// reset or clear.
script_value_word script_function::call() {
  if (descriptor && descriptor->run) descriptor->run(&result, &state, args);
  return result;
}

void script_variable::release() { g_variables.free(this); }

void script_variable::clear() {
  node_kind = SCRIPT_NODE_VARIABLE;
  value_kind = SCRIPT_VALUE_NONE;
  slot = -1;
}

uint32_t script_variable::value_as_handle() { return script_variable_value(slot); }

script_atom* script_atom_take() { return take_from<script_atom>(g_atoms); }
script_event* script_event_take() { return take_from<script_event>(g_events); }
script_function* script_function_take() { return take_from<script_function>(g_functions); }
script_variable* script_variable_take() { return take_from<script_variable>(g_variables); }

int script_node_pool_used(int which) {
  switch (which) {
    case 0: return g_atoms.used_count();
    case 1: return g_events.used_count();
    case 2: return g_functions.used_count();
    case 3: return g_variables.used_count();
    default: return 0;
  }
}

void script_arguments_release(script_node** args) {
  // Each slot is set to null after its release, so releasing the same array again finds it empty.
  for (script_node** arg = args; arg && *arg; ++arg) {
    (*arg)->release();
    *arg = nullptr;
  }
}

void script_arguments_reset(script_node** args) {
  for (script_node** arg = args; arg && *arg; ++arg) (*arg)->reset();
}

int script_arguments_count(script_node* const* args) {
  int count = 0;
  for (script_node* const* arg = args; arg && *arg; ++arg) ++count;
  return count;
}
