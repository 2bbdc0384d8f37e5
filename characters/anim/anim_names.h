#pragma once
// The fixed name lists of the animation tables: base states, actions, animation groups, variant
// types, anim tags and animation flags. States and actions share one id space (states first).
// While the tables load, state and action names are matched by their name checksums; afterwards
// by text without case. The first match in list order wins ("jog" is listed twice).

#include <cstdint>

constexpr int ANIM_STATE_COUNT = 322;
constexpr int ANIM_ACTION_COUNT = 661;
constexpr int ANIM_ACTION_FIRST = ANIM_STATE_COUNT;
constexpr int ANIM_ID_COUNT = ANIM_STATE_COUNT + ANIM_ACTION_COUNT;  // 983
constexpr int ANIM_GROUP_COUNT = 26;
constexpr int ANIM_VARIANT_TYPE_COUNT = 12;
constexpr int ANIM_TAG_COUNT = 12;
constexpr int ANIM_FLAG_NAME_COUNT = 11;

extern const char* const ANIM_GROUP_NAMES[ANIM_GROUP_COUNT];
extern const char* const ANIM_VARIANT_TYPE_NAMES[ANIM_VARIANT_TYPE_COUNT];
extern const char* const ANIM_TAG_NAMES[ANIM_TAG_COUNT];
extern const char* const ANIM_FLAG_NAMES[ANIM_FLAG_NAME_COUNT];

// The name of a state (0..321), an action (322..982) or either id; null outside.
const char* anim_state_name(int id);
const char* anim_action_name(int id);
const char* anim_id_name(int id);

// Switches the state and action lookups to the checksum lists (computed here) and back.
void anim_names_checksums_begin();
void anim_names_checksums_end();
bool anim_names_checksums_active();

// 0..321, 322..982, 0..25, 0..11, 0..11, or -1 for an unknown or null name.
int anim_state_from_name(const char* name);
int anim_action_from_name(const char* name);
int anim_group_from_name(const char* name);
int anim_variant_type_from_name(const char* name);
int anim_tag_from_name(const char* name);
