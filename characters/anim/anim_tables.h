#pragma once
// The animation tables: animation groups, transitions between base states, the action rows'
// variants, blend trees, and the animation sets that map a state or action id to an action row
// for a character's set and group. Sets and groups fall back to their parents.

#include <cstdint>

#include "characters/anim/anim_names.h"

struct xml_node;
struct table_problems;

constexpr int ANIM_SETS_MAX = 70;
constexpr int ANIM_SET_FILES_MAX = 70;
constexpr int ANIM_SET_FILE_NAME_MAX = 31;
constexpr int ANIM_VARIANTS_MAX = 256;
constexpr int ANIM_BLEND_TREES_MAX = 300;
constexpr int ANIM_SET_ENTRIES_MAX = 6144;
constexpr int ANIM_TRANSITIONS_PER_STATE = 10;
constexpr int BLEND_TREE_STATES_MAX = 5;
constexpr int BLEND_TREE_ACTIONS_MAX = 10;
constexpr int BLEND_TREE_CONTROL_POINTS_MAX = 5;
constexpr uint16_t ANIM_ENTRY_NONE = 0xFFFF;

enum anim_play_style { ANIM_PLAY_DEFAULT = 0, ANIM_PLAY_FULLBODY = 1, ANIM_PLAY_PRIORITY = 2 };

struct anim_variant {
  int32_t tag = 0;  // index of ANIM_TAG_NAMES
  int32_t row = -1;
  int32_t play_style = ANIM_PLAY_DEFAULT;
  float cyclic_share = 0.0f;
  float share = 0.0f;
  int32_t time_ms = 0;
};

struct anim_group_record {
  const anim_group_record* parent = nullptr;
  uint8_t count[ANIM_ID_COUNT];
  uint16_t first[ANIM_ID_COUNT];
};

struct anim_set {
  const char* name = nullptr;
  const char* parent_name = nullptr;
  const anim_set* parent = nullptr;
  int32_t variant_type = -1;  // index of ANIM_VARIANT_TYPE_NAMES, -1 for a base set
};

struct anim_transition {
  int32_t target = -1;  // -1: empty
  int32_t action = -1;
};

struct blend_tree_state {
  const char* name = nullptr;
  int32_t anim_index = -1;
  int32_t row = -1;
  float blend_time = 0.0f;
  int32_t control_point_count = 0;
  float ranges[BLEND_TREE_CONTROL_POINTS_MAX] = {};
  float values[BLEND_TREE_CONTROL_POINTS_MAX] = {};
};

struct blend_tree_action {
  const char* name = nullptr;
  int32_t anim_index = -1;
  uint8_t control_type = 0;  // 1: "Ramped input"
  float start_range_min = 0.0f;
  float start_range_max = 0.0f;
  float end_range_min = 0.0f;
  float end_range_max = 0.0f;
  float time_variance = 0.0f;
  float end_state_percent = -1.0f;
  float cap_ramp_min = 0.0f;
  float cap_ramp_max = 0.0f;
  uint8_t always_cap = 0;
  float start_state_percent_min = 0.0f;
  float start_state_percent_max = 1.0f;
  float cancel_range_min = 0.0f;
  float cancel_range_max = 0.0f;
  uint8_t speed_throttling = 0;
};

struct blend_tree {
  const char* name = nullptr;
  float control_input_low = 0.0f;
  float control_input_high = 0.0f;
  float ramp_speed = 0.0f;
  int32_t state_count = 0;
  blend_tree_state* states = nullptr;
  int32_t action_count = 0;
  blend_tree_action* actions = nullptr;
};

// Loads every table for the base game (-1) or a package (its "dlcNN_" variants of the set file
// list, the file table and the blend trees; the base table where a package has none). The table
// texts' problems are written to the log; false when a table is missing or damaged.
bool anim_set_tables_load(int package);
// Empties the tables, their string pool and the trigger tables, reloads the trigger names and
// loads again.
bool anim_set_tables_reload(int package);
// Empties every table (the action rows and trigger tables too).
void anim_set_tables_clear();

// The action row of an id for a set in a group (own set first, then its parents, within a group
// before the group's parent), or -1. `count`, when given, gets the id's entry count in the group
// where it was found.
int anim_set_find_anim(int group, int set, int id, int* count = nullptr);
const anim_set* anim_set_find(const char* name);
const anim_set* anim_set_get(int index);
int anim_set_index(const anim_set* set);
int anim_set_count();
// The variant set of a type for the set or the nearest of its parents, or null.
const anim_set* anim_set_find_variant(const anim_set* set, int type);

const anim_group_record* anim_group_get(int group);
// The ANIM_TRANSITIONS_PER_STATE entries of a state, null outside 0..321.
const anim_transition* anim_transitions_of(int state);
const anim_variant* anim_variant_get(int index);
int anim_variant_count();
const blend_tree* anim_blend_tree_get(int index);
int anim_blend_tree_count();
int anim_set_entry_count();
int anim_set_file_count();
const char* anim_set_file_name(int index);

// The readers of one parsed table each, as the load uses them; lenient: what they skip is noted.
void anim_groups_read(const xml_node* table, table_problems& problems);
void anim_transitions_read(const xml_node* table, table_problems& problems);
void anim_set_filenames_read(const xml_node* table, table_problems& problems);
// The first walk (rows and their triggers and flags) and the second (variants).
void anim_files_read_rows(const xml_node* table, table_problems& problems);
void anim_files_read_variants(const xml_node* table, table_problems& problems);
// `resolve` false reads the trees' fields without looking their files up (a table check alone).
void anim_blend_trees_read(const xml_node* table, bool resolve, table_problems& problems);
// One pass over a set file: pass 1 makes the sets and counts the entries, pass 2 stores them.
void anim_set_file_read(const xml_node* table, const char* label, int pass, table_problems& problems);
// Steps 8 and 9 of a load: the sets' parents, then the entry ranges of every group and id.
void anim_sets_link(table_problems& problems);
void anim_set_ranges_build(table_problems& problems);

// The animation set file of the demo content, which the table check knows by name.
constexpr const char* ANIM_DEMO_SET_FILE = "anim_set_demo_human.xtbl";
// The demo's other set files (the walker's, the car's interactions), checked as set files too.
constexpr const char* ANIM_DEMO_WALKER_SET_FILE = "anim_set_demo_walker.xtbl";
constexpr const char* ANIM_DEMO_CAR_SET_FILE = "demo_car_interactions.xtbl";

// The start-up step: the action table and its loaders, the trigger names, every animation table,
// then the preloading of the rows marked "Preload" (after the rows named their animations).
// Problems are written to the log; a missing table leaves its part empty.
bool anim_tables_startup_step();

// Registers the table checks of the animation tables and the demo set file (characters' registry).
bool anim_tables_checks_register();
