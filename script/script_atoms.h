#pragma once
// The registry of script atoms: the functions, events and actions a script file may name. Each unit
// of atoms registers its own from script_register(), before any file is read; the lists never change
// afterwards. Names are found without regard to case.

#include <cstdint>

#include "script/script_values.h"

class script_node;
struct script_event_record;

constexpr int SCRIPT_SIGNATURE_TYPES = 5;
constexpr int SCRIPT_EVENT_ID_MAX = 61;

// Up to five argument type codes and a count: n >= 0 lists exactly n types; -m makes the atom
// variadic with at least m arguments, the last listed type repeating.
struct script_atom_signature {
  int32_t types[SCRIPT_SIGNATURE_TYPES] = {};
  int32_t count = 0;
};
// Stores |count| type codes in order, then the count. False (signature untouched) for a count
// outside -3..5 or a listed type beyond the five.
bool script_atom_signature_set(script_atom_signature* signature, int count, const int32_t* types);
// The type the argument at `position` is checked against: the last listed one repeats; 0 when the
// signature lists none.
int32_t script_signature_type_at(const script_atom_signature& signature, int position);

// Implementations: a function writes its result into the slot and may keep the 8-byte state; an
// event tests a raised record against its arguments and answers 0, 1 or 2; an action runs.
using script_function_impl = void (*)(script_value_word* result, script_value_word* state, script_node* const* args);
using script_event_impl = int (*)(const script_event_record* record, script_node* const* args);
using script_action_impl = void (*)(script_node* const* args);

struct script_function_descriptor {
  script_function_impl run;
  int32_t return_kind;  // 1 number, 3 flag or 4 object
  script_atom_signature signature;
  const char* help;
  const char* category;
};
struct script_event_descriptor {
  script_event_impl run;
  int32_t event_id;  // 0 to 61
  script_atom_signature signature;
  const char* help;
};
struct script_action_descriptor {
  script_action_impl run;
  script_atom_signature signature;
  const char* help;
  const char* category;
  int32_t result_kind;  // 0 none, 4 object, 22 timer, 23 air_bomb_handle
};

// Adds an atom at the front of its list. False with a reason for an empty name, a name already on
// that list or a full list.
bool script_register_function(const char* name, script_function_descriptor* descriptor);
bool script_register_event(const char* name, script_event_descriptor* descriptor);
bool script_register_action(const char* name, script_action_descriptor* descriptor);

// The descriptor of the atom of that name on its list, null when none.
const script_function_descriptor* script_find_function(const char* name);
const script_event_descriptor* script_find_event(const char* name);
const script_action_descriptor* script_find_action(const char* name);

// The registered name of a descriptor, null when it is not registered.
const char* script_function_name(const script_function_descriptor* descriptor);
const char* script_event_name(const script_event_descriptor* descriptor);
const char* script_action_name(const script_action_descriptor* descriptor);

// The atoms of each list from the front (the last registered first), for listings.
enum script_atom_kind : int { SCRIPT_ATOM_FUNCTION = 0, SCRIPT_ATOM_EVENT = 1, SCRIPT_ATOM_ACTION = 2 };
int script_atom_count(script_atom_kind kind);
// The name of the atom at `index` of its list and its descriptor (one of the three kinds), null
// beyond the end.
const char* script_atom_at(script_atom_kind kind, int index, const void** descriptor);
