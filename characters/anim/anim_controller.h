#pragma once
// The animation controller: one per animated character. Gameplay asks for a base state or an
// action by id; the controller finds the animation the character's set and group assign to it,
// keeps one slot per animation it plays, cross-fades the base states, plays the transition action
// between two base states and hands every slot's weight to the character's animation player.
//
// Ids share one number space: 0 nothing, 1-321 base states, 322-982 actions, 983-1031 action
// groups (chosen by the caller), 1033 the base slot, 1034 the secondary slot, any other value
// above 1031 a play handle of the player.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"

struct anim_motion_owner;
struct anim_set;
struct blend_tree;
class page_mempool;

constexpr int ANIM_CONTROLLERS_MAX = 296;
constexpr int ANIM_GROUP_ID_FIRST = 983;
constexpr int ANIM_GROUP_ID_LAST = 1031;
constexpr int ANIM_ID_BASE_SLOT = 1033;
constexpr int ANIM_ID_SECONDARY_SLOT = 1034;
constexpr int ANIM_GROUP_THROWN = 989;
constexpr int ANIM_GROUP_SCRIPTED = 1024;
// The scratch lists of the update and of a base change.
constexpr int ANIM_BASE_LIST_MAX = 19;
constexpr int ANIM_WEIGHT_SUMS_MAX = 20;

// Controller flags.
constexpr uint32_t ANIM_CTRL_LINK_LEADER = 0x2;
constexpr uint32_t ANIM_CTRL_LINK_MADE = 0x4;
constexpr uint32_t ANIM_CTRL_ALIGN_RUNNING = 0x8;
constexpr uint32_t ANIM_CTRL_HOLD_BASE_PHASE = 0x10;
constexpr uint32_t ANIM_CTRL_ROOT_REPLACED = 0x20;
constexpr uint32_t ANIM_CTRL_ALIGN_NO_POSITION = 0x40;
constexpr uint32_t ANIM_CTRL_RESTART_BASE = 0x80;
constexpr uint32_t ANIM_CTRL_UP_BLEND = 0x100;
constexpr uint32_t ANIM_CTRL_ALIGN_SLOT = 0x200;

// Slot flags.
constexpr uint32_t ANIM_SLOT_IN_USE = 0x1;
constexpr uint32_t ANIM_SLOT_BASE_LAYER = 0x2;
constexpr uint32_t ANIM_SLOT_LAYER = 0x4;
constexpr uint32_t ANIM_SLOT_BLEND_TREE = 0x8;
constexpr uint32_t ANIM_SLOT_TRANSITION = 0x10;
constexpr uint32_t ANIM_SLOT_OVERLAY = 0x20;
constexpr uint32_t ANIM_SLOT_FULL_BODY = 0x40;
constexpr uint32_t ANIM_SLOT_SELF_FADING = 0x80;
constexpr uint32_t ANIM_SLOT_FORCE_FADE_IN = 0x100;
constexpr uint32_t ANIM_SLOT_HOLDS_BASE_FADE = 0x200;
constexpr uint32_t ANIM_SLOT_FADING_OUT = 0x400;
constexpr uint32_t ANIM_SLOT_ALIGNMENT = 0x8000;
constexpr uint32_t ANIM_SLOT_LINKED = 0x10000;
constexpr uint32_t ANIM_SLOT_PROPS_ARMED = 0x40000;
// Left out of this update's cross-fade and weights: beyond the scratch list of base-layer slots.
constexpr uint32_t ANIM_SLOT_LEFT_OUT = 0x80000000;

// Bits of an action row's flags that the controller acts on.
constexpr uint32_t ANIM_ROW_ADDITIVE = 0x1;
constexpr uint32_t ANIM_ROW_TRANSITION_ACTION = 0x8;
constexpr uint32_t ANIM_ROW_NO_INTERPOLATION = 0x40;

// Play flags a caller may add to a play request.
constexpr uint32_t ANIM_REQUEST_NEW_SLOT = 0x200;
constexpr uint32_t ANIM_REQUEST_HOLDS_BASE_FADE = 0x4000;

// Flags of a blend-tree action entry.
constexpr uint32_t ANIM_TREE_ACTION_ACTIVE = 0x1;
constexpr uint32_t ANIM_TREE_ACTION_ENDING = 0x2;

struct anim_tree_action_entry {
  float countdown = 0.0f;  // seconds left to reach the end range
  float weight = 0.0f;
  float progress = 0.0f;  // 0-1 of the action's length
  int32_t play = -1;
  uint32_t flags = 0;
};

constexpr int ANIM_TREE_STATES = 5;
constexpr int ANIM_TREE_ACTIONS = 10;

struct anim_slot {
  int32_t anim = -1;  // the action-table row, -1 empty
  int32_t play = -1;
  int32_t action = -1;  // the state or action id that started it, -1 by row
  int32_t action_group = -1;
  float weight = 0.0f;
  uint32_t play_flags = 0;
  float tree_set_value = 0.0f;
  float tree_target = 0.0f;
  float tree_current = 0.0f;
  float tree_phase = 0.0f;
  float state_weights[ANIM_TREE_STATES] = {};
  anim_tree_action_entry tree_actions[ANIM_TREE_ACTIONS] = {};
  uint8_t tree_initialised = 0;
  const blend_tree* tree = nullptr;
  timestamp variant_timer;
  timestamp variant_hold_timer;
  anim_slot* partner = nullptr;
  uint32_t fired_prop_triggers = 0;
  uint32_t flags = 0;
};

struct anim_controller {
  anim_controller* next = nullptr;  // the free ring
  anim_controller* previous = nullptr;
  int32_t player = -1;
  const anim_set* current_set = nullptr;
  const anim_set* base_set = nullptr;
  int32_t primary_variant = -1;
  int32_t secondary_variant = -1;
  int32_t anim_group = 0;
  int32_t slot_count = 0;
  anim_slot* slots = nullptr;
  anim_slot* base_slot = nullptr;
  anim_slot* secondary_slot = nullptr;
  float base_blend_time = -1.0f;
  float base_weight_at_switch = 0.0f;
  // Alignment and root motion.
  matrix33 reference_orientation;
  vector3 reference_position;
  vector3 accumulated_translation;
  vector3 local_accumulated_translation;
  vector3 translation_correction;
  vector3 last_root_step;
  anim_controller* partner = nullptr;
  anim_motion_owner* owner = nullptr;
  vector3 partner_offset;
  float partner_value = 0.0f;
  float translation_blend_time = 0.0f;
  float heading_blend_time = 0.0f;
  float heading_blend_angle = 0.0f;
  float first_linked_distance = 0.0f;
  float accumulated_turn = 0.0f;
  float partner_heading_angle = 0.0f;
  float partner_heading_time = 0.0f;
  float translation_elapsed = 0.0f;
  float heading_elapsed = 0.0f;
  float held_base_phase = 0.0f;
  uint32_t anim_flags = 0;       // the rows' flags of every slot in use
  uint32_t live_anim_flags = 0;  // the same without the plays fading out
  vector3 up_target;
  float up_blend_time = 0.0f;
  float up_blend_elapsed = 0.0f;
  uint32_t flags = 0;
  // Updates in which a slot or animation beyond the scratch lists was left unweighted.
  int32_t scratch_overflows = 0;
};

// ---- life cycle ----
// Builds the free ring (every controller free, slot pool emptied).
void anim_controllers_init();
// The start-up step: the free ring (the tables load in their own step).
bool anim_controllers_startup_step();
// The head of the free ring with the named set (no set when unknown), or null when none is free.
anim_controller* anim_controller_alloc(const char* set_name);
void anim_controller_free(anim_controller* c);
int anim_controllers_free_count();
// The slot arrays' page pool.
page_mempool& anim_data_pool();

// ---- lookups ----
int anim_controller_find_slot(int id, const anim_controller* c);
bool anim_controller_slot_matches(int index, int id, const anim_controller* c);
// The action-table row of id in the group and the current set, or -1.
int anim_controller_find_anim(const anim_controller* c, int id, int group);

// ---- playing ----
int anim_play_action(anim_controller* c, int action, int action_group, uint32_t flags, float speed, float weight);
int anim_play_anim(anim_controller* c, int anim, int action_group, uint32_t flags, float speed, float weight);
// Transition action -1 asks the transition table.
void anim_controller_set_base_state(anim_controller* c, float blend_time, int state, int action_group,
                                    int transition_action, int transition_group);
void anim_controller_set_base_anim(anim_controller* c, float blend_time, int anim, int action_group,
                                   int transition_anim, int transition_group);
// Fades the slot's play out over frames / 30 s; stop freezes the pose first. -1 when no slot.
int anim_fade_out_action(int id, anim_controller* c, int frames);
int anim_stop_action(int id, anim_controller* c, int frames);
void anim_controller_hold_base_phase(anim_controller* c, float phase);

// ---- per frame ----
void anim_controller_update(anim_controller* c);
void anim_controller_remove_finished(anim_controller* c);
void anim_controller_remove_base_slots(anim_controller* c);
void anim_controller_remove_slot(int index, anim_controller* c);
// A new empty slot at the end of the array; false when the pool cannot give it.
bool anim_controller_add_slot(anim_controller* c);

// ---- set variants ----
void anim_controller_set_variant(int type, anim_controller* c);
void anim_controller_set_secondary_variant(int type, anim_controller* c);
void anim_controller_change_variant(int type, anim_controller* c);

// ---- queries ----
bool anim_controller_marker_triggered(int id, const anim_controller* c, int marker);
bool anim_controller_marker_active(int id, const anim_controller* c, int marker);
float anim_controller_marker_time(int id, const anim_controller* c, int occurrence, int marker);
float anim_get_length(int id, const anim_controller* c);
int anim_controller_dominant_anim(int id, const anim_controller* c);
void anim_controller_root_translation(int id, vector3* out, const anim_controller* c);
float anim_controller_root_speed(const anim_controller* c, int id);
int anim_controller_get_action(int id, const anim_controller* c);
int anim_controller_get_play(int id, const anim_controller* c);
bool anim_controller_base_is(const anim_controller* c, int id);
bool anim_controller_slot_ending(int id, const anim_controller* c);
bool anim_controller_slot_moves(const anim_controller* c, int id);
bool anim_controller_blending_to_stop(const anim_controller* c);
int anim_controller_get_frame(int id, const anim_controller* c);
void anim_controller_replace_anim(int id, anim_controller* c, int new_id, int action_group);
anim_slot* anim_controller_get_slot(int id, anim_controller* c);
float anim_controller_scripted_time(const anim_controller* c);
void anim_controller_set_scripted_time(anim_controller* c, float time, float speed);

// ---- shared with the blend trees, layers and variants ----
// Eases a weight: 2w² below 0.5, 1 - 2(1 - w)² from 0.5.
float anim_ease_weight(float w);
// The per-animation weight sums of one update.
struct anim_weight_sums {
  int32_t anims[ANIM_WEIGHT_SUMS_MAX];
  float sums[ANIM_WEIGHT_SUMS_MAX];
  int count = 0;
  bool overflowed = false;
};
// Adds w to the animation's sum; the sum (at most 1), or -1 when the list is full.
float anim_weight_sum_add(anim_weight_sums& sums, int lib_anim, float w);
// The slot's index in the array, or -1.
int anim_controller_slot_index(const anim_controller* c, const anim_slot* slot);
