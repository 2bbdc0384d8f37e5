/*
 * Reads the animation XML tables into one static state and answers lookups by group, set and id
 * from it. A load takes groups, transitions, the set file list, the file rows with their variants
 * and the blend trees, then goes through the set files twice: the first pass makes the sets and
 * counts entries, the counts become contiguous ranges, and the second pass fills them with row
 * indices. Trees and set entries look up rows made by the file table, so the order matters. The
 * table checks at the end run the same readers on the same state.
 */
#include "characters/anim/anim_tables.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "app/table_check.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/say_once.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_table_strings.h"
#include "characters/anim/anim_trigger_tables.h"

namespace {

constexpr const char* GROUPS_TABLE = "anim_groups.xtbl";
constexpr const char* TRANSITIONS_TABLE = "anim_transitions.xtbl";
constexpr const char* SET_FILES_TABLE = "anim_set_filenames.xtbl";
constexpr const char* FILES_TABLE = "anim_files.xtbl";
constexpr const char* TREES_TABLE = "anim_blend_trees.xtbl";
// The set files that do not open are one cause, said once with their count at the end of the load.
constexpr const char* SET_FILES_GROUP = "animation set files";
constexpr const char* SET_FILES_UNOPENED = "animation set files: unable to open";
// The one-byte frequency fields count steps of this many milliseconds, so the longest time they
// can hold is 255 x 180 = 45900 ms.
constexpr float MS_PER_FREQUENCY_UNIT = 180.0f;
constexpr float CANCEL_RANGE_MARGIN = 4000.0f;

// Filled by the readers and read by the getters. The arrays have fixed sizes and never move, so
// rows, trees and callers can hold pointers into them; the contents behind such a pointer change
// when the tables are cleared and loaded again.
struct tables_state {
  anim_group_record groups[ANIM_GROUP_COUNT];
  // Entries counted for each group and id by the first pass over the set files; the second
  // pass stores no more than these.
  uint8_t planned[ANIM_GROUP_COUNT][ANIM_ID_COUNT];
  // Two parallel arrays: entry i belongs to set entry_set[i] and plays row entry_row[i]. The
  // entries of one group and id lie side by side, count[id] of them from first[id], with the
  // entries of different sets mixed in file order.
  int32_t entry_set[ANIM_SET_ENTRIES_MAX];
  int32_t entry_row[ANIM_SET_ENTRIES_MAX];
  int entry_count = 0;
  anim_set sets[ANIM_SETS_MAX];
  int set_count = 0;
  int pass2_next = 0;  // the next set the second pass gives entries to
  char set_files[ANIM_SET_FILES_MAX][ANIM_SET_FILE_NAME_MAX + 1];
  int set_file_count = 0;
  anim_transition transitions[ANIM_STATE_COUNT][ANIM_TRANSITIONS_PER_STATE];
  anim_variant variants[ANIM_VARIANTS_MAX];
  int variant_count = 0;
  blend_tree trees[ANIM_BLEND_TREES_MAX];
  // Tree i uses row i of both arrays, so its states and actions need no allocation; the limits
  // checked in read_tree_parts keep them out of the next tree's row.
  blend_tree_state tree_states[ANIM_BLEND_TREES_MAX][BLEND_TREE_STATES_MAX];
  blend_tree_action tree_actions[ANIM_BLEND_TREES_MAX][BLEND_TREE_ACTIONS_MAX];
  int tree_count = 0;
};

tables_state& state() {
  static tables_state instance;
  return instance;
}

// Has to run before pass 1, which adds to the counts it finds instead of starting them at zero.
void clear_groups(tables_state& s) {
  for (anim_group_record& g : s.groups) {
    g.parent = nullptr;
    memset(g.count, 0, sizeof g.count);
    // Bytes of 0xff make a 16-bit first 0xffff, which means "no range" only as long as
    // ANIM_ENTRY_NONE has that same value.
    memset(g.first, 0xff, sizeof g.first);
  }
  memset(s.planned, 0, sizeof s.planned);
  s.entry_count = 0;
}

void clear_transitions(tables_state& s) {
  for (auto& row : s.transitions)
    for (anim_transition& t : row) t = anim_transition{};
}

void clear_trees(tables_state& s) {
  for (blend_tree& t : s.trees) t = blend_tree{};
  s.tree_count = 0;
}

// Also drops the list of set files, so it must run before that list is read. The names of the old
// sets stay in the string pool until the pool itself is reset.
void clear_sets(tables_state& s) {
  s.set_count = 0;
  s.pass2_next = 0;
  s.set_file_count = 0;
}

// The text of a file field: its "Filename" child, or its own text.
const char* file_text(const xml_node* field) {
  const char* text = xtbl_get_filename(field);
  return text ? text : xml_get_text(field);
}

float read_optional_float(const xml_node* record, const char* name, float fallback, table_problems& problems) {
  // An absent field gives the fallback without a note. A field that is there but does not read as
  // a number is noted and gives the fallback too.
  float value = fallback;
  if (xtbl_find(record, name) && !xtbl_read_float(&value, record, name)) {
    problems.note(xtbl_find(record, name));
    return fallback;
  }
  return value;
}

bool read_required_float(float* out, const xml_node* record, const char* name, table_problems& problems) {
  if (xtbl_read_float(out, record, name)) return true;
  // The note points at the record, because the field itself may not exist. On false the caller has
  // no usable value and must give up the record.
  problems.note(record);
  return false;
}

bool read_required_bool(uint8_t* out, const xml_node* record, const char* name, table_problems& problems) {
  bool value = false;
  if (!xtbl_read_bool(&value, record, name)) {
    problems.note(record);
    return false;
  }
  *out = value ? 1 : 0;
  return true;
}

// A float cut to 0..255 and truncated.
uint8_t to_byte(float value) {
  // Written as a negated test so that NaN goes to 0 together with zero and the negatives;
  // converting NaN to an integer is undefined.
  if (!(value > 0.0f)) return 0;
  return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

int32_t to_ms(float seconds) {
  float ms = seconds * 1000.0f;
  if (!(ms == ms)) return 0;
  // 2147483520 is the largest float below 2^31; the next one up no longer fits an int32_t. So 1.5
  // s gives 1500, while huge or infinite times stop at the ends of the range.
  if (ms >= 2147483520.0f) return INT32_MAX;
  if (ms <= -2147483520.0f) return INT32_MIN;
  return static_cast<int32_t>(ms);
}

// ---- groups and transitions ----

bool group_chain_loops(const anim_group_record* g) {
  // A chain without a repeat has at most ANIM_GROUP_COUNT groups, so one step more proves a loop.
  for (int steps = 0; g; g = g->parent)
    if (++steps > ANIM_GROUP_COUNT) return true;
  return false;
}

void read_group(tables_state& s, const xml_node* record, table_problems& problems) {
  const char* name = xtbl_get_required_text(record, "Name");
  if (!name) {
    problems.note(record);
    return;
  }
  int group = anim_group_from_name(name);
  if (group < 0) {
    msg_set("The animation group \"%s\" is not known; the record is skipped.", name);
    problems.note(record);
    return;
  }
  const char* parent_name = xtbl_get_text(record, "Parent");
  // A record without a parent returns before the link is touched, so a parent given by an earlier
  // record of the same group stays.
  if (!parent_name) return;
  int parent = anim_group_from_name(parent_name);
  if (parent < 0) {
    msg_set("The parent group \"%s\" of \"%s\" is not known; the group has no parent.", parent_name, name);
    problems.note(record);
    return;
  }
  s.groups[group].parent = &s.groups[parent];
  // The chains had no loop before this link, so if there is one now, this link closed it and
  // dropping it is enough. With A already under B, a record that puts B under A is refused and A
  // keeps its parent.
  if (group_chain_loops(&s.groups[group])) {
    msg_set("The parent group \"%s\" of \"%s\" makes a loop; the group has no parent.", parent_name, name);
    problems.note(record);
    s.groups[group].parent = nullptr;
  }
}

void read_transition(tables_state& s, const xml_node* record, table_problems& problems) {
  const char* from = xtbl_get_required_text(record, "From_State");
  // Each field is asked for only when the one before it was found, so a record with several gaps
  // is noted once, for the first of them.
  const char* to = from ? xtbl_get_required_text(record, "To_State") : nullptr;
  const char* action = to ? xtbl_get_required_text(record, "Action") : nullptr;
  if (!action) {
    problems.note(record);
    return;
  }
  int from_state = anim_state_from_name(from);
  if (from_state < 0) {
    msg_set("The state \"%s\" is not known; the transition is skipped.", from);
    problems.note(record);
    return;
  }
  int to_state = anim_state_from_name(to);
  int action_id = anim_action_from_name(action);
  if (to_state < 0 || action_id < 0) {
    msg_set("The state \"%s\" or the action \"%s\" is not known; the transition is skipped.", to, action);
    problems.note(record);
    return;
  }
  // A target of -1 marks a free slot. Taking the first free one keeps a state's transitions in the
  // order of the table.
  for (anim_transition& t : s.transitions[from_state]) {
    if (t.target != -1) continue;
    t.target = to_state;
    t.action = action_id;
    return;
  }
}

// ---- the animation set files ----

bool set_chain_loops(const anim_set* set) {
  // Same test as for groups: more steps than there can be sets means that the chain has come round
  // again.
  for (int steps = 0; set; set = set->parent)
    if (++steps > ANIM_SETS_MAX) return true;
  return false;
}

// Handles one entry in either pass. Pass 1 raises count[id] and copies it to planned;
// anim_set_ranges_build turns the counts into ranges and sets them back to 0; pass 2 raises them
// again while filling. For an id with three entries the count goes from 3 to 0 and back to 3.
void count_or_store(tables_state& s, int pass, int set, int group, int id, const xml_node* entry,
                    table_problems& problems) {
  const char* file = xtbl_get_required_filename(entry, "Animation");
  if (!file) {
    problems.note(entry);
    return;
  }
  anim_group_record& g = s.groups[group];
  if (pass == 1) {
    // The count is a single byte: one more entry would wrap it from 255 to 0 and the id would lose
    // its whole range.
    if (g.count[id] == UINT8_MAX) {
      msg_set("More than %d entries of \"%s\" in one group; the rest are not read.", UINT8_MAX, anim_id_name(id));
      problems.note(entry);
      return;
    }
    ++g.count[id];
    s.planned[group][id] = g.count[id];
    return;
  }
  // Drops an entry whose id was given no range, and one beyond what pass 1 counted, which would
  // land in the range of the next id.
  if (g.first[id] == ANIM_ENTRY_NONE || g.count[id] >= s.planned[group][id]) return;
  int index = g.first[id] + g.count[id]++;
  s.entry_set[index] = set;
  s.entry_row[index] = anim_action_row_find(file);
  // Rows are looked up in pass 2 alone. An entry whose file has no row keeps its place with a
  // negative row, because the place was already counted.
  if (s.entry_row[index] < 0) problems.note(entry);
}

void read_set_entries(tables_state& s, const xml_node* group_record, int pass, int set, int group,
                      table_problems& problems) {
  // States and actions are numbered in one id range that indexes first and count, so both lists go
  // through count_or_store.
  const xml_node* states = xtbl_find(group_record, "States");
  for (const xml_node* e = xml_find_child(states, "State"); e; e = xml_find_next(states, e, "State")) {
    const char* name = xtbl_get_text(e, "ID");
    int id = anim_state_from_name(name);
    if (id < 0) {
      msg_set("The state \"%s\" is not known; the entry is skipped.", name ? name : "");
      // Both passes meet this entry; noting it in the first alone keeps it from being reported
      // twice.
      if (pass == 1) problems.note(e);
      continue;
    }
    count_or_store(s, pass, set, group, id, e, problems);
  }
  const xml_node* actions = xtbl_find(group_record, "Actions");
  for (const xml_node* e = xml_find_child(actions, "Action"); e; e = xml_find_next(actions, e, "Action")) {
    const char* name = xtbl_get_text(e, "ID");
    int id = anim_action_from_name(name);
    if (id < 0) {
      msg_set("The action \"%s\" is not known; the entry is skipped.", name ? name : "");
      if (pass == 1) problems.note(e);
      continue;
    }
    count_or_store(s, pass, set, group, id, e, problems);
  }
}

void read_set_groups(tables_state& s, const xml_node* record, int pass, int set, table_problems& problems) {
  const xml_node* groups = xtbl_find(record, "Groups");
  for (const xml_node* g = xml_find_child(groups, "Group"); g; g = xml_find_next(groups, g, "Group")) {
    const char* name = xtbl_get_text(g, "Group");
    int group = anim_group_from_name(name);
    if (group < 0) {
      msg_set("The animation group \"%s\" is not known; the group is skipped.", name ? name : "");
      if (pass == 1) problems.note(g);
      continue;
    }
    // Nothing is kept for the group record itself, so a group named twice in one set adds its
    // entries to the same counts.
    read_set_entries(s, g, pass, set, group, problems);
  }
}

// The set a record starts in pass 1, or -1 when it is refused.
int make_set(tables_state& s, const xml_node* record, const char* name, table_problems& problems) {
  if (s.set_count == ANIM_SETS_MAX) {
    msg_set("The animation set table is full (%d sets); \"%s\" is not read.", ANIM_SETS_MAX, name);
    problems.note(record);
    return -1;
  }
  string_pool& strings = anim_table_strings();
  anim_set set;
  // The text is interned because the XML table is closed after each pass, while the names are
  // still needed for pass 2, for linking and for lookups by name.
  set.name = strings.intern(name);
  if (const char* parent = xtbl_get_text(record, "Parent_Skeleton")) set.parent_name = strings.intern(parent);
  // A parent that is named but could not be stored refuses the set: without the name,
  // anim_sets_link would take it for a set that has no parent.
  if (!set.name || (xtbl_find(record, "Parent_Skeleton") && !set.parent_name)) {
    problems.note(record);
    return -1;
  }
  if (const char* type = xtbl_get_text(record, "Variant_Type")) {
    set.variant_type = anim_variant_type_from_name(type);
    // The set is still made. Its negative type matches nothing in anim_set_find_variant, which
    // refuses types below 0.
    if (set.variant_type < 0) {
      msg_set("The variant type \"%s\" of \"%s\" is not known", type, name);
      problems.note(record);
    }
  }
  // The parent is still just a name here, since its set may come later or from another file;
  // anim_sets_link resolves it after pass 1.
  s.sets[s.set_count] = set;
  return s.set_count++;
}

// The set the second pass gives a record to: the next set made in pass 1, when it has the name.
int next_set(tables_state& s, const char* name) {
  // Relies on both passes reading the same files in the same order. A record refused in pass 1
  // normally differs in name from the next set, so it gets -1 and the cursor stays put, which
  // keeps the records after it in step.
  if (s.pass2_next >= s.set_count || strcasecmp(s.sets[s.pass2_next].name, name) != 0) return -1;
  return s.pass2_next++;
}

// ---- rows, variants and blend trees ----

void read_row(const xml_node* record, table_problems& problems) {
  if (anim_action_row_count() == ANIM_ACTION_ROWS_MAX) {
    msg_set("The animation action table is full (%d rows); the record is not read.", ANIM_ACTION_ROWS_MAX);
    problems.note(record);
    return;
  }
  const char* path = xtbl_get_required_filename(record, "Animation");
  int index = path ? anim_action_row_add(path) : -1;
  anim_action_info* row = anim_action_row(index);
  if (!row) {
    problems.note(record);
    return;
  }
  // For an ordinary row this is the index of its animation name. If a blend tree later takes the
  // row over, read_tree replaces it with the tree's index.
  row->anim_index = anim_add_name(row->name);
  if (row->anim_index < 0) problems.note(record);
  anim_read_markers(record, *row, problems);
  anim_read_prop_triggers(record, *row, problems);
  anim_read_ik_entries(record, *row, problems);
  anim_read_foley_sounds(record, *row, problems);
  anim_read_voice_triggers(record, *row, problems);
  if (const xml_node* flags = xtbl_find(record, "Flags")) {
    // The flag reader reports unknown names through the message text, so an older message left
    // there would be taken for a problem of this record.
    msg_clear();
    // This assigns the whole word, so it has to come before read_tree adds its bit; the load
    // order, files before trees, sees to that.
    row->flags = xtbl_read_flags(flags, ANIM_FLAG_NAMES, ANIM_FLAG_NAME_COUNT, false);
    if (thread_scratch_text()[0]) problems.note(flags);
  }
}

// Fills the next free slot of the shared table; the caller has checked that there is one. Problems
// are noted but the variant is kept, with a negative row when its file is unknown, so code that
// plays a variant has to test the row.
void read_variant(tables_state& s, anim_action_info& row, const xml_node* v, table_problems& problems) {
  anim_variant& variant = s.variants[s.variant_count];
  variant = anim_variant{};
  if (const char* tag = xtbl_get_text(v, "Anim_Tag")) {
    int index = anim_tag_from_name(tag);
    if (index < 0) {
      msg_set("The anim tag \"%s\" is not known", tag);
      problems.note(v);
    }
    // An unknown tag is stored as 0, never as a negative index.
    variant.tag = index < 0 ? 0 : index;
  }
  const xml_node* file = xtbl_get_required(v, "File");
  variant.row = file ? anim_action_row_find(file_text(file)) : -1;
  if (variant.row < 0) problems.note(v);
  // A style other than these two, or none, leaves the default of anim_variant in place.
  if (const char* style = xtbl_get_text(v, "Playstyle")) {
    if (strcasecmp(style, "Fullbody") == 0) variant.play_style = ANIM_PLAY_FULLBODY;
    if (strcasecmp(style, "Priority") == 0) variant.play_style = ANIM_PLAY_PRIORITY;
  }
  // The table writes percentages and the record keeps fractions: 25 becomes 0.25.
  variant.cyclic_share = read_optional_float(v, "Cyclic_Percentage", 0.0f, problems) / 100.0f;
  variant.share = read_optional_float(v, "Percentage", 0.0f, problems) / 100.0f;
  variant.time_ms = to_ms(read_optional_float(v, "Time", 0.0f, problems));
  // The two counts rise together: the first moves the table's free slot on, the second lengthens
  // the list of this row.
  ++s.variant_count;
  ++row.variant_count;
}

void read_variants(tables_state& s, const xml_node* record, const xml_node* variants, table_problems& problems) {
  const char* path = xtbl_get_required_filename(record, "Animation");
  // The row must already exist: this reader fills in rows made by anim_files_read_rows and makes
  // none itself.
  anim_action_info* row = anim_action_row(path ? anim_action_row_find(path) : -1);
  if (!row) {
    problems.note(record);
    return;
  }
  float frequency_min = read_optional_float(record, "Freq_Min", 0.0f, problems);
  float frequency_max = read_optional_float(record, "Freq_Max", 0.0f, problems);
  // A field of 9 gives 9000 / 180 = 50 steps. Fractions of a step are cut off, and from 46 upwards
  // the byte stays at 255.
  row->freq_min = to_byte(frequency_min * 1000.0f / MS_PER_FREQUENCY_UNIT);
  row->freq_max = to_byte(frequency_max * 1000.0f / MS_PER_FREQUENCY_UNIT);
  // Maps 0..100 percent to 0..255, cut downwards: 50 gives 127.5 and is stored as 127.
  row->cyclic_chance = to_byte(read_optional_float(record, "Cyclic_Chance", 0.0f, problems) / 100.0f * 255.0f);
  row->variant_count = 0;
  // Variants are appended while a single row is being read, so its list is contiguous and a start
  // and a count describe it. A second record of the same file starts a new list that takes the
  // place of the first.
  row->variants = s.variant_count < ANIM_VARIANTS_MAX ? &s.variants[s.variant_count] : nullptr;
  for (const xml_node* v = xml_find_child(variants, "Variant"); v; v = xml_find_next(variants, v, "Variant")) {
    if (s.variant_count == ANIM_VARIANTS_MAX || row->variant_count == UINT8_MAX) {
      msg_set("The variant table is full (%d variants, %d for one animation); the rest are not read.",
              ANIM_VARIANTS_MAX, UINT8_MAX);
      problems.note(v);
      break;
    }
    read_variant(s, *row, v, problems);
  }
  if (row->variant_count == 0) row->variants = nullptr;
}

// The row of an "Animation"/"Filename" field, or -1 (noted).
int tree_row(const xml_node* element, bool resolve, table_problems& problems) {
  const char* file = xtbl_get_required_filename(element, "Animation");
  if (!file) {
    problems.note(element);
    return -1;
  }
  // The 0 just means that the field is present. Callers that do not resolve must not use it as a
  // row, which is why they test resolve before copying anything from it.
  if (!resolve) return 0;
  int row = anim_action_row_find(file);
  if (row < 0) problems.note(element);
  return row;
}

// Builds the state in a local and copies it out at the end, so an element without a usable file
// leaves the caller's slot as it was.
void read_tree_state(blend_tree_state& out, const xml_node* element, bool resolve, table_problems& problems) {
  int row = tree_row(element, resolve, problems);
  if (row < 0) return;
  blend_tree_state made;
  if (const anim_action_info* info = anim_action_info_get(row); info && resolve) {
    made.name = info->name;
    made.anim_index = info->anim_index;
    made.row = row;
  }
  made.blend_time = read_optional_float(element, "Blend_time", 0.0f, problems);
  const xml_node* points = xtbl_find(element, "Control_points");
  for (const xml_node* p = xml_find_child(points, "Control_point"); p; p = xml_find_next(points, p, "Control_point")) {
    if (made.control_point_count == BLEND_TREE_CONTROL_POINTS_MAX) {
      msg_set("More than %d control points on one blend-tree state; the rest are not read.",
              BLEND_TREE_CONTROL_POINTS_MAX);
      problems.note(p);
      break;
    }
    // Range and value of a point share one index. A bad number is noted and read as 0 but the
    // point stays, so the two arrays remain paired.
    int i = made.control_point_count++;
    made.ranges[i] = read_optional_float(p, "Range", 0.0f, problems);
    made.values[i] = read_optional_float(p, "Value", 0.0f, problems);
  }
  out = made;
}

// Writes the slot only when it returns true; after a failure the caller can use the same slot for
// the next element.
bool read_tree_action(blend_tree_action& out, const blend_tree& tree, const xml_node* element, bool resolve,
                      table_problems& problems) {
  int row = tree_row(element, resolve, problems);
  if (row < 0) return false;
  blend_tree_action a;
  if (const anim_action_info* info = anim_action_info_get(row); info && resolve) {
    a.name = info->name;
    a.anim_index = info->anim_index;
  }
  const char* control = xtbl_get_text(element, "Control_type");
  // 1 for ramped input, 0 for other text and for a missing field.
  a.control_type = control && strcasecmp(control, "Ramped input") == 0 ? 1 : 0;
  // The chain stops at the first required field that fails, so an action with several gaps is
  // noted once.
  if (!read_required_float(&a.start_range_min, element, "Start_range_min", problems) ||
      !read_required_float(&a.start_range_max, element, "Start_range_max", problems) ||
      !read_required_float(&a.end_range_min, element, "End_range_min", problems) ||
      !read_required_float(&a.end_range_max, element, "End_range_max", problems) ||
      !read_required_float(&a.time_variance, element, "Time_variance", problems) ||
      !read_required_bool(&a.always_cap, element, "Always_cap", problems) ||
      !read_required_bool(&a.speed_throttling, element, "Speed_throttling", problems))
    return false;
  // A missing field gives -1, which can be told apart from a written 0.
  a.end_state_percent = read_optional_float(element, "End_state_percent", -1.0f, problems);
  // The defaults span the tree's whole control input, so the tree's two limits must be set before
  // its actions are read.
  a.cap_ramp_min = read_optional_float(element, "Cap_ramp_min", tree.control_input_low, problems);
  a.cap_ramp_max = read_optional_float(element, "Cap_ramp_max", tree.control_input_high, problems);
  a.start_state_percent_min = read_optional_float(element, "Start_state_percent_min", 0.0f, problems);
  a.start_state_percent_max = read_optional_float(element, "Start_state_percent_max", 1.0f, problems);
  // By default the cancel range reaches 4000 beyond the control input on either side: an input of
  // 0..100 gives -4000..4100.
  a.cancel_range_min =
      read_optional_float(element, "Cancel_range_min", tree.control_input_low - CANCEL_RANGE_MARGIN, problems);
  a.cancel_range_max =
      read_optional_float(element, "Cancel_range_max", tree.control_input_high + CANCEL_RANGE_MARGIN, problems);
  out = a;
  return true;
}

void read_tree_parts(tables_state& s, int index, const xml_node* record, bool resolve, table_problems& problems) {
  blend_tree& tree = s.trees[index];
  tree.states = s.tree_states[index];
  tree.actions = s.tree_actions[index];
  const xml_node* states = xtbl_find(record, "States");
  for (const xml_node* e = xml_find_child(states, "State"); e; e = xml_find_next(states, e, "State")) {
    if (tree.state_count == BLEND_TREE_STATES_MAX) {
      msg_set("More than %d states in one blend tree; the rest are not read.", BLEND_TREE_STATES_MAX);
      problems.note(e);
      break;
    }
    blend_tree_state& made = tree.states[tree.state_count];
    // read_tree_state leaves the slot alone when it fails, so it is reset first; a row left by an
    // earlier load would otherwise make the failed state count.
    made = blend_tree_state{};
    read_tree_state(made, e, resolve, problems);
    // A state without a row is not counted and the next one overwrites it. Without resolving no
    // state gets a row, so they count regardless, which keeps the limit check working.
    if (made.row >= 0 || !resolve) ++tree.state_count;
  }
  const xml_node* actions = xtbl_find(record, "Actions");
  for (const xml_node* e = xml_find_child(actions, "Action"); e; e = xml_find_next(actions, e, "Action")) {
    if (tree.action_count == BLEND_TREE_ACTIONS_MAX) {
      msg_set("More than %d actions in one blend tree; the rest are not read.", BLEND_TREE_ACTIONS_MAX);
      problems.note(e);
      break;
    }
    if (read_tree_action(tree.actions[tree.action_count], tree, e, resolve, problems)) ++tree.action_count;
  }
}

void read_tree(tables_state& s, const xml_node* record, bool resolve, table_problems& problems) {
  if (s.tree_count == ANIM_BLEND_TREES_MAX) {
    msg_set("The blend tree table is full (%d trees); the tree is not read.", ANIM_BLEND_TREES_MAX);
    problems.note(record);
    return;
  }
  const xml_node* name = xtbl_get_required(record, "Name");
  const char* file = name ? file_text(name) : nullptr;
  anim_action_info* row = nullptr;
  // Without resolving, the row stays null and the tree gets no name, but its fields are still read
  // and their problems noted.
  if (file && resolve) row = anim_action_row(anim_action_row_find(file));
  if (!file || (resolve && !row)) {
    problems.note(record);
    return;
  }
  int index = s.tree_count;
  // The tree is built in place and counted at the very end, so the getters do not see it half
  // read.
  blend_tree& tree = s.trees[index];
  tree = blend_tree{};
  if (row) {
    tree.name = row->name;
    // From here on the flag decides what anim_index means: a tree index with it, an animation name
    // index without it.
    row->flags |= ANIM_ROW_BLEND_TREE;
    row->anim_index = index;
  }
  // These limits come before the parts because read_tree_action takes its defaults from them.
  tree.control_input_low = read_optional_float(record, "Control_input_low", 0.0f, problems);
  tree.control_input_high = read_optional_float(record, "Control_input_high", 0.0f, problems);
  tree.ramp_speed = read_optional_float(record, "Ramp_speed", 0.0f, problems);
  read_tree_parts(s, index, record, resolve, problems);
  ++s.tree_count;
}

// ---- loading ----

// Opens a base table, or a package's variant (the base table when the package has none).
xml_node* open_table(const char* name, int package, char* label, size_t size, bool* failed) {
  *failed = false;
  // A package file that exists but does not open is a failure; the base table is not used in its
  // place, which would hide the damage.
  if (package >= 0 && xtbl_dlc_file_name(label, size, package, name) && cf_file_exists(label)) {
    xml_node* table = xtbl_open_dlc(package, name);
    if (!table) {
      debug_printf("%s\n", thread_scratch_text());
      *failed = true;
    }
    return table;
  }
  // The label may already hold the package file's name, so it is overwritten to make the problem
  // report name the table really read.
  str_ncopy(label, name, size);
  xml_node* table = xtbl_open(name);
  if (!table) {
    debug_printf("%s\n", thread_scratch_text());
    *failed = true;
  }
  return table;
}

using table_reader = void (*)(const xml_node* table, table_problems& problems);

// Reads one table with `read`; false when it is missing or damaged.
bool load_table(const char* name, int package, const char* what, table_reader read) {
  char label[256];
  bool failed = false;
  xml_node* table = open_table(name, package, label, sizeof label, &failed);
  if (!table) return !failed;
  table_problems problems{what, label};
  read(table, problems);
  xtbl_close(table);
  return true;
}

void read_trees_resolved(const xml_node* table, table_problems& problems) {
  anim_blend_trees_read(table, true, problems);
}

void read_files(const xml_node* table, table_problems& problems) {
  // Two sweeps over the same list, because a variant may name a file whose own record comes
  // further down.
  anim_files_read_rows(table, problems);
  anim_files_read_variants(table, problems);
}

bool load_set_files(tables_state& s) {
  bool ok = true;
  for (int pass = 1; pass <= 2; ++pass) {
    // Starts the cursor of next_set again at the first set; pass 2 depends on it.
    s.pass2_next = 0;
    for (int i = 0; i < s.set_file_count; ++i) {
      const char* name = s.set_files[i];
      xml_node* table = xtbl_open(name);
      if (!table) {
        msg_set("unable to open %s", name);
        if (pass == 1) say_once(SET_FILES_UNOPENED, "%s\n", thread_scratch_text());
        ok = false;
        // One missing file fails the result but not the load: the remaining files are still read.
        continue;
      }
      table_problems problems{"animation set file", name};
      anim_set_file_read(table, name, pass, problems);
      xtbl_close(table);
    }
    table_problems problems{"animation set files", SET_FILES_TABLE};
    if (pass == 1) {
      // Linking waits until pass 1 has been through every file, since a parent may be in a later
      // one. The ranges need the final counts and must stand before pass 2 stores anything.
      anim_sets_link(problems);
      anim_set_ranges_build(problems);
    }
  }
  say_once_summary(SET_FILES_GROUP);
  return ok;
}

// The entries of id in group g whose set is `set`: the row of the first, or -1.
int find_in_group(const tables_state& s, const anim_group_record& g, int set, int id) {
  if (g.first[id] == ANIM_ENTRY_NONE) return -1;
  // The index found here is good for entry_set and entry_row alike; anim_set_find_anim uses it to
  // fetch the row. Where a set has several entries for the id, the first in file order is found.
  for (int i = g.first[id], end = g.first[id] + g.count[id]; i < end && i < ANIM_SET_ENTRIES_MAX; ++i)
    if (s.entry_set[i] == set) return i;
  return -1;
}

}  // namespace

void anim_groups_read(const xml_node* table, table_problems& problems) {
  tables_state& s = state();
  for (const xml_node* r = xml_find_child(table, "Anim_Group"); r; r = xml_find_next(table, r, "Anim_Group"))
    read_group(s, r, problems);
}

void anim_transitions_read(const xml_node* table, table_problems& problems) {
  tables_state& s = state();
  for (const xml_node* r = xml_find_child(table, "Anim_Transition"); r; r = xml_find_next(table, r, "Anim_Transition"))
    read_transition(s, r, problems);
}

void anim_set_filenames_read(const xml_node* table, table_problems& problems) {
  tables_state& s = state();
  for (const xml_node* r = xml_find_child(table, "Anim_Set_Filename"); r;
       r = xml_find_next(table, r, "Anim_Set_Filename")) {
    const char* name = xtbl_get_required_text(r, "Name");
    if (!name) {
      problems.note(r);
      continue;
    }
    // A longer name is refused, not cut, because a shortened name would point to a different file.
    if (strlen(name) > ANIM_SET_FILE_NAME_MAX) {
      msg_set("The set file name \"%s\" is longer than %d characters; it is skipped.", name, ANIM_SET_FILE_NAME_MAX);
      problems.note(r);
      continue;
    }
    if (s.set_file_count == ANIM_SET_FILES_MAX) {
      msg_set("The animation set file list is full (%d files); \"%s\" is not read.", ANIM_SET_FILES_MAX, name);
      problems.note(r);
      continue;
    }
    str_ncopy(s.set_files[s.set_file_count++], name, ANIM_SET_FILE_NAME_MAX + 1);
  }
}

void anim_files_read_rows(const xml_node* table, table_problems& problems) {
  const xml_node* files = xtbl_get_required(table, "Files");
  const xml_node* list = files ? xtbl_get_required(files, "Anim_files") : nullptr;
  if (!list) {
    problems.note(files ? files : table);
    return;
  }
  for (const xml_node* r = xml_find_child(list, "Anim_file"); r; r = xml_find_next(list, r, "Anim_file"))
    read_row(r, problems);
}

void anim_files_read_variants(const xml_node* table, table_problems& problems) {
  tables_state& s = state();
  // Uses the lookup that tolerates absence: anim_files_read_rows has already noted a missing list,
  // and with a null list there is nothing to walk.
  const xml_node* list = xtbl_find(xtbl_find(table, "Files"), "Anim_files");
  for (const xml_node* r = xml_find_child(list, "Anim_file"); r; r = xml_find_next(list, r, "Anim_file"))
    if (const xml_node* variants = xtbl_find(r, "Variants")) read_variants(s, r, variants, problems);
}

void anim_blend_trees_read(const xml_node* table, bool resolve, table_problems& problems) {
  tables_state& s = state();
  for (const xml_node* r = xml_find_child(table, "Blend_trees"); r; r = xml_find_next(table, r, "Blend_trees"))
    read_tree(s, r, resolve, problems);
}

void anim_set_file_read(const xml_node* table, const char* label, int pass, table_problems& problems) {
  tables_state& s = state();
  int number = 0;
  for (const xml_node* r = xml_find_child(table, "Skeleton_Set"); r; r = xml_find_next(table, r, "Skeleton_Set")) {
    // Counts nameless records as well, so the number in the message is the record's position in
    // the file.
    ++number;
    const char* name = xtbl_get_text(r, "Name");
    if (!name) {
      msg_set("Anim Set #%i in %s has no name", number, label);
      if (pass == 1) problems.note(r);
      continue;
    }
    int set = pass == 1 ? make_set(s, r, name, problems) : next_set(s, name);
    if (set >= 0) read_set_groups(s, r, pass, set, problems);
  }
}

void anim_sets_link(table_problems& problems) {
  tables_state& s = state();
  // Links every set before looking for loops, as a loop shows up only once all its links are in
  // place.
  for (int i = 0; i < s.set_count; ++i) {
    anim_set& set = s.sets[i];
    set.parent = set.parent_name ? anim_set_find(set.parent_name) : nullptr;
    if (set.parent_name && !set.parent) {
      msg_set("The parent set \"%s\" of \"%s\" does not exist", set.parent_name, set.name);
      problems.note(nullptr);
    }
  }
  for (int i = 0; i < s.set_count; ++i) {
    // Cutting one link opens the loop. With A under B and B under A, A comes first and loses its
    // parent; B's chain then ends at A, so B keeps its own.
    if (!set_chain_loops(&s.sets[i])) continue;
    msg_set("The parent set \"%s\" of \"%s\" makes a loop; the set has no parent.", s.sets[i].parent_name,
            s.sets[i].name);
    problems.note(nullptr);
    s.sets[i].parent = nullptr;
  }
}

// Turns the counts of pass 1 into start positions by a running total. If the first two ids have 3
// and 2 entries, they start at 0 and 3 and the total is 5. The counts go back to 0 so that pass 2
// can use them as fill positions.
void anim_set_ranges_build(table_problems& problems) {
  tables_state& s = state();
  int total = 0;
  for (int group = 0; group < ANIM_GROUP_COUNT; ++group) {
    anim_group_record& g = s.groups[group];
    for (int id = 0; id < ANIM_ID_COUNT; ++id) {
      int count = g.count[id];
      g.count[id] = 0;
      g.first[id] = ANIM_ENTRY_NONE;
      if (count == 0) continue;
      // An id that does not fit gets no range at all, rather than a part of one. The total stays
      // as it was, so a later id with fewer entries may still fit.
      if (total + count > ANIM_SET_ENTRIES_MAX) {
        msg_set("The animation set entries are full (%d entries); \"%s\" of group \"%s\" gets none.",
                ANIM_SET_ENTRIES_MAX, anim_id_name(id), ANIM_GROUP_NAMES[group]);
        problems.note(nullptr);
        s.planned[group][id] = 0;
        continue;
      }
      g.first[id] = static_cast<uint16_t>(total);
      total += count;
    }
  }
  // Set indices start at 0, so a place that pass 2 does not fill matches no set in a lookup.
  for (int i = 0; i < total; ++i) s.entry_row[i] = s.entry_set[i] = -1;
  s.entry_count = total;
}

// Clears groups, transitions and sets itself, but not rows, variants, trees or strings. To load
// over existing tables, go through anim_set_tables_reload, which empties those first.
bool anim_set_tables_load(int package) {
  tables_state& s = state();
  anim_names_checksums_begin();
  clear_groups(s);
  bool ok = load_table(GROUPS_TABLE, -1, "animation group table", anim_groups_read);
  clear_transitions(s);
  // The call stands before "&& ok" so that it runs even after a failure: the remaining tables are
  // still loaded, and the checksum end below is always reached.
  ok = load_table(TRANSITIONS_TABLE, -1, "animation transition table", anim_transitions_read) && ok;
  clear_sets(s);
  ok = load_table(SET_FILES_TABLE, package, "animation set file list", anim_set_filenames_read) && ok;
  ok = load_table(FILES_TABLE, package, "animation file table", read_files) && ok;
  ok = load_table(TREES_TABLE, package, "blend tree table", read_trees_resolved) && ok;
  ok = load_set_files(s) && ok;
  anim_names_checksums_end();
  return ok;
}

bool anim_tables_startup_step() {
  anim_tables_init();
  anim_triggers_load();
  anim_set_tables_load(-1);
  // A preloaded clip that is missing or damaged ends start-up with its name: the characters would
  // go through its moves without it.
  return anim_tables_load(-1);
}

bool anim_set_tables_reload(int package) {
  anim_set_tables_clear();
  // The clear above empties the trigger tables as well, so they have to be loaded again before the
  // animation tables.
  anim_triggers_load();
  return anim_set_tables_load(package);
}

void anim_set_tables_clear() {
  tables_state& s = state();
  anim_action_rows_clear();
  s.variant_count = 0;
  // Sets point to names in this pool, so the pool must not be reset without emptying the sets too,
  // as happens just below.
  anim_table_strings().reset();
  clear_sets(s);
  clear_trees(s);
  clear_groups(s);
  clear_transitions(s);
  anim_trigger_tables_clear();
}

int anim_set_find_anim(int group, int set, int id, int* count) {
  const tables_state& s = state();
  if (group < 0 || group >= ANIM_GROUP_COUNT || set < 0 || set >= s.set_count || id < 0 || id >= ANIM_ID_COUNT)
    return -1;
  int group_steps = 0;
  // Tries the set and all its parents within one group before moving to the parent group. So an
  // entry that a parent set has in the asked group wins over one that the set itself has in the
  // parent group. The step limits end the walk even if a chain had a loop.
  for (const anim_group_record* g = &s.groups[group]; g && group_steps++ <= ANIM_GROUP_COUNT; g = g->parent) {
    int set_steps = 0;
    for (const anim_set* a = &s.sets[set]; a && set_steps++ <= ANIM_SETS_MAX; a = a->parent) {
      int entry = find_in_group(s, *g, anim_set_index(a), id);
      if (entry < 0) continue;
      if (count) *count = g->count[id];
      return s.entry_row[entry];
    }
  }
  return -1;
}

const anim_set* anim_set_find(const char* name) {
  const tables_state& s = state();
  // Ignores case, and the first set made wins when two share a name. A null name finds nothing.
  for (int i = 0; name && i < s.set_count; ++i)
    if (strcasecmp(s.sets[i].name, name) == 0) return &s.sets[i];
  return nullptr;
}

const anim_set* anim_set_get(int index) {
  const tables_state& s = state();
  return index >= 0 && index < s.set_count ? &s.sets[index] : nullptr;
}

int anim_set_index(const anim_set* set) {
  const tables_state& s = state();
  // A pointer outside the sets in use, such as one past the current count, gives -1 and not a
  // stray index.
  if (!set || set < s.sets || set >= s.sets + s.set_count) return -1;
  return static_cast<int>(set - s.sets);
}

int anim_set_count() { return state().set_count; }

const anim_set* anim_set_find_variant(const anim_set* set, int type) {
  const tables_state& s = state();
  if (!set || type < 0 || type >= ANIM_VARIANT_TYPE_COUNT) return nullptr;
  int steps = 0;
  // Looks among the direct children of the set, then among those of its parent, and so on upwards.
  // A set that is itself a variant therefore finds its siblings through the common parent. Among
  // several matches, the first in table order is taken.
  for (const anim_set* base = set; base && steps++ <= ANIM_SETS_MAX; base = base->parent)
    for (int i = 0; i < s.set_count; ++i)
      if (s.sets[i].parent == base && s.sets[i].variant_type == type) return &s.sets[i];
  return nullptr;
}

const anim_group_record* anim_group_get(int group) {
  return group >= 0 && group < ANIM_GROUP_COUNT ? &state().groups[group] : nullptr;
}

const anim_transition* anim_transitions_of(int state_id) {
  // Points at a row of ANIM_TRANSITIONS_PER_STATE slots. A full row has no slot with target -1 to
  // end it, so the caller must stop at that count as well.
  return state_id >= 0 && state_id < ANIM_STATE_COUNT ? state().transitions[state_id] : nullptr;
}

const anim_variant* anim_variant_get(int index) {
  const tables_state& s = state();
  return index >= 0 && index < s.variant_count ? &s.variants[index] : nullptr;
}

int anim_variant_count() { return state().variant_count; }

const blend_tree* anim_blend_tree_get(int index) {
  const tables_state& s = state();
  return index >= 0 && index < s.tree_count ? &s.trees[index] : nullptr;
}

int anim_blend_tree_count() { return state().tree_count; }
int anim_set_entry_count() { return state().entry_count; }
int anim_set_file_count() { return state().set_file_count; }

const char* anim_set_file_name(int index) {
  const tables_state& s = state();
  return index >= 0 && index < s.set_file_count ? s.set_files[index] : nullptr;
}

namespace {

// The table checks read a table alone as the game does; what needs another table (the rows of
// the file table for trees and set entries) is not looked up.
template <table_reader READ>
bool check_with(const xml_node* table, const char* label, const char* what) {
  // The checks use the game's own state: running one throws away whatever tables were loaded, and
  // they must be loaded again before further use.
  anim_set_tables_clear();
  anim_names_checksums_begin();
  table_problems problems{what, label};
  READ(table, problems);
  anim_names_checksums_end();
  return problems.report();
}

bool groups_check(const xml_node* t, const char* label) {
  return check_with<anim_groups_read>(t, label, "animation group table");
}
bool transitions_check(const xml_node* t, const char* label) {
  return check_with<anim_transitions_read>(t, label, "animation transition table");
}
bool set_files_check(const xml_node* t, const char* label) {
  return check_with<anim_set_filenames_read>(t, label, "animation set file list");
}
bool files_check(const xml_node* t, const char* label) {
  return check_with<read_files>(t, label, "animation file table");
}
// Fixes resolve to false in the shape of a table_reader; with the rows cleared, each file name
// would otherwise be noted as unknown.
void read_trees_alone(const xml_node* table, table_problems& problems) {
  anim_blend_trees_read(table, false, problems);
}
bool trees_check(const xml_node* t, const char* label) {
  return check_with<read_trees_alone>(t, label, "blend tree table");
}
// The demo's other set files beside `label`, read first (their problems are not this file's):
// a set's parent may live in another file.
void read_sibling_set_files(const char* label) {
  const char* slash = strrchr(label, '/');
  // Keeps the slash, so "data/x.xtbl" gives "data/"; a label without a slash gives an empty folder
  // and bare file names.
  const std::string folder = slash ? std::string(label, static_cast<size_t>(slash - label + 1)) : std::string();
  const char* own = slash ? slash + 1 : label;
  table_problems ignored{"animation set file", ""};
  for (const char* name : {ANIM_DEMO_SET_FILE, ANIM_DEMO_WALKER_SET_FILE, ANIM_DEMO_CAR_SET_FILE}) {
    // set_file_check reads this file itself; reading it here too would make its sets twice.
    if (strcasecmp(name, own) == 0) continue;
    const std::string path = folder + name;
    if (!cf_file_exists(path.c_str())) continue;
    if (xml_node* sibling = xtbl_open(path.c_str())) {
      anim_set_file_read(sibling, name, 1, ignored);
      xtbl_close(sibling);
    }
  }
}

// A set file with the demo's other set files beside it: its sets, groups and ids (the first pass).
bool set_file_check(const xml_node* t, const char* label) {
  anim_set_tables_clear();
  anim_names_checksums_begin();
  read_sibling_set_files(label);
  table_problems problems{"animation set file", label};
  // Pass 1 is enough for a check: no ranges are built and no rows are looked up, as the file table
  // is not loaded.
  anim_set_file_read(t, label, 1, problems);
  anim_sets_link(problems);
  anim_names_checksums_end();
  return problems.report();
}

}  // namespace

bool anim_tables_checks_register() {
  // Registration stops at the first refusal, so false means that the checks after that one are not
  // registered either.
  return table_check_register(GROUPS_TABLE, groups_check) &&
         table_check_register(TRANSITIONS_TABLE, transitions_check) &&
         table_check_register(SET_FILES_TABLE, set_files_check) && table_check_register(FILES_TABLE, files_check) &&
         table_check_register(TREES_TABLE, trees_check) && table_check_register(ANIM_DEMO_SET_FILE, set_file_check) &&
         table_check_register(ANIM_DEMO_WALKER_SET_FILE, set_file_check) &&
         table_check_register(ANIM_DEMO_CAR_SET_FILE, set_file_check);
}
