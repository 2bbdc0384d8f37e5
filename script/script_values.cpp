/*
 * Maps a value kind's code to its fixed name, with "?" standing for every code that has no case.
 */
#include "script/script_values.h"

const char* script_value_kind_name(int32_t kind) {
  switch (kind) {
    case SCRIPT_VALUE_NONE: return "none";
    case SCRIPT_VALUE_NUMBER: return "number";
    case SCRIPT_VALUE_STRING: return "string";
    case SCRIPT_VALUE_FLAG: return "flag";
    case SCRIPT_VALUE_OBJECT: return "object";
    case SCRIPT_VALUE_OBJECT_LIST: return "object_list";
    case SCRIPT_VALUE_SCRIPT_POINT: return "script_point";
    case SCRIPT_VALUE_VARIABLE_REF: return "variable_ref";
    case SCRIPT_VALUE_TIMER: return "timer";
    case SCRIPT_VALUE_AIR_BOMB_HANDLE: return "air_bomb_handle";
    case SCRIPT_VALUE_ENUMERATED: return "enumerated";
    default: return "?";
  }
}

// Tests only the first character, so a kind's name must not begin with "?". Code 7 has no case and
// gives false.
bool script_value_kind_known(int32_t kind) { return script_value_kind_name(kind)[0] != '?'; }
