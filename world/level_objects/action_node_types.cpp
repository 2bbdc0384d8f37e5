/*
 * Reads action node types and ambient action names from XML tables into fixed-size pools and
 * answers lookups on them by name or index. A load runs in four steps over shared static storage:
 * records are parsed, links are resolved by name, over-long or circular chains are cut, and link
 * targets are marked. Ambient names must be loaded before the types, because each type stores the
 * index of its ambient name at parse time. Types refer to each other and to their anim states by
 * pool index, and equal anim states are shared between types. Clearing empties the pools and the
 * string storage together, so type pointers and names obtained earlier must not be kept across it.
 */
#include "world/level_objects/action_node_types.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/table_check.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/sync.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "world/level_objects/level_node_hooks.h"

namespace {

constexpr float DEG_TO_RAD = 0.017453f;
constexpr const char* RECORD_ELEMENT = "Ambient_Behaviors";
constexpr const char* AMBIENT_RECORD = "ambient_action_types";

// "node_flags" names by bit; the derived bits have names no list holds.
constexpr const char* NEVER = "\x01";
// The position in this list is the bit number: "allow_viz" is bit 0 and "reusable", the eighth
// name, is bit 7. Inserting or removing a name shifts the bits of every name after it, so the
// order must agree with the ANT_ flag constants. NEVER holds bit 11 open for a flag that no table
// can set.
const char* const FLAG_NAMES[] = {"allow_viz",
                                  "allow_korrid",
                                  "allow_vururedo",
                                  "allow_player",
                                  "allow_patrol",
                                  "allow_ambient_peds",
                                  "disable_by_destruction",
                                  "reusable",
                                  "hide_player_weapon",
                                  "disable_collision",
                                  "script_point_enable",
                                  NEVER,
                                  "weapon_required",
                                  "weapon_cabinet",
                                  "free_hostage",
                                  "ground_marker_highlight",
                                  "ignore_y",
                                  "male_only",
                                  "melee_weapon_required",
                                  "allow_ambient_lines",
                                  "not_disabled_with_safehouse"};
// The order matches the `kind` argument of action_node_get_reference_object: 0 node, 1 parent, 2
// the object the parent spawned.
const char* const REFERENCE_NAMES[] = {"Action Node", "Parent", "Spawn Child"};
// Index 0 is also the fallback for text that is not listed, so the named times are 1 to 4 and
// parse_type can test for 0 to find a prop without a time.
const char* const CREATION_NAMES[] = {"", "Before Entry Anim", "During Entry Anim", "After Entry Anim",
                                      "During Animation Action"};
// These indices do not line up with CREATION_NAMES: "During Animation Action" is 4 there and 3
// here, so the two stored values cannot be compared with each other.
const char* const REMOVAL_NAMES[] = {"", "Exit Animation", "Node Complete", "During Animation Action",
                                     "During Entry Anim"};

// The storage behind every lookup here. `strings` hands out space from `string_block`, and both
// the type names and the `ambient` pointers point into it, so none of them outlives a reset of the
// string pool.
struct type_tables {
  locked_pool_of<action_node_type, ACTION_NODE_TYPE_MAX> types{"action node types"};
  locked_pool_of<action_node_anim_state, ACTION_NODE_ANIM_STATE_MAX> states{"action node anim states"};
  char string_block[ACTION_NODE_STRING_POOL_BYTES] = {};
  string_pool strings;
  const char* ambient[AMBIENT_ACTION_TYPE_MAX] = {};
  int ambient_count = 0;
  critical_section lock;
  type_tables() {
    strings.attach(string_block, sizeof string_block, "Action Node String Pool");
    critical_section_init(&lock);
  }
};

// The function-local static is built on the first call, so the tables are ready even when another
// file's static initialiser asks for them first.
type_tables& tables() {
  static type_tables t;
  return t;
}

// Seconds into milliseconds; false for a time that is not finite or beyond the 24 days the
// milliseconds can hold (the record is refused, never wrapped).
bool seconds_to_ms(float seconds, int32_t* out) {
  // The product is taken in double so that the range can be tested before the conversion;
  // converting an out-of-range value to int32_t is undefined. For example, 2.5 s gives 2500, while
  // 3000000 s gives 3000000000 and is refused.
  const double ms = static_cast<double>(seconds) * 1000.0;
  // Written as a negated in-range test because comparisons with NaN are false: NaN lands in the
  // refusal here, where a plain "less than or greater than" test would let it through.
  if (!(ms >= -2147483647.0 && ms <= 2147483647.0)) return false;
  *out = static_cast<int32_t>(ms);
  return true;
}

// The same for a field of `element`: false, with the field told to the load's watch, when it
// does not fit.
bool field_ms(const xml_node* element, const char* field, float seconds, int32_t* out) {
  if (seconds_to_ms(seconds, out)) return true;
  msg_set("Field \"%s\": %g seconds is out of range", field, static_cast<double>(seconds));
  xtbl_tell_watch(element, xml_find_child(element, field));
  return false;
}

// Index of the text among names (any case), `fallback` when it is none of them.
uint8_t kind_of(const char* text, const char* const* names, int count, uint8_t fallback) {
  // Null text skips the loop and gives the fallback. "parent" looked up in REFERENCE_NAMES gives
  // 1.
  for (int i = 0; text && i < count; ++i)
    if (strcasecmp(text, names[i]) == 0) return static_cast<uint8_t>(i);
  return fallback;
}

// An animation id by name from `element/child`: -1 when absent; false when named but unknown.
bool read_anim_id(const xml_node* element, const char* child, bool (*lookup)(const char*, int32_t*), int32_t* out) {
  *out = -1;
  const char* text = xtbl_get_text(element, child);
  if (!text || !*text) return true;
  if (lookup(text, out)) return true;
  msg_set("unknown animation name \"%s\" in \"%s\"", text, child);
  return false;
}

// Floats are compared exactly, which suits values parsed from the same kind of text: the same
// written number gives the same bits. The action counts are compared before the loop, so one count
// can bound the walk through both arrays.
bool same_state(const action_node_anim_state& a, const action_node_anim_state& b) {
  if (a.anim_state != b.anim_state || a.entry_anim != b.entry_anim || a.exit_anim != b.exit_anim ||
      a.min_time != b.min_time || a.max_time != b.max_time || a.action_count != b.action_count)
    return false;
  if (a.anim_offset.x != b.anim_offset.x || a.anim_offset.y != b.anim_offset.y || a.anim_offset.z != b.anim_offset.z)
    return false;
  if (a.anim_heading != b.anim_heading) return false;
  for (int i = 0; i < a.action_count; ++i)
    if (a.actions[i].action != b.actions[i].action) return false;
  return true;
}

// Actions are optional detail: a missing grid, a missing name or an unknown action name is passed
// over and the state still loads, unlike an unknown name in read_anim_id, which refuses the state.
// Entries beyond ACTION_NODE_STATE_ACTIONS are ignored.
void read_state_actions(const xml_node* entry, action_node_anim_state* s) {
  const level_node_hooks& hooks = level_node_hooks_get();
  const xml_node* grid = xml_find_child(entry, "state_action_grid");
  if (!grid) return;
  for (const xml_node* info = xml_find_child(grid, "state_action_info"); info;
       info = xml_find_next(grid, info, "state_action_info")) {
    if (s->action_count >= ACTION_NODE_STATE_ACTIONS) break;
    const char* name = xtbl_get_text(info, "state_action");
    int32_t action = -1;
    if (!name || !hooks.anim_action_id(name, &action)) continue;
    action_node_state_action& a = s->actions[s->action_count++];
    // The slot starts with zero cooldowns, which stay when either bound is absent or does not fit.
    a = {action, 0, 0};
    float lo = 0.0f, hi = 0.0f;
    if (xtbl_try_read_float(&lo, info, "action_cooldown_min") &&
        xtbl_try_read_float(&hi, info, "action_cooldown_max")) {
      // Both bounds go through temporaries so that a failure on the second cannot leave the action
      // with just its minimum set.
      int32_t ms_lo = 0, ms_hi = 0;
      if (field_ms(info, "action_cooldown_min", lo, &ms_lo) && field_ms(info, "action_cooldown_max", hi, &ms_hi)) {
        a.cooldown_min = ms_lo;
        a.cooldown_max = ms_hi;
      }
    }
  }
}

// One "anim_state_entry" into a record of its own; false refuses the entry (and so the type).
bool parse_state(const xml_node* entry, action_node_anim_state* s) {
  const level_node_hooks& hooks = level_node_hooks_get();
  *s = action_node_anim_state{};
  // The chain stops at the first unknown name, so the message left behind is about that name. An
  // absent animation passes as -1.
  if (!read_anim_id(entry, "anim_state", hooks.anim_state_id, &s->anim_state) ||
      !read_anim_id(entry, "entry_anim", hooks.anim_action_id, &s->entry_anim) ||
      !read_anim_id(entry, "exit_anim", hooks.anim_action_id, &s->exit_anim))
    return false;
  float min_time = 0.0f, max_time = 0.0f;
  if (!xtbl_read_float(&min_time, entry, "min_time") || !xtbl_read_float(&max_time, entry, "max_time")) return false;
  int32_t min_ms = 0, max_ms = 0;
  if (!field_ms(entry, "min_time", min_time, &min_ms) || !field_ms(entry, "max_time", max_time, &max_ms)) return false;
  // Negative times become 0 and the maximum is raised to the minimum, so 0 <= min_time <= max_time
  // holds afterwards. For example, 5 s and 2 s give 5000 and 5000; -1 s and 0.5 s give 0 and 500.
  s->min_time = std::max(min_ms, 0);
  s->max_time = std::max(max_ms, s->min_time);
  if (const xml_node* info = xml_find_child(entry, "object_interaction_info")) {
    float v[3];
    if (xtbl_try_read_vector(v, info, "anim_offset")) s->anim_offset = {v[0], v[1], v[2]};
    float heading = 0.0f;
    // A missing or non-finite heading leaves the field at its default, which
    // action_node_type_has_headings later compares with ACTION_NODE_NO_HEADING. A heading of 90
    // degrees is stored as about 1.5708 radians.
    if (xtbl_try_read_float(&heading, info, "anim_heading") && std::isfinite(heading))
      s->anim_heading = heading * DEG_TO_RAD;
  }
  read_state_actions(entry, s);
  return true;
}

// The pool's index of an anim state equal to `s`, else a new record; -1 when the pool is full.
int16_t share_state(const action_node_anim_state& s, bool* is_new) {
  // `is_new` tells the caller whether the record was added for it. A shared record may already
  // belong to other types, so a caller that fails later may free just the new ones.
  type_tables& t = tables();
  *is_new = false;
  for (action_node_anim_state* e = t.states.first(); e; e = t.states.next(e))
    if (same_state(*e, s)) return static_cast<int16_t>(t.states.index_of(e));
  action_node_anim_state* fresh = t.states.take();
  if (!fresh) return -1;
  *fresh = s;
  *is_new = true;
  return static_cast<int16_t>(t.states.index_of(fresh));
}

// The anim states a failed parse took of its own go back to the pool.
void give_back_states(const int16_t* taken, int count) {
  // Takes the indices parse_states marked as new, never shared ones: freeing a shared state would
  // pull it out from under another type.
  type_tables& t = tables();
  for (int i = 0; i < count; ++i)
    if (auto* s = static_cast<action_node_anim_state*>(pool_item_if_used(&t.states, taken[i]))) t.states.free(s);
}

bool parse_states(const xml_node* record, action_node_type* type) {
  const xml_node* list = xtbl_get_required(record, "anim_state_list");
  if (!list) return false;
  // Lists the states this call added to the pool, for undoing. It cannot overflow, since each
  // index stored here is also appended to type->states, which has the same limit.
  int16_t taken[ACTION_NODE_TYPE_STATES];
  int taken_count = 0;
  for (const xml_node* e = xml_find_child(list, "anim_state_entry"); e;
       e = xml_find_next(list, e, "anim_state_entry")) {
    // Entries past the limit are ignored rather than treated as an error, so the type keeps its
    // first ACTION_NODE_TYPE_STATES states.
    if (type->state_count >= ACTION_NODE_TYPE_STATES) break;
    action_node_anim_state s;
    bool is_new = false;
    // A bad entry and a full pool both come out as -1 and refuse the whole type. If a type lists
    // two equal entries, the second gets the first one's index with is_new false: the type holds
    // the index twice but it is noted in `taken` once, so an undo frees it once.
    const int16_t index = parse_state(e, &s) ? share_state(s, &is_new) : -1;
    if (index < 0) {
      give_back_states(taken, taken_count);
      return false;
    }
    if (is_new) taken[taken_count++] = index;
    type->states[type->state_count++] = index;
  }
  if (type->state_count == 0) {
    msg_set("no \"anim_state_entry\"");
    return false;
  }
  return true;
}

void parse_prop(const xml_node* record, action_node_type* type) {
  type_tables& t = tables();
  const level_node_hooks& hooks = level_node_hooks_get();
  const xml_node* info = xml_find_child(record, "ambinet_prop_info");
  // The prop fields are read from the child element when there is one, otherwise from the record
  // itself.
  const xml_node* at = info ? info : record;
  if (const char* prop = xtbl_get_text(at, "ambient_prop_type"); prop && *prop)
    type->prop_type = t.strings.intern(prop);
  float v[3];
  if (xtbl_try_read_vector(v, at, "prop_offset_pos")) type->prop_offset = {v[0], v[1], v[2]};
  const char* const rotations[3] = {"prop_offset_rotation_x", "prop_offset_rotation_y", "prop_offset_rotation_z"};
  // Each axis is read on its own, so a record may give one rotation and leave the other two at
  // their defaults.
  for (int i = 0; i < 3; ++i) {
    float degrees = 0.0f;
    if (xtbl_try_read_float(&degrees, at, rotations[i])) type->prop_rotation[i] = degrees * DEG_TO_RAD;
  }
  type->prop_offset_object = kind_of(xtbl_get_text(at, "prop_offset_object"), REFERENCE_NAMES, 3, 0);
  // The trigger is set back to -1 when the lookup fails, whatever the hook may have written to it,
  // so an unknown trigger name does not refuse the type.
  if (const char* name = xtbl_get_text(at, "pick_up_trigger");
      !name || !hooks.anim_trigger_id(name, &type->pick_up_trigger))
    type->pick_up_trigger = -1;
  if (const char* name = xtbl_get_text(at, "drop_trigger"); !name || !hooks.anim_trigger_id(name, &type->drop_trigger))
    type->drop_trigger = -1;
  type->prop_creation_time = kind_of(xtbl_get_text(at, "prop_creation_time"), CREATION_NAMES, 5, 0);
  type->prop_removal_time = kind_of(xtbl_get_text(at, "prop_removal_time"), REMOVAL_NAMES, 5, 0);
}

// Parses one record into `type` (reset first, its name set); false at the first missing required
// element or unknown required name.
bool parse_type(const xml_node* record, action_node_type* type) {
  type_tables& t = tables();
  const level_node_hooks& hooks = level_node_hooks_get();
  // The reset below wipes the whole record, so the name is carried across it. The caller must have
  // set it to a string that lives in the string pool.
  const char* name = type->name;
  *type = action_node_type{};
  type->name = name;
  const xml_node* flags = xtbl_get_required(record, "node_flags");
  if (!flags) return false;
  type->flags = xtbl_read_flags(flags, FLAG_NAMES, static_cast<int>(std::size(FLAG_NAMES)), true);
  float cooldown = 0.0f;
  if (!xtbl_read_float(&cooldown, record, "cooldown_period")) return false;
  int32_t cooldown_ms = 0;
  if (!field_ms(record, "cooldown_period", cooldown, &cooldown_ms)) return false;
  // A negative cooldown is treated as none.
  type->cooldown = std::max(cooldown_ms, 0);
  // This is the last step that can fail. States added to the pool are given back inside
  // parse_states alone, so a new check that can refuse the record belongs above this line; below
  // it, a refusal would leave those states taken until the next clear.
  if (!parse_states(record, type)) return false;
  // Needs the flags read above: the prompt takes string pool space just for types a player may
  // use.
  if (type->flags & ANT_ALLOW_PLAYER)
    if (const char* prompt = xtbl_get_text(record, "player_prompt")) type->player_prompt = t.strings.intern(prompt);
  type->snap_to_target = kind_of(xtbl_get_text(record, "snap_to_target"), REFERENCE_NAMES, 3, 0);
  // Resolves against the ambient names loaded so far; with none loaded, or an unknown name, the
  // index is -1 and the type still loads.
  type->ambient_action_type = ambient_action_type_find(xtbl_get_text(record, "ambient_action_type"));
  parse_prop(record, type);
  // Must follow parse_prop, which fills both fields tested here.
  if (type->prop_type && type->prop_creation_time == 0) type->flags |= ANT_PROP_WITHOUT_TIME;
  if (const xml_node* hotspot = xml_find_child(record, "hotspot_effect")) {
    if (const char* effect = xtbl_get_text(hotspot, "effect"); effect && *effect)
      type->hotspot_effect = hooks.effect_row(effect);
    float v[3];
    if (xtbl_try_read_vector(v, hotspot, "object_effect_offset")) type->hotspot_offset = {v[0], v[1], v[2]};
  }
  return true;
}

// A linear search that ignores case and accepts null, so callers can pass the text of an optional
// element straight in.
action_node_type* find_type(const char* name) {
  type_tables& t = tables();
  if (!name) return nullptr;
  for (action_node_type* type = t.types.first(); type; type = t.types.next(type))
    if (type->name && strcasecmp(type->name, name) == 0) return type;
  return nullptr;
}

// Links are held as pool indices with -1 for none. A redefinition is copied over the old record in
// place, so indices held by other types go on naming the same type.
int16_t type_index(const action_node_type* type) {
  return type ? static_cast<int16_t>(tables().types.index_of(type)) : -1;
}

const action_node_type* type_at(int16_t index) {
  return index < 0 ? nullptr : static_cast<const action_node_type*>(pool_item_if_used(&tables().types, index));
}

// Step 1: parse every record. A redefinition is parsed aside and copied over the old type only
// when it parses, so a failed one leaves the earlier type whole.
int parse_records(const xml_node* table) {
  // The result counts accepted records, not distinct types: a name that appears twice in one table
  // is a new type and then a redefinition, and counts 2 if both parse.
  type_tables& t = tables();
  int taken = 0;
  for (const xml_node* r = xml_find_child(table, RECORD_ELEMENT); r; r = xml_find_next(table, r, RECORD_ELEMENT)) {
    char name[128];
    if (!xtbl_try_read_string(name, sizeof name, r, "Name") || !*name) continue;
    action_node_type* existing = find_type(name);
    if (existing) {
      action_node_type scratch;
      // The scratch record borrows the interned name, so the copy back keeps the same string and
      // takes no new pool space for it.
      scratch.name = existing->name;
      if (!parse_type(r, &scratch)) {
        debug_printf("action node type \"%s\": the redefinition is refused (%s); the earlier one stays\n", name,
                     thread_scratch_text());
        continue;
      }
      // parse_type resets the links, so the earlier ones are carried over; resolve_links then
      // works them out again from the table.
      scratch.link_type = existing->link_type;
      scratch.required_type = existing->required_type;
      *existing = scratch;
      ++taken;
      continue;
    }
    action_node_type* type = t.types.take();
    // With the pool full the loop still goes on, because later records may redefine types that
    // already have a slot.
    if (!type) continue;
    type->name = t.strings.intern(name);
    // The name is set before parsing because parse_type reads it before its reset. On failure the
    // slot goes back, so no half-read type can be found by name.
    if (!type->name || !parse_type(r, type)) {
      debug_printf("action node type \"%s\" is skipped: %s\n", name, thread_scratch_text());
      t.types.free(type);
      continue;
    }
    ++taken;
  }
  return taken;
}

// Step 2: links and required types by name, and the no-headings mark.
void resolve_links(const xml_node* table) {
  for (const xml_node* r = xml_find_child(table, RECORD_ELEMENT); r; r = xml_find_next(table, r, RECORD_ELEMENT)) {
    action_node_type* type = find_type(xtbl_get_text(r, "Name"));
    if (!type) continue;
    const action_node_type* link = find_type(xtbl_get_text(r, "node_link_type"));
    const action_node_type* required = find_type(xtbl_get_text(r, "required_node_type"));
    type->link_type = link && link != type ? type_index(link) : -1;
    type->required_type = required && required != type ? type_index(required) : -1;
    type->flags |= ANT_NO_HEADINGS;
    if (action_node_type_has_headings(type)) type->flags &= ~ANT_NO_HEADINGS;
  }
}

// Step 3: a type whose chain of links comes back to it or reaches five types loses its link.
void cut_chains() {
  type_tables& t = tables();
  // Example of a loop: with A linking to B and B to A, the walk from A meets B, then A, and A
  // loses its link; B keeps its link to A, which now ends there. Example of length: in T1 to T5
  // with a limit of five, T1 is cut when T5 is met, leaving T2 to T5 as a chain of four.
  for (action_node_type* type = t.types.first(); type; type = t.types.next(type)) {
    const action_node_type* at = type_at(type->link_type);
    int met = 1;
    while (at) {
      // The count is also what ends the walk when the chain enters a loop that does not contain
      // the starting type, since `at == type` would never be true there.
      if (at == type || ++met >= ACTION_NODE_CHAIN_MAX) {
        type->link_type = -1;
        break;
      }
      at = type_at(at->link_type);
    }
  }
}

// Step 4: marks every type some type links to.
void mark_link_targets() {
  // Has to run after cut_chains, or the target of a cut link would stay marked. The marks are
  // cleared in a pass of their own, because clearing and marking in one loop would erase marks set
  // earlier on types further along; clearing also drops marks from a previous load.
  type_tables& t = tables();
  for (action_node_type* type = t.types.first(); type; type = t.types.next(type)) type->flags &= ~ANT_LINK_TARGET;
  for (action_node_type* type = t.types.first(); type; type = t.types.next(type))
    if (const action_node_type* link = type_at(type->link_type))
      const_cast<action_node_type*>(link)->flags |= ANT_LINK_TARGET;
}

// Loads the table for real to count refusals, so whatever was loaded before is gone and the tables
// are empty afterwards; a caller that needs them must load again. Records without a name count as
// refused.
bool types_check(const xml_node* table, const char* label) {
  action_node_types_clear();
  int records = 0;
  for (const xml_node* r = xml_find_child(table, RECORD_ELEMENT); r; r = xml_find_next(table, r, RECORD_ELEMENT))
    ++records;
  const int taken = action_node_types_load_from(table);
  action_node_types_clear();
  if (taken == records) return true;
  msg_set("The action node table \"%s\": %d of %d records refused", label, records - taken, records);
  return false;
}

// Also empties the tables before and after. Here a repeated name is a refusal, whereas in
// types_check a repeated name is a redefinition.
bool ambient_check(const xml_node* table, const char* label) {
  action_node_types_clear();
  const int records = xml_count_children(table, AMBIENT_RECORD);
  const int taken = ambient_action_types_load_from(table);
  action_node_types_clear();
  if (taken == records) return true;
  msg_set(
      "The ambient action table \"%s\": %d of %d records refused (a name is missing or repeated, or the list is "
      "full)",
      label, records - taken, records);
  return false;
}

}  // namespace

// The index is tested against the array size as well as the count, so a wrong count cannot read
// past `states`. Callers must handle null.
const action_node_anim_state* action_node_type_state(const action_node_type* type, int i) {
  if (!type || i < 0 || i >= type->state_count || i >= ACTION_NODE_TYPE_STATES) return nullptr;
  return static_cast<const action_node_anim_state*>(pool_item_if_used(&tables().states, type->states[i]));
}

const action_node_type* action_node_type_link(const action_node_type* type) {
  return type ? type_at(type->link_type) : nullptr;
}

const action_node_type* action_node_type_required(const action_node_type* type) {
  return type ? type_at(type->required_type) : nullptr;
}

bool action_node_type_has_headings(const action_node_type* type) {
  for (int i = 0; type && i < type->state_count; ++i)
    if (const action_node_anim_state* s = action_node_type_state(type, i);
        s && s->anim_heading != ACTION_NODE_NO_HEADING)
      return true;
  return false;
}

// Adds to what is already loaded. The three passes after parsing need their order: cutting needs
// resolved links, and marking needs the cut ones. Cutting and marking walk the whole pool, since a
// new record can lengthen a chain between types of an earlier table.
int action_node_types_load_from(const xml_node* table) {
  if (!table) return 0;
  type_tables& t = tables();
  critical_section_guard guard(&t.lock);
  const int taken = parse_records(table);
  resolve_links(table);
  cut_chains();
  mark_link_targets();
  return taken;
}

int ambient_action_types_load_from(const xml_node* table) {
  type_tables& t = tables();
  int taken = 0;
  for (const xml_node* r = xml_find_child(table, AMBIENT_RECORD); r; r = xml_find_next(table, r, AMBIENT_RECORD)) {
    const char* name = xtbl_get_text(r, "name");
    // The first use of a name wins, whatever its case. Names are appended and never moved, so an
    // index stored in a type stays right until the next clear.
    if (!name || !*name || ambient_action_type_find(name) >= 0 || t.ambient_count >= AMBIENT_ACTION_TYPE_MAX) continue;
    const char* interned = t.strings.intern(name);
    if (!interned) continue;
    t.ambient[t.ambient_count++] = interned;
    ++taken;
  }
  return taken;
}

void action_node_types_clear() {
  type_tables& t = tables();
  critical_section_guard guard(&t.lock);
  while (action_node_type* type = t.types.first()) t.types.free(type);
  while (action_node_anim_state* s = t.states.first()) t.states.free(s);
  // The ambient names live in the same string pool as the type names, so their count must go to 0
  // along with it, or lookups would read released text.
  t.strings.reset();
  t.ambient_count = 0;
}

bool action_node_types_reset_and_load() {
  action_node_types_clear();
  xml_node* ambient = nullptr;
  // The open can succeed with a null table, which means there is no such file and is not an error.
  // When it fails, the function returns with the tables already emptied.
  if (!xtbl_open_optional(AMBIENT_ACTION_TYPES_FILE, &ambient)) return false;
  if (ambient) {
    // Comes before the types, whose ambient action is looked up while they are parsed. The table
    // can be closed right after, as the names were copied into the string pool.
    ambient_action_types_load_from(ambient);
    xtbl_close(ambient);
  }
  return action_node_types_load(-1);
}

// Does not clear first, so a package adds types to those loaded or redefines them. An absent file
// counts as success; refused records do not change the result either.
bool action_node_types_load(int package) {
  xml_node* table = nullptr;
  if (!xtbl_open_package_optional(package, ACTION_NODE_TYPES_FILE, &table)) return false;
  if (!table) return true;
  action_node_types_load_from(table);
  xtbl_close(table);
  return true;
}

const action_node_type* action_node_type_find(const char* name) { return find_type(name); }
int action_node_type_count() { return tables().types.used_count(); }
int action_node_anim_state_count() { return tables().states.used_count(); }

// Returns the index that types store as their ambient action; -1 for null or an unknown name.
int ambient_action_type_find(const char* name) {
  const type_tables& t = tables();
  for (int i = 0; name && i < t.ambient_count; ++i)
    if (strcasecmp(t.ambient[i], name) == 0) return i;
  return -1;
}

const char* ambient_action_type_name(int index) {
  const type_tables& t = tables();
  return index >= 0 && index < t.ambient_count ? t.ambient[index] : nullptr;
}

int ambient_action_type_count() { return tables().ambient_count; }

// The second check is registered only if the first registration succeeds.
bool action_node_types_check_register() {
  return table_check_register(ACTION_NODE_TYPES_FILE, types_check) &&
         table_check_register(AMBIENT_ACTION_TYPES_FILE, ambient_check);
}
