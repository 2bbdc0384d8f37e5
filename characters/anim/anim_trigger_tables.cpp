/*
 * Fills fixed tables shared by all animations with the prop triggers, IK entries, foley sounds and
 * voice lines read from animation records, and gives each row a pointer to its first record plus a
 * count. A row's records lie side by side because one row's list is read to its end, through
 * read_trigger_run, before the next begins. Markers take another path: names from the trigger
 * table are registered first, and a row's markers are then looked up among them, so the names have
 * to be loaded before the rows. Bad input is noted in the caller's problem list and skipped or
 * defaulted, and reading goes on.
 */
#include "characters/anim/anim_trigger_tables.h"

#include <strings.h>

#include <cstring>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_table_strings.h"
#include "services/audio_services.h"

// The position in this list is the value stored in a prop trigger: "ammo" is 0 and "Back" is 19.
// Reordering it changes what stored types mean. Keep as many names as PROP_TRIGGER_TYPE_COUNT: a
// shorter list would leave null entries, which exact_index would pass to strcmp.
const char* const PROP_TRIGGER_TYPE_NAMES[PROP_TRIGGER_TYPE_COUNT] = {
    "ammo",      "clip",     "accessory1", "scope",    "silencer",       "code-designated",
    "head_prop", "grenade1", "grenade2",   "grenade3", "accessory_misc", "satchel_charge",
    "eye_wear",  "torso",    "earring1",   "earring2", "waist",          "jetpack",
    "mp_flag",   "Back"};

namespace {

constexpr const char* TRIGGERS_TABLE = "anim_triggers.xtbl";
// The index is what is stored, for both the owner and the destination owner, so "Item" is 0 and
// "World" is 4. Code that uses the records depends on this order.
constexpr const char* OWNER_NAMES[] = {"Item", "Offhand-Item", "Self", "Parent", "World", "Code Designated"};
constexpr const char* ACTION_NAMES[] = {"Create", "Delete", "Move"};
constexpr const char* TAG_NAMES[] = {"Mainhand", "Offhand", "(Named)"};
constexpr const char* IK_LOCATION_NAMES[] = {"Left Hand", "Right Hand", "Left Foot", "Right Foot"};
// Converts a blend length in frames to a rate per second in read_ik.
constexpr float IK_FRAMES_PER_SECOND = 30.0f;

// Rows keep raw pointers into these arrays, so the arrays have a fixed size and must not be moved
// or reallocated. Each count is both the number of records in use and the index of the next free
// slot.
struct trigger_state {
  prop_trigger props[PROP_TRIGGERS_MAX];
  int prop_count = 0;
  anim_ik_entry iks[ANIM_IK_ENTRIES_MAX];
  int ik_count = 0;
  anim_foley_sound sounds[ANIM_FOLEY_SOUNDS_MAX];
  int sound_count = 0;
  anim_voice_trigger voices[ANIM_VOICE_TRIGGERS_MAX];
  int voice_count = 0;
};

// Built on first call, so it doesn't depend on the initialization order of other files' globals.
trigger_state& state() {
  static trigger_state instance;
  return instance;
}

// Index of `name` in the list compared case-sensitively, or -1.
template <size_t N>
int exact_index(const char* const (&names)[N], const char* name) {
  // A null name skips the loop and gives -1. The match is exact, so "back" doesn't find "Back".
  for (size_t i = 0; name && i < N; ++i)
    if (strcmp(names[i], name) == 0) return static_cast<int>(i);
  return -1;
}

// A named field's index; a missing field gives -1 quietly, an unknown name -1 with a warning.
template <size_t N>
int32_t read_name(const xml_node* record, const char* field, const char* const (&names)[N], const char* what,
                  table_problems& problems) {
  const char* text = xtbl_get_text(record, field);
  if (!text) return -1;
  int index = exact_index(names, text);
  if (index < 0) {
    msg_set("%s %s doesn't exist", what, text);
    problems.note(xtbl_find(record, field));
  }
  return index;
}

// Follows the same rule as read_name for the prop type list: a missing field is a quiet -1, an
// unknown type is -1 with a warning noted at the field.
int32_t read_type(const xml_node* record, const char* field, table_problems& problems) {
  const char* text = xtbl_get_text(record, field);
  if (!text) return -1;
  int type = prop_trigger_type_from_name(text);
  if (type < 0) {
    msg_set("prop trigger type: %s doesn't exist", text);
    problems.note(xtbl_find(record, field));
  }
  return type;
}

// A required frame; false (noted) when it is missing, unreadable or outside `low`..`high`.
bool read_frame(int32_t* out, const xml_node* record, int32_t low, int32_t high, table_problems& problems) {
  int32_t frame = 0;
  if (!xtbl_read_int(&frame, record, "Frame")) {
    problems.note(record);
    return false;
  }
  // Both limits are allowed values. Callers pass the range of the field that will hold the frame,
  // so the later narrowing to 16 bits in read_ik and read_sound can't change the number.
  if (frame < low || frame > high) {
    msg_set("The frame %d is outside %d..%d; the entry is skipped", frame, low, high);
    problems.note(xtbl_find(record, "Frame"));
    return false;
  }
  *out = frame;
  return true;
}

// Returns false every time, so that the caller can report the full table and leave its loop in one
// condition.
bool table_full(const char* table, int capacity, const xml_node* node, table_problems& problems) {
  msg_set("The %s table is full (%d entries); the rest of this animation's are not read.", table, capacity);
  problems.note(node);
  return false;
}

// Owner, Type and Action have to be present, but their values needn't be known: an unrecognized
// name is noted, stored as -1, and the record is still kept. Only a missing required field or a
// bad frame rejects it.
bool read_prop(prop_trigger& p, const xml_node* record, table_problems& problems) {
  if (!xtbl_get_required_text(record, "Owner") || !xtbl_get_required_text(record, "Type") ||
      !xtbl_get_required_text(record, "Action")) {
    problems.note(record);
    return false;
  }
  // The slot may hold leftovers from a rejected record or from before a clear, so it is reset
  // before any field is filled.
  p = prop_trigger{};
  // Dividing the 32-bit limits by ANIM_TICKS_PER_FRAME keeps the frame small enough to be
  // multiplied into ticks without overflow.
  if (!read_frame(&p.frame, record, INT32_MIN / ANIM_TICKS_PER_FRAME, INT32_MAX / ANIM_TICKS_PER_FRAME, problems))
    return false;
  p.owner = read_name(record, "Owner", OWNER_NAMES, "prop trigger owner:", problems);
  p.owner_child = read_type(record, "Owner_Child", problems);
  p.type = read_type(record, "Type", problems);
  p.action = read_name(record, "Action", ACTION_NAMES, "prop trigger action:", problems);
  p.dest_owner = read_name(record, "Dest_Owner", OWNER_NAMES, "prop trigger owner:", problems);
  p.dest_owner_child = read_type(record, "Dest_Owner_Child", problems);
  p.dest_tag = read_name(record, "Dest_Tag", TAG_NAMES, "prop trigger tag:", problems);
  // The name goes into the string pool because the record outlives the parsed table. If the pool
  // can't take it, the problem is noted and the record stays, with a null name.
  if (const char* name = xtbl_get_text(record, "Dest_Tag_Name")) {
    p.dest_tag_name = anim_table_strings().intern(name);
    if (!p.dest_tag_name) problems.note(record);
  }
  return true;
}

// Unlike a prop trigger's names, an unknown location rejects the entry. The output is written only
// after every check has passed.
bool read_ik(anim_ik_entry& e, const xml_node* record, table_problems& problems) {
  int32_t frame = 0;
  if (!read_frame(&frame, record, INT16_MIN, INT16_MAX, problems)) return false;
  const char* location = xtbl_get_required_text(record, "Location");
  if (!location) {
    problems.note(record);
    return false;
  }
  int where = exact_index(IK_LOCATION_NAMES, location);
  if (where < 0) {
    msg_set("ik location %s doesn't exist", location);
    problems.note(xtbl_find(record, "Location"));
    return false;
  }
  const char* enable = xtbl_get_text(record, "Enable");
  float blend = 0.0f;
  if (xtbl_find(record, "Blend") && !xtbl_read_float(&blend, record, "Blend")) problems.note(record);
  if (blend < 0.0f) {
    msg_set("The IK blend of %g frames is negative; the switch is instant", static_cast<double>(blend));
    problems.note(xtbl_find(record, "Blend"));
    blend = 0.0f;
  }
  // The value is compared without regard to case. A missing Enable, or any text other than "True",
  // makes this an entry that switches off.
  e.enable = enable && strcasecmp(enable, "True") == 0 ? 1 : 0;
  e.location = static_cast<uint8_t>(where);
  e.frame = static_cast<int16_t>(frame);
  // A blend of 15 frames gives 30 / 15 = 2 per second, a full blend in half a second. Zero is kept
  // apart to avoid the division, and a stored rate of 0 stands for an instant switch.
  e.blend_rate = blend > 0.0f ? IK_FRAMES_PER_SECOND / blend : 0.0f;
  return true;
}

// A sound whose foley name is missing or can't be resolved is still kept, with id -1.
bool read_sound(anim_foley_sound& s, const xml_node* record, table_problems& problems) {
  int32_t frame = 0;
  if (!read_frame(&frame, record, INT16_MIN, INT16_MAX, problems)) return false;
  s.frame = static_cast<int16_t>(frame);
  s.looping = xml_get_bool(xtbl_find(record, "Looping"), false) ? 1 : 0;
  s.foley_id = -1;
  if (const char* foley = xtbl_get_text(record, "Foley")) {
    int id = -1;
    int code = audio_services_get().foley_get_id(foley, &id);
    if (code == 0) s.foley_id = id;
    // Only this code is reported as an unknown name. Any other failure leaves the id at -1 without
    // a message.
    if (code == -109) {
      msg_set("The foley sound \"%s\" is not known", foley);
      problems.note(xtbl_find(record, "Foley"));
    }
  }
  return true;
}

// A missing Line gives -1 and the trigger is kept; only a bad frame rejects it.
bool read_voice(anim_voice_trigger& v, const xml_node* record, table_problems& problems) {
  if (!read_frame(&v.frame, record, INT32_MIN / ANIM_TICKS_PER_FRAME, INT32_MAX / ANIM_TICKS_PER_FRAME, problems))
    return false;
  const char* line = xtbl_get_text(record, "Line");
  v.line = line ? audio_services_get().voice_line_find(line) : -1;
  return true;
}

}  // namespace

int prop_trigger_type_from_name(const char* name) { return exact_index(PROP_TRIGGER_TYPE_NAMES, name); }

// Returns false only for a null table. Bad records are noted and skipped, so a true result doesn't
// mean that every name was registered.
bool anim_triggers_read(const xml_node* table, table_problems& problems) {
  if (!table) return false;
  for (const xml_node* record = xml_find_child(table, "Trigger"); record;
       record = xml_find_next(table, record, "Trigger")) {
    const char* name = xtbl_get_required_text(record, "Name");
    if (!name) {
      problems.note(record);
      continue;
    }
    if (strlen(name) > ANIM_TRIGGER_NAME_MAX) {
      msg_set("The marker name \"%s\" is longer than %d characters; it is not added.", name, ANIM_TRIGGER_NAME_MAX);
      problems.note(record);
      continue;
    }
    if (anim_marker_name_add(name) < 0) problems.note(record);
  }
  return true;
}

bool anim_triggers_load() {
  xml_node* table = xtbl_open(TRIGGERS_TABLE);
  if (!table) {
    debug_printf("%s\n", thread_scratch_text());
    // The names are resolved on this path as well, so a missing table doesn't leave out that step
    // for names already registered.
    anim_marker_names_resolve();
    return false;
  }
  table_problems problems{"animation trigger table", TRIGGERS_TABLE};
  anim_triggers_read(table, problems);
  xtbl_close(table);
  // Has to follow the read, so that the names just added are resolved too.
  anim_marker_names_resolve();
  return true;
}

// Triggers is a required element here, while the other lists of a row may be absent.
void anim_read_markers(const xml_node* record, anim_action_info& row, table_problems& problems) {
  const xml_node* triggers = xtbl_get_required(record, "Triggers");
  if (!triggers) {
    problems.note(record);
    return;
  }
  for (const xml_node* trigger = xml_find_child(triggers, "Trigger"); trigger;
       trigger = xml_find_next(triggers, trigger, "Trigger")) {
    const char* name = xtbl_get_required_text(trigger, "Name");
    int32_t frame = 0;
    if (!name) {
      problems.note(trigger);
      continue;
    }
    if (!read_frame(&frame, trigger, INT32_MIN / ANIM_TICKS_PER_FRAME, INT32_MAX / ANIM_TICKS_PER_FRAME, problems))
      continue;
    int marker = anim_marker_name_find(name);
    // A name that isn't registered, or a row without an animation index, drops the marker without
    // a note. Only a failed add is noted.
    if (marker >= 0 && row.anim_index >= 0 && anim_marker_add(row.anim_index, marker, frame) < 0)
      problems.note(trigger);
  }
}

namespace {

// Where one animation's run of records goes: the shared table and the row's first record and count.
template <typename T>
struct trigger_run {
  const char* list;    // the row's list element
  const char* item;    // each record's element
  const char* plural;  // for the per-animation limit's message
  const char* table;   // for the full table's message
  int row_max;
  T* records;
  // A reference to the shared count, as first and row_count are to the row's fields, so each
  // accepted record shows up at once in both places. The IK reader's order test relies on this.
  int& count;
  int capacity;
  const T*& first;
  uint8_t& row_count;
};

// Reads the records of one row into the shared table with `read(record, node)`; a full row or table
// ends the run with a message.
template <typename T, typename Read>
void read_trigger_run(const xml_node* record, trigger_run<T> run, table_problems& problems, Read read) {
  // Reset before the list is looked up, so a row without one ends with a null pointer and a zero
  // count. Reading a row again appends new records; its old ones keep their slots until the tables
  // are cleared.
  run.row_count = 0;
  run.first = nullptr;
  const xml_node* list = xtbl_find(record, run.list);
  for (const xml_node* node = xml_find_child(list, run.item); node; node = xml_find_next(list, node, run.item)) {
    // Tested before the record is read. The row count is 8 bits wide, so row_max can't exceed 255,
    // or the count would wrap to 0 and the limit would never be met.
    if (run.row_count == run.row_max) {
      msg_set("More than %d %s on one animation; the rest are not read.", run.row_max, run.plural);
      problems.note(node);
      break;
    }
    if (run.count == run.capacity && !table_full(run.table, run.capacity, node, problems)) break;
    // A rejected record doesn't advance the count, so the next one overwrites its slot and the run
    // has no gaps. With 40 records stored and three more whose second is bad, the good ones land
    // in slots 40 and 41, and the row gets a pointer to slot 40 and a count of 2.
    if (!read(run.records[run.count], node)) continue;
    if (!run.first) run.first = &run.records[run.count];
    ++run.count;
    ++run.row_count;
  }
}

}  // namespace

void anim_read_prop_triggers(const xml_node* record, anim_action_info& row, table_problems& problems) {
  trigger_state& s = state();
  read_trigger_run<prop_trigger>(record,
                                 {"Props", "Prop", "prop triggers", "prop trigger", PROP_TRIGGERS_PER_ANIM_MAX, s.props,
                                  s.prop_count, PROP_TRIGGERS_MAX, row.prop_triggers, row.prop_trigger_count},
                                 problems,
                                 [&](prop_trigger& p, const xml_node* node) { return read_prop(p, node, problems); });
}

void anim_read_ik_entries(const xml_node* record, anim_action_info& row, table_problems& problems) {
  trigger_state& s = state();
  read_trigger_run<anim_ik_entry>(record,
                                  {"IKs", "IK", "IK entries", "IK entry", UINT8_MAX, s.iks, s.ik_count,
                                   ANIM_IK_ENTRIES_MAX, row.ik_entries, row.ik_count},
                                  problems, [&](anim_ik_entry& entry, const xml_node* node) {
                                    if (!read_ik(entry, node, problems)) return false;
                                    // The shared count hasn't moved yet, so the slot before it
                                    // holds this row's previous entry; the row count test keeps
                                    // the first entry from being compared with another row's last.
                                    // Equal frames pass. An entry out of order is noted but kept
                                    // where it stands.
                                    if (row.ik_count > 0 && entry.frame < s.iks[s.ik_count - 1].frame) {
                                      const char* id = xtbl_get_text(record, "ID");
                                      msg_set("IK entry for %s are not ordered based on frames",
                                              id ? id : (row.name ? row.name : ""));
                                      problems.note(node);
                                    }
                                    return true;
                                  });
}

void anim_read_foley_sounds(const xml_node* record, anim_action_info& row, table_problems& problems) {
  trigger_state& s = state();
  read_trigger_run<anim_foley_sound>(
      record,
      {"Sounds", "Sound", "foley sounds", "foley sound", UINT8_MAX, s.sounds, s.sound_count, ANIM_FOLEY_SOUNDS_MAX,
       row.foley_sounds, row.foley_count},
      problems, [&](anim_foley_sound& sound, const xml_node* node) { return read_sound(sound, node, problems); });
}

void anim_read_voice_triggers(const xml_node* record, anim_action_info& row, table_problems& problems) {
  trigger_state& s = state();
  read_trigger_run<anim_voice_trigger>(
      record,
      {"Voice_Lines", "Voice_Line", "voice lines", "voice line trigger", UINT8_MAX, s.voices, s.voice_count,
       ANIM_VOICE_TRIGGERS_MAX, row.voice_lines, row.voice_count},
      problems, [&](anim_voice_trigger& voice, const xml_node* node) { return read_voice(voice, node, problems); });
}

// Only the counts go back to zero. Rows read earlier still point into the arrays, and the next
// read overwrites those slots, so the rows have to be emptied or read again along with this.
void anim_trigger_tables_clear() {
  trigger_state& s = state();
  s.prop_count = s.ik_count = s.sound_count = s.voice_count = 0;
}

// These totals cover all rows read since the last clear, not a single animation.
int prop_trigger_count() { return state().prop_count; }
int anim_ik_entry_count() { return state().ik_count; }
int anim_foley_sound_count() { return state().sound_count; }
int anim_voice_trigger_count() { return state().voice_count; }

namespace {

// Runs the same reader as the load, so a check also registers the marker names it reads, but it
// doesn't resolve them.
bool triggers_check(const xml_node* table, const char* label) {
  table_problems problems{"animation trigger table", label};
  if (!anim_triggers_read(table, problems)) return false;
  return problems.report();
}

}  // namespace

bool anim_trigger_tables_check_register() { return table_check_register(TRIGGERS_TABLE, triggers_check); }
