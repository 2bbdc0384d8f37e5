#pragma once
// The value kinds of script nodes: the same codes name argument types in signatures, function
// return kinds and action result kinds.

#include <cstdint>

enum script_value_kind : int32_t {
  SCRIPT_VALUE_NONE = 0,
  SCRIPT_VALUE_NUMBER = 1,
  SCRIPT_VALUE_STRING = 2,
  SCRIPT_VALUE_FLAG = 3,
  SCRIPT_VALUE_OBJECT = 4,
  SCRIPT_VALUE_OBJECT_LIST = 5,
  SCRIPT_VALUE_SCRIPT_POINT = 6,
  SCRIPT_VALUE_VARIABLE_REF = 8,
  SCRIPT_VALUE_TIMER = 22,
  SCRIPT_VALUE_AIR_BOMB_HANDLE = 23,
  SCRIPT_VALUE_ENUMERATED = 24,
};

// The codes' short names for the tables of atom rows ("using namespace script_signature_codes;").
namespace script_signature_codes {
constexpr int32_t N = SCRIPT_VALUE_NUMBER;
constexpr int32_t S = SCRIPT_VALUE_STRING;
constexpr int32_t F = SCRIPT_VALUE_FLAG;
constexpr int32_t O = SCRIPT_VALUE_OBJECT;
constexpr int32_t L = SCRIPT_VALUE_OBJECT_LIST;
constexpr int32_t P = SCRIPT_VALUE_SCRIPT_POINT;
constexpr int32_t T = SCRIPT_VALUE_TIMER;
constexpr int32_t E = SCRIPT_VALUE_ENUMERATED;
}  // namespace script_signature_codes

// A script point: an object and an index (-1 when none was given).
struct script_point_value {
  uint32_t handle = 0;
  int32_t index = 0;
};

// The 8-byte value word of an atom and the result and state of a function. A string or an object
// list is kept as an offset into the argument memory, so the word stays 8 bytes on a 64-bit build.
union script_value_word {
  float number;
  uint32_t word;
  script_point_value point;
};
static_assert(sizeof(script_value_word) == 8, "a script value is 8 bytes");

// The value kind's name as files and listings write it ("number", "object_list"), "?" when unknown.
const char* script_value_kind_name(int32_t kind);
// Whether the kind has a literal form or comes from variables and functions.
bool script_value_kind_known(int32_t kind);
