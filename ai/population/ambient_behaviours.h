#pragma once
// The ambient behaviour lists of "Ambient_spawn_behavior.xtbl": named lists of weighted variations
// (an animation override such as a limp, and/or a carried prop) with the hours, the civilians'
// morale and the sex for which each may be chosen. A district names its default list and behaviour
// regions name one for an area; an ambient human created with a list index gets one entry of it.

#include <cstdint>

class human;
struct table_problems;
struct xml_node;

constexpr int AMBIENT_BEHAVIOR_LISTS_MAX = 20;
constexpr int AMBIENT_BEHAVIOR_ENTRIES_MAX = 20;
constexpr int AMBIENT_BEHAVIOR_NAME_SIZE = 24;  // 23 characters and the terminator
constexpr int AMBIENT_ANIM_OVERRIDES = 12;
constexpr const char* AMBIENT_BEHAVIOR_FILE = "Ambient_spawn_behavior.xtbl";

struct ambient_behavior_entry {
  int32_t anim_override = -1;  // index into the override names, -1 none
  int32_t prop = -1;           // ambient prop kind index, -1 none
  int32_t chance = 0;          // percent points
  int32_t day_start = 0;       // hours of the game clock
  int32_t day_end = 0;
  float morale_min = 0.0f;
  float morale_max = 0.0f;
  float female_weight = 1.0f;  // "MaleFemaleRatio" + 1
};

struct ambient_behavior_list {
  char name[AMBIENT_BEHAVIOR_NAME_SIZE] = {};
  int32_t count = 0;  // every entry read, valid or not
  ambient_behavior_entry entries[AMBIENT_BEHAVIOR_ENTRIES_MAX];
};

// The override's name ("personal shield" ... "on fire"), null outside 0..11; and back (any case),
// -1 for no match.
const char* ambient_anim_override_name(int index);
int ambient_anim_override_find(const char* text);

// Reads the base table (after the prop kinds, which it names). False only for a damaged table.
bool ambient_behavior_table_load();
// The same from a parsed table (null: none); the number of lists kept. A list whose name does not
// fit is refused and noted in `problems` when given.
int ambient_behavior_read(const xml_node* table, table_problems* problems = nullptr);
void ambient_behavior_clear();
int ambient_behavior_count();
const ambient_behavior_list* ambient_behavior_at(int index);
// The index of the list named so (any case), -1 when none.
int ambient_behavior_find(const char* name);

// The entry the rules choose: t the hour with its fraction, morale the district's morale as a
// fraction of its maximum, roll a draw in [0, 100); -1 when none is chosen.
int ambient_behavior_choose(int list, bool female, float t, float morale, float roll);
// What a new ambient human of the list gets (the clock, the player's district and a draw): its
// animation override, behaviour-override flag and carried prop kind; false when it gets none.
bool ambient_behavior_apply(human* h, int list);

// The table check of `zvktool xtbl check`.
bool ambient_behavior_check(const xml_node* table, const char* label);
bool ambient_behavior_check_register();
