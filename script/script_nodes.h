#pragma once
// Script nodes: the literal values, function calls, event listeners and variable references that a
// script's condition and its actions' arguments are built of. Each class has a fixed pool filled at
// start-up; a function node calls its atom on every value read, so a condition is evaluated lazily.

#include <cstdint>

#include "script/script_atoms.h"
#include "script/script_values.h"

struct triggered_script;
struct script_listener;

enum script_node_kind : int32_t {
  SCRIPT_NODE_BASE = 0,
  SCRIPT_NODE_ATOM = 1,
  SCRIPT_NODE_EVENT = 2,
  SCRIPT_NODE_FUNCTION = 3,
  SCRIPT_NODE_VARIABLE = 4,
};

constexpr int SCRIPT_ATOM_POOL_SIZE = 15360;
constexpr int SCRIPT_EVENT_POOL_SIZE = 4096;
constexpr int SCRIPT_FUNCTION_POOL_SIZE = 7168;
constexpr int SCRIPT_VARIABLE_POOL_SIZE = 512;

class script_node {
 public:
  virtual ~script_node() = default;
  // Gives the node (and the nodes of its arguments) back to their pools.
  virtual void release() = 0;
  // Back to the state of a freshly loaded node: events forget their firings, functions their state.
  virtual void reset() = 0;
  virtual void clear() { node_kind = value_kind = 0; }
  virtual const char* value_as_string() { return nullptr; }
  virtual bool value_as_flag() { return false; }
  virtual float value_as_number() { return 0.0f; }
  virtual int32_t value_as_integer() { return 0; }
  virtual uint32_t value_as_handle() { return 0xffffffffu; }
  // The handles of an object list, ended by -1; null for other nodes.
  virtual const uint32_t* value_as_object_list() { return nullptr; }
  virtual int32_t value_as_enum_index() { return -1; }
  virtual script_point_value value_as_script_point() { return {}; }

  int32_t node_kind = SCRIPT_NODE_BASE;
  int32_t value_kind = SCRIPT_VALUE_NONE;
};

class script_atom : public script_node {
 public:
  void release() override;
  void reset() override {}
  void clear() override;
  const char* value_as_string() override;
  bool value_as_flag() override { return value.number != 0.0f; }
  float value_as_number() override { return value.number; }
  int32_t value_as_integer() override { return static_cast<int32_t>(value.number); }
  uint32_t value_as_handle() override { return value.word; }
  const uint32_t* value_as_object_list() override;
  int32_t value_as_enum_index() override { return static_cast<int32_t>(value.word); }
  script_point_value value_as_script_point() override { return value.point; }

  // A number or flag as a float, a handle or enumerated index as a word, a string or object list as
  // a word of the argument memory, a script point in both words.
  script_value_word value{};
};

class script_event : public script_node {
 public:
  void release() override;
  void reset() override;
  void clear() override;
  bool value_as_flag() override { return fired != 0; }
  float value_as_number() override { return static_cast<float>(fired); }
  // Takes a listener for the descriptor's event id, dropping any held one.
  void listen();

  const script_event_descriptor* descriptor = nullptr;
  script_node** args = nullptr;
  triggered_script* owner = nullptr;
  int32_t fired = 0;
  script_listener* listener = nullptr;
};

class script_function : public script_node {
 public:
  void release() override;
  void reset() override;
  void clear() override;
  const char* value_as_string() override;
  bool value_as_flag() override { return call().number != 0.0f; }
  float value_as_number() override { return call().number; }
  int32_t value_as_integer() override { return static_cast<int32_t>(call().number); }
  uint32_t value_as_handle() override { return call().word; }

  const script_function_descriptor* descriptor = nullptr;
  script_node** args = nullptr;
  script_value_word result{};
  script_value_word state{};

 private:
  script_value_word call();
};

class script_variable : public script_node {
 public:
  void release() override;
  void reset() override {}
  void clear() override;
  uint32_t value_as_handle() override;

  int32_t slot = -1;
};

// A cleared node of each class from its pool; null (with a reason) when the pool is full.
script_atom* script_atom_take();
script_event* script_event_take();
script_function* script_function_take();
script_variable* script_variable_take();
// How many nodes of each class are in use (0 atom, 1 event, 2 function, 3 variable).
int script_node_pool_used(int which);

// Releases every node of a null-terminated argument array (null is ignored).
void script_arguments_release(script_node** args);
void script_arguments_reset(script_node** args);
// How many nodes an argument array holds.
int script_arguments_count(script_node* const* args);
