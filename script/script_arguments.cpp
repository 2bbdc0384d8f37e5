/*
 * Turns the argument elements of a script into nodes. The parser walks an element's children,
 * builds a node for each by its tag and checks the node's kind against the signature. Events and
 * functions parse their own children through the same path, so nested calls recurse. Literals
 * become atoms, and names of game records become indices through one table of lookups. A failure
 * travels up as null or false, and each level releases what it had taken.
 */
#include "script/script_arguments.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/mission_flow.h"
#include "app/upgrades.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/xml.h"
#include "characters/anim/anim_names.h"
#include "characters/character_table.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "script/activity_services.h"
#include "script/audio_services.h"
#include "script/script_memory.h"
#include "script/script_nodes.h"
#include "script/script_variables.h"
#include "script/ui_services.h"
#include "vehicles/tables/vehicle_tables.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/squad_definitions.h"
#include "world/team.h"

namespace {

// The index of `text` in a list of names (any case), else `unknown`.
int32_t name_index(const char* text, const char* const* names, int count, int32_t unknown) {
  // Null text skips the loop and gives the unknown value, so callers need no check of their own.
  for (int i = 0; text && i < count; ++i)
    if (strcasecmp(text, names[i]) == 0) return i;
  return unknown;
}

// Takes the count from the array itself, so a longer list needs no other change.
template <int N>
int32_t name_index(const char* text, const char* const (&names)[N], int32_t unknown) {
  return name_index(text, names, N, unknown);
}

// A name's position in these lists is the value the script gets: "yellow" gives 1 and "red" 3.
// Reordering a list changes what existing scripts mean.
constexpr const char* ALERT_LEVELS[] = {"green", "yellow", "orange", "red"};
// An unknown density gives 0, the same as "None"; the other three lists give -1.
constexpr const char* DENSITY_LEVELS[] = {"None", "Low", "Medium", "High"};
constexpr const char* DESPAWN_TYPES[] = {"Low", "Medium", "High", "Withdraw", "Retreat"};
constexpr const char* ACTIVITY_STATES[] = {"Wait", "Load", "Ready", "Starting", "Running", "Shutdown"};

int32_t human_type_index(const char* text) {
  if (!text) return -1;
  return character_info_index(text);
}

// Upgrades are found by the checksum of their name, not by comparing text.
int32_t upgrade_index(const char* text) { return text ? upgrade_index_from_key(name_crc(text, 0)) : -1; }

// Missing text gives row 0 here, while a name is answered by the activities' service, which by
// default gives -1.
int32_t air_bomb_index(const char* text) {
  if (!text) return 0;
  return script_activity_services_get().air_bomb_index(text);
}

// A named function because its address marks the type: two callers compare a row's lookup with it
// to decide whether a negative index is refused.
int32_t effect_index(const char* text) { return text ? effect_find_index(text) : -1; }

// One enumerated type: its tag and the index its lookup gives (-1 from `effect_type` refuses).
struct enumerated_type {
  const char* tag;
  int32_t (*lookup)(const char* text);
};

// The rows that ask a service fetch it at each lookup, so answers installed later are used without
// touching this table. Rows that test the text themselves give -1 for an element without text; the
// service rows hand the null on. Tags are compared as spelled here, so "cont_atttack_type" matches
// only elements written with the same three t's.
const enumerated_type ENUMERATED_TYPES[] = {
    {"weapon", [](const char* t) -> int32_t { return t ? weapon_info_index_by_name(t) : -1; }},
    {"vrail_type", [](const char* t) -> int32_t { return script_activity_services_get().vrail_index(t); }},
    {"cont_atttack_type",
     [](const char* t) -> int32_t { return script_activity_services_get().continuous_attack_index(t); }},
    {"radio_message_type", [](const char* t) -> int32_t { return script_audio_services_get().voice_line_find(t); }},
    {"voice_line", [](const char* t) -> int32_t { return script_audio_services_get().voice_line_find(t); }},
    {"voice_persona", [](const char* t) -> int32_t { return script_audio_services_get().voice_persona_index(t); }},
    {"unlocking_voice_line_group",
     [](const char* t) -> int32_t { return script_audio_services_get().unlocking_group_index(t); }},
    {"team", [](const char* t) -> int32_t { return team_from_name(t); }},
    {"alert_level", [](const char* t) { return name_index(t, ALERT_LEVELS, -1); }},
    {"density_level", [](const char* t) { return name_index(t, DENSITY_LEVELS, 0); }},
    {"despawn_type", [](const char* t) { return name_index(t, DESPAWN_TYPES, -1); }},
    {"anim_action", [](const char* t) -> int32_t { return anim_action_from_name(t); }},
    {"vehicle_type", [](const char* t) -> int32_t { return t ? vehicle_info_index_by_name(t) : -1; }},
    {"human_type", human_type_index},
    {"effect_type", effect_index},
    {"explosion", [](const char* t) -> int32_t { return t ? explosion_info_index(t) : -1; }},
    {"squad", [](const char* t) -> int32_t { return t ? squad_definition_index_of(t) : -1; }},
    {"convoy", [](const char* t) -> int32_t { return t ? convoy_definition_index(t) : -1; }},
    {"raid_state", [](const char* t) -> int32_t { return script_activity_services_get().raid_state_from_name(t); }},
    {"activity_state", [](const char* t) { return name_index(t, ACTIVITY_STATES, -1); }},
    {"air_bomb", air_bomb_index},
    {"objective", [](const char* t) -> int32_t { return script_ui_services_get().objective_index(t, false); }},
    {"mission_objective", [](const char* t) -> int32_t { return script_ui_services_get().objective_index(t, true); }},
    {"foley_type", [](const char* t) -> int32_t { return script_audio_services_get().foley_id(t); }},
    {"music_threshold", [](const char* t) -> int32_t { return script_audio_services_get().music_threshold_index(t); }},
    {"upgrades", upgrade_index},
    {"pa_group", [](const char* t) -> int32_t { return script_audio_services_get().pa_group_index(t); }},
    {"mission_handle", [](const char* t) -> int32_t { return t ? mission_index_from_name(t) : -1; }},
};
// Adding or removing a row fails the build until this count is changed with it.
static_assert(std::size(ENUMERATED_TYPES) == 28, "the enumerated types of script arguments");

// Tags match in any case. Null means the tag is not an enumerated type, which callers use as a
// test.
const enumerated_type* enumerated_find(const char* tag) {
  for (const enumerated_type& type : ENUMERATED_TYPES)
    if (strcasecmp(type.tag, tag) == 0) return &type;
  return nullptr;
}

// All five tags make the same string atom; the tag itself is not kept.
bool tag_is_string(const xml_node* element) {
  static constexpr const char* STRING_TAGS[] = {"string", "message", "tool_tip", "destroyed_message", "district"};
  for (const char* tag : STRING_TAGS)
    if (xml_is_named(element, tag)) return true;
  return false;
}

// The text read as hexadecimal; -1 when it does not read.
uint32_t hex_handle(const char* text) {
  // "1F" gives 31. "12zz" gives 18, since reading stops at the first character that is no
  // hexadecimal digit, and "zz" gives 0xffffffff because nothing was read.
  if (!text || !text[0]) return 0xffffffffu;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 16);
  if (end == text) return 0xffffffffu;
  return static_cast<uint32_t>(value);
}

// The object children's handles into the argument memory, ended by -1.
bool read_object_list(const xml_node* element, script_atom* atom) {
  // The children are counted first because the block is taken in one piece. Three objects take
  // four words, the last being the end mark; an empty list is the end mark alone. Children with
  // other tags are skipped in both passes, which must agree or the block would be overrun.
  int count = 0;
  for (const xml_node* c = element->child; c; c = c->next)
    if (xml_is_named(c, "object")) ++count;
  auto* handles = static_cast<uint32_t*>(script_memory_take(sizeof(uint32_t) * (static_cast<size_t>(count) + 1), 4));
  if (!handles) return false;
  int at = 0;
  for (const xml_node* c = element->child; c; c = c->next)
    if (xml_is_named(c, "object")) handles[at++] = hex_handle(c->text);
  handles[at] = 0xffffffffu;
  // The atom holds a script memory word for the block, not a plain pointer.
  atom->value.word = script_memory_word(handles);
  return true;
}

// Fills a literal atom from its element; false with a reason when the tag is none of the literal
// ones or its value cannot be had.
bool fill_atom(const xml_node* element, script_atom* atom) {
  // The enumerated types are tried after the fixed literal tags, so a table row with a tag such as
  // "number" would never be reached.
  const char* text = element->text;
  if (xml_is_named(element, "number")) {
    atom->value_kind = SCRIPT_VALUE_NUMBER;
    // Missing text, or text that does not begin with a number, gives 0.
    atom->value.number = text ? std::strtof(text, nullptr) : 0.0f;
  } else if (tag_is_string(element)) {
    atom->value_kind = SCRIPT_VALUE_STRING;
    // The atom gets its own copy, so it does not depend on the element's text staying in memory.
    char* copy = script_strdup(text);
    if (!copy) return false;
    atom->value.word = script_memory_word(copy);
  } else if (xml_is_named(element, "flag")) {
    atom->value_kind = SCRIPT_VALUE_FLAG;
    // A flag is stored as the number 1 or 0, which is what lets it stand where a number is
    // expected.
    atom->value.number = xml_get_bool(element, false) ? 1.0f : 0.0f;
  } else if (xml_is_named(element, "object")) {
    atom->value_kind = SCRIPT_VALUE_OBJECT;
    atom->value.word = hex_handle(text);
  } else if (xml_is_named(element, "object_list")) {
    atom->value_kind = SCRIPT_VALUE_OBJECT_LIST;
    if (!read_object_list(element, atom)) return false;
  } else if (xml_is_named(element, "script_point")) {
    atom->value_kind = SCRIPT_VALUE_SCRIPT_POINT;
    // The two children are read by position and their tags are not looked at: first the handle in
    // hexadecimal, then the index. Either one missing gives -1.
    const xml_node* first = element->child;
    const xml_node* second = first ? first->next : nullptr;
    atom->value.point.handle = hex_handle(first ? first->text : nullptr);
    atom->value.point.index = second ? xml_get_int(second, -1) : -1;
  } else if (const enumerated_type* type = enumerated_find(element->name)) {
    atom->value_kind = SCRIPT_VALUE_ENUMERATED;
    // Only an unknown effect is refused. For other types a negative index is stored as it is: the
    // alert level "purple" gives -1 and is kept as 0xffffffff.
    int32_t index = type->lookup(text);
    if (index < 0 && type->lookup == effect_index) {
      msg_set("unknown effect_type \"%s\"", text ? text : "");
      return false;
    }
    atom->value.word = static_cast<uint32_t>(index);
  } else {
    msg_set("unknown argument <%s>", element->name);
    return false;
  }
  return true;
}

// An atom that cannot be filled is released here, so the caller gets either a finished node or
// null.
script_node* build_atom(const xml_node* element) {
  script_atom* atom = script_atom_take();
  if (!atom) return nullptr;
  if (fill_atom(element, atom)) return atom;
  atom->release();
  return nullptr;
}

// Stores the slot for the variable's name and not a value. The kind says only that it is a
// reference, so the signature check has a rule of its own for it.
script_node* build_variable_ref(const xml_node* element) {
  script_variable* variable = script_variable_take();
  if (!variable) return nullptr;
  variable->value_kind = SCRIPT_VALUE_VARIABLE_REF;
  variable->slot = script_variable_slot(element->text);
  return variable;
}

// A zeroed argument array for the element's children, parsed against the signature; null with a
// reason.
script_node** build_args(const xml_node* element, const script_atom_signature& signature, triggered_script* script) {
  // One place per child, counted first because the array does not grow. Null means failure to the
  // callers, so an element without children still needs a non-null array. When parsing fails, the
  // nodes built so far have already been released.
  int count = 0;
  for (const xml_node* c = element->child; c; c = c->next) ++count;
  script_node** args = script_argument_array(count);
  if (!args) return nullptr;
  return script_parse_arguments(element, args, signature, script) ? args : nullptr;
}

}  // namespace

bool script_enumerated_tag(const char* tag) { return tag && enumerated_find(tag); }

bool script_enumerated_index(const char* tag, const char* text, int32_t* index) {
  // An unknown tag returns false and leaves the index untouched. An unknown effect also returns
  // false, but after writing its negative index. Other types return true even with -1, so callers
  // must check the index themselves.
  const enumerated_type* type = tag ? enumerated_find(tag) : nullptr;
  if (!type) return false;
  *index = type->lookup(text);
  return !(*index < 0 && type->lookup == effect_index);
}

bool script_argument_accepted(int32_t kind, int32_t expected) {
  // A flag passes for a number, but a number does not pass for a flag. A variable reference passes
  // for an object, a timer or an air bomb handle; where a number or string is expected it is
  // refused.
  if (kind == expected) return true;
  if (kind == SCRIPT_VALUE_FLAG && expected == SCRIPT_VALUE_NUMBER) return true;
  return kind == SCRIPT_VALUE_VARIABLE_REF && (expected == SCRIPT_VALUE_OBJECT || expected == SCRIPT_VALUE_TIMER ||
                                               expected == SCRIPT_VALUE_AIR_BOMB_HANDLE);
}

script_node* script_build_event_node(const xml_node* element, triggered_script* script) {
  const script_event_descriptor* descriptor = script_find_event(element->text);
  if (!descriptor) {
    msg_set("unknown event \"%s\"", element->text ? element->text : "");
    return nullptr;
  }
  script_event* event = script_event_take();
  if (!event) return nullptr;
  // An event counts as a flag, so it can also stand as an argument where a number is expected.
  event->value_kind = SCRIPT_VALUE_FLAG;
  event->descriptor = descriptor;
  event->owner = script;
  event->args = build_args(element, descriptor->signature, script);
  if (!event->args) {
    event->release();
    return nullptr;
  }
  // Listening starts last, once the descriptor, owner and arguments are in place; an event whose
  // arguments fail is released without ever having listened.
  event->listen();
  return event;
}

script_node* script_build_function_node(const xml_node* element, triggered_script* script) {
  const script_function_descriptor* descriptor = script_find_function(element->text);
  if (!descriptor) {
    msg_set("unknown function \"%s\"", element->text ? element->text : "");
    return nullptr;
  }
  script_function* function = script_function_take();
  if (!function) return nullptr;
  // The node takes the kind the function returns, so an enclosing call checks a nested function
  // just like a literal of that kind.
  function->value_kind = descriptor->return_kind;
  function->descriptor = descriptor;
  function->args = build_args(element, descriptor->signature, script);
  if (!function->args) {
    function->release();
    return nullptr;
  }
  return function;
}

script_node* script_parse_argument(const xml_node* element, triggered_script* script) {
  if (!element) {
    msg_set("no argument element");
    return nullptr;
  }
  // These three tags build nodes of their own. Any other tag goes on to the literals, which is
  // where an unknown one is refused.
  if (xml_is_named(element, "event")) return script_build_event_node(element, script);
  if (xml_is_named(element, "function")) return script_build_function_node(element, script);
  if (xml_is_named(element, "variable_ref")) return build_variable_ref(element);
  return build_atom(element);
}

bool script_parse_arguments(const xml_node* element, script_node** args, const script_atom_signature& signature,
                            triggered_script* script) {
  // The array must come in zeroed with a place for each child, since the release on failure is
  // given no count and may meet a partly filled array.
  int position = 0;
  for (const xml_node* c = element->child; c; c = c->next, ++position) {
    int32_t expected = script_signature_type_at(signature, position);
    // A signature that takes no arguments refuses the first child without parsing it, so no nested
    // event is built and set listening for nothing.
    script_node* node = signature.count == 0 ? nullptr : script_parse_argument(c, script);
    if (signature.count == 0) msg_set("\"%s\" takes no arguments", element->text ? element->text : "");
    if (node && !script_argument_accepted(node->value_kind, expected)) {
      msg_set("argument %d <%s> is a %s where a %s is expected", position + 1, c->name,
              script_value_kind_name(node->value_kind), script_value_kind_name(expected));
      // The refused node is not in the array yet, so the release below would miss it.
      node->release();
      node = nullptr;
    }
    if (!node) {
      script_arguments_release(args);
      return false;
    }
    args[position] = node;
  }
  return true;
}
