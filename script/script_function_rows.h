#pragma once
// The rows the units of script functions register from, and the small readers and writers every
// function uses: an argument by position (missing ones read as nothing) and the result slot's
// flag, number and object forms.

#include <cstdint>

#include "script/script_atoms.h"
#include "script/script_nodes.h"

constexpr uint32_t SCRIPT_NO_OBJECT = 0xffffffffu;

// One function: its name, implementation, return kind, signature (count as in
// script_atom_signature_set, at most two listed types), category and help text.
struct script_function_row {
  const char* name;
  script_function_impl run;
  int32_t return_kind;
  int count;
  int32_t types[2];
  const char* category;
  const char* help;
};

// Registers every row with its descriptor (`descriptors` holds `count` records that live as long
// as the program); false with a reason at the first refused one.
bool script_function_rows_register(const script_function_row* rows, int count, script_function_descriptor* descriptors);

// The argument at `position`, null when the list is shorter.
inline script_node* script_arg(script_node* const* args, int position) {
  for (int i = 0; args && args[i]; ++i)
    if (i == position) return args[i];
  return nullptr;
}
inline uint32_t script_arg_handle(script_node* const* args, int position) {
  script_node* node = script_arg(args, position);
  return node ? node->value_as_handle() : SCRIPT_NO_OBJECT;
}
inline float script_arg_number(script_node* const* args, int position) {
  script_node* node = script_arg(args, position);
  return node ? node->value_as_number() : 0.0f;
}
inline int32_t script_arg_integer(script_node* const* args, int position) {
  script_node* node = script_arg(args, position);
  return node ? node->value_as_integer() : 0;
}
inline int32_t script_arg_enum(script_node* const* args, int position) {
  script_node* node = script_arg(args, position);
  return node ? node->value_as_enum_index() : -1;
}
inline const char* script_arg_string(script_node* const* args, int position) {
  script_node* node = script_arg(args, position);
  return node ? node->value_as_string() : nullptr;
}

inline void script_result_flag(script_value_word* result, bool on) { result->number = on ? 1.0f : 0.0f; }
inline void script_result_number(script_value_word* result, float value) { result->number = value; }
inline void script_result_object(script_value_word* result, uint32_t handle) { result->word = handle; }
