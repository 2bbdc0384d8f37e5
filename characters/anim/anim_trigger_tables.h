#pragma once
// The trigger tables of the animation rows: the marker names of "anim_triggers.xtbl", and the
// prop triggers, IK entries, foley sounds and voice line triggers that the readers take from each
// "Anim_file" record into shared tables. Frames count at 30 per second (frame f at f x 160 ticks).

#include <cstdint>

struct xml_node;
struct anim_action_info;
struct table_problems;

constexpr int PROP_TRIGGERS_MAX = 500;
constexpr int ANIM_IK_ENTRIES_MAX = 1000;
constexpr int ANIM_FOLEY_SOUNDS_MAX = 2000;
constexpr int ANIM_VOICE_TRIGGERS_MAX = 100;
// The fired mask of a slot tracks eight prop triggers; an animation keeps no more.
constexpr int PROP_TRIGGERS_PER_ANIM_MAX = 8;
constexpr int PROP_TRIGGER_TYPE_COUNT = 20;
constexpr int ANIM_TICKS_PER_FRAME = 160;
constexpr int ANIM_TRIGGER_NAME_MAX = 31;

enum prop_trigger_owner {
  PROP_OWNER_ITEM = 0,
  PROP_OWNER_OFFHAND_ITEM = 1,
  PROP_OWNER_SELF = 2,
  PROP_OWNER_PARENT = 3,
  PROP_OWNER_WORLD = 4,
  PROP_OWNER_CODE_DESIGNATED = 5,
};
enum prop_trigger_action { PROP_ACTION_CREATE = 0, PROP_ACTION_DELETE = 1, PROP_ACTION_MOVE = 2 };
enum prop_trigger_tag { PROP_TAG_MAINHAND = 0, PROP_TAG_OFFHAND = 1, PROP_TAG_NAMED = 2 };
enum anim_ik_location { IK_LEFT_HAND = 0, IK_RIGHT_HAND = 1, IK_LEFT_FOOT = 2, IK_RIGHT_FOOT = 3 };

struct prop_trigger {
  int32_t owner = -1;        // prop_trigger_owner
  int32_t owner_child = -1;  // prop trigger type, -1 the owner itself
  int32_t type = -1;
  int32_t action = -1;  // prop_trigger_action
  int32_t frame = 0;
  int32_t dest_owner = -1;
  int32_t dest_owner_child = -1;
  int32_t dest_tag = -1;  // prop_trigger_tag
  const char* dest_tag_name = nullptr;
};

struct anim_ik_entry {
  uint8_t enable = 0;
  uint8_t location = 0;  // anim_ik_location
  int16_t frame = 0;
  float blend_rate = 0.0f;  // 30 / "Blend" frames; 0 for an instant switch
};

struct anim_foley_sound {
  int16_t frame = 0;
  uint8_t looping = 0;
  int32_t foley_id = -1;
};

struct anim_voice_trigger {
  int32_t frame = 0;
  int32_t line = -1;  // bit 0x8000: a line of the package line table
};

extern const char* const PROP_TRIGGER_TYPE_NAMES[PROP_TRIGGER_TYPE_COUNT];

// The prop trigger type of a name (case-sensitive), or -1.
int prop_trigger_type_from_name(const char* name);

// Adds the marker names of "anim_triggers.xtbl", then resolves the standard marker names.
// False when the table is missing or damaged (its reason in the message buffer).
bool anim_triggers_load();
// The same over a parsed table; false without "Triggers" records to read.
bool anim_triggers_read(const xml_node* table, table_problems& problems);

// The readers of one "Anim_file" record, called in this order for its new row. Each appends to
// its shared table and sets the row's count and first entry (0 and null without entries); a full
// table refuses the rest with a message naming it.
void anim_read_markers(const xml_node* record, anim_action_info& row, table_problems& problems);
void anim_read_prop_triggers(const xml_node* record, anim_action_info& row, table_problems& problems);
void anim_read_ik_entries(const xml_node* record, anim_action_info& row, table_problems& problems);
void anim_read_foley_sounds(const xml_node* record, anim_action_info& row, table_problems& problems);
void anim_read_voice_triggers(const xml_node* record, anim_action_info& row, table_problems& problems);

// Empties the four shared tables.
void anim_trigger_tables_clear();
int prop_trigger_count();
int anim_ik_entry_count();
int anim_foley_sound_count();
int anim_voice_trigger_count();

// Registers the table check of the animation trigger table (characters' registry).
bool anim_trigger_tables_check_register();
