#pragma once
// The action node types of "action_node_types.xtbl" and the ambient action names of
// "ambient_action_types.xtbl": what a character does at an action node (which teams may use it,
// the animation states with their timings and state actions, the prop and the hotspot, and the
// type of the next node of a chain). Types and animation states come from fixed pools; equal
// animation states are shared between types.

#include <cstdint>

#include "base/vector.h"

struct xml_node;

constexpr const char* ACTION_NODE_TYPES_FILE = "action_node_types.xtbl";
constexpr const char* AMBIENT_ACTION_TYPES_FILE = "ambient_action_types.xtbl";
constexpr int ACTION_NODE_TYPE_MAX = 156;
constexpr int ACTION_NODE_ANIM_STATE_MAX = 124;
constexpr int ACTION_NODE_TYPE_STATES = 4;
constexpr int ACTION_NODE_STATE_ACTIONS = 4;
constexpr int AMBIENT_ACTION_TYPE_MAX = 32;
constexpr int ACTION_NODE_STRING_POOL_BYTES = 3072;
// A chain of link types this long (or a cycle) is cut at its first type.
constexpr int ACTION_NODE_CHAIN_MAX = 5;
constexpr float ACTION_NODE_NO_HEADING = 3.4028235e38f;

// Type flags, read from "node_flags" (bit i from the i-th name) or derived.
constexpr uint32_t ANT_ALLOW_VIZ = 0x1;
constexpr uint32_t ANT_ALLOW_KORRID = 0x2;
constexpr uint32_t ANT_ALLOW_VURUREDO = 0x4;
constexpr uint32_t ANT_ALLOW_PLAYER = 0x8;
constexpr uint32_t ANT_ALLOW_PATROL = 0x10;
constexpr uint32_t ANT_ALLOW_AMBIENT_PEDS = 0x20;
constexpr uint32_t ANT_DISABLE_BY_DESTRUCTION = 0x40;
constexpr uint32_t ANT_REUSABLE = 0x80;
constexpr uint32_t ANT_HIDE_PLAYER_WEAPON = 0x100;
constexpr uint32_t ANT_DISABLE_COLLISION = 0x200;
constexpr uint32_t ANT_SCRIPT_POINT_ENABLE = 0x400;
constexpr uint32_t ANT_PROP_WITHOUT_TIME = 0x800;  // derived: a prop type and no creation time
constexpr uint32_t ANT_WEAPON_REQUIRED = 0x1000;
constexpr uint32_t ANT_WEAPON_CABINET = 0x2000;
constexpr uint32_t ANT_FREE_HOSTAGE = 0x4000;
constexpr uint32_t ANT_GROUND_MARKER_HIGHLIGHT = 0x8000;
constexpr uint32_t ANT_IGNORE_Y = 0x10000;
constexpr uint32_t ANT_MALE_ONLY = 0x20000;
constexpr uint32_t ANT_MELEE_WEAPON_REQUIRED = 0x40000;
constexpr uint32_t ANT_ALLOW_AMBIENT_LINES = 0x80000;
constexpr uint32_t ANT_NOT_DISABLED_WITH_SAFEHOUSE = 0x100000;
constexpr uint32_t ANT_LINK_TARGET = 0x200000;  // derived: some type links to this one
constexpr uint32_t ANT_NO_HEADINGS = 0x400000;  // derived: no anim state has a heading

// Reference kinds of snap_to_target and prop_offset_object.
constexpr uint8_t ACTION_NODE_REF_NODE = 0;
constexpr uint8_t ACTION_NODE_REF_PARENT = 1;
constexpr uint8_t ACTION_NODE_REF_SPAWN_CHILD = 2;

// Prop creation times.
constexpr uint8_t ACTION_NODE_PROP_BEFORE_ENTRY = 1;

struct action_node_state_action {
  int32_t action = -1;
  int32_t cooldown_min = 0;  // milliseconds
  int32_t cooldown_max = 0;
};

struct action_node_anim_state {
  int32_t anim_state = -1;
  int32_t entry_anim = -1;
  int32_t exit_anim = -1;
  int32_t min_time = 0;  // milliseconds
  int32_t max_time = 0;
  vector3 anim_offset;
  float anim_heading = ACTION_NODE_NO_HEADING;  // radians
  action_node_state_action actions[ACTION_NODE_STATE_ACTIONS];
  int32_t action_count = 0;
};

struct action_node_type {
  const char* name = nullptr;
  const char* player_prompt = nullptr;
  // Indices into the anim state pool (checked on every use: action_node_type_state).
  int16_t states[ACTION_NODE_TYPE_STATES] = {-1, -1, -1, -1};
  int32_t state_count = 0;
  int32_t cooldown = 0;  // milliseconds
  uint8_t snap_to_target = ACTION_NODE_REF_NODE;
  int32_t ambient_action_type = -1;  // index into the ambient action list
  // Indices into the type pool, -1 none (action_node_type_link / _required).
  int16_t link_type = -1;
  int16_t required_type = -1;
  uint32_t flags = 0;
  const char* prop_type = nullptr;
  vector3 prop_offset;
  float prop_rotation[3] = {};  // radians about x, y, z
  uint8_t prop_offset_object = ACTION_NODE_REF_NODE;
  int32_t pick_up_trigger = -1;
  int32_t drop_trigger = -1;
  uint8_t prop_creation_time = 0;
  uint8_t prop_removal_time = 0;
  int32_t hotspot_effect = -1;
  vector3 hotspot_offset;
};

// The type's anim state i (null outside 0..state_count-1 or for an index the pool does not use).
const action_node_anim_state* action_node_type_state(const action_node_type* type, int i);
// The type's link type and required type (null for none or a bad index).
const action_node_type* action_node_type_link(const action_node_type* type);
const action_node_type* action_node_type_required(const action_node_type* type);
bool action_node_type_has_headings(const action_node_type* type);

// Gives back every type and anim state and empties the string pool, then loads the ambient action
// list and "action_node_types.xtbl". False when the base table cannot be read.
bool action_node_types_reset_and_load();
// -1: "action_node_types.xtbl"; n: its "dlcNN_" variant (a missing variant loads nothing).
bool action_node_types_load(int package);
// Reads an open table (the loader's steps: parse, links, chain cutting, link-target marks);
// answers the number of types taken or updated.
int action_node_types_load_from(const xml_node* table);
int ambient_action_types_load_from(const xml_node* table);
// Empties the types, anim states, ambient names and strings.
void action_node_types_clear();

const action_node_type* action_node_type_find(const char* name);
int action_node_type_count();
int action_node_anim_state_count();
// The ambient action list: index of a name (any case), -1 none; the name of an index.
int ambient_action_type_find(const char* name);
const char* ambient_action_type_name(int index);
int ambient_action_type_count();

bool action_node_types_check_register();
