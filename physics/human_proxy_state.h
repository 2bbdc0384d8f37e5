#pragma once
// The fields of a walking human that the physics layer's character controller reads and writes.
// The human-side reactions it calls (ragdoll, stumble, item hits, impacts) are the characters'
// (physics/character_hooks.h).
//
// This part sits between the world's part of a human (world/human_actor.h) and the character
// class (characters/human.h), so the object of every human holds it; the controller and the tests
// set the fields directly.
//
// The characters' reactions also count in this part that they happened (counts and the last
// values). The human-side ragdoll test answers what the part says.

#include <cstdint>

#include "base/vector.h"
#include "world/human_actor.h"
#include "world/object_handle.h"

struct anim_player;
struct character_controller;

// Human flag bits the controller uses.
constexpr uint32_t HUMAN_FLAG_WALL = 0x40;
constexpr uint32_t HUMAN_FLAG_PLAYER_STEP = 0x100;  // the player's posture-7 exception
constexpr uint32_t HUMAN_FLAG_CROUCH_LOW = 0x200;
constexpr uint32_t HUMAN_FLAG_8000 = 0x8000;
constexpr uint32_t HUMAN_FLAG_100000 = 0x100000;
constexpr uint32_t HUMAN_FLAG_WALL_IS_VEHICLE = 0x200000;
constexpr uint32_t HUMAN_FLAG_NO_ADJUST = 0x400000;
constexpr uint32_t HUMAN_FLAG_MOVING_GROUND = 0x800000;
constexpr uint32_t HUMAN_FLAG_ATTACHED_TOUCHED = 0x4000000;

// Where the human stands (written by the character listener each frame).
struct human_standing_record {
  vector3 position;
  object_handle object = OBJECT_HANDLE_NONE;
  int32_t part = -1;
  float best_up = 0.0f;
  uint32_t shape_key = 0xffffffffu;
  uint32_t flags = 0;  // 2: no extra up friction; 0x10 and 0x2: none for the player either
};

// The movement state (action state) and the velocity are the world part's.
class human_record : public human_actor {
 public:
  character_controller* controller = nullptr;
  // State that chooses the posture and the update's path.
  int stance = 0;
  int pose_value = 0;
  int ragdoll_state = 0;
  int action_kind = 0;
  bool dead = false;
  bool low_posture = false;
  bool proxy_mode = true;
  bool player_like = false;
  bool climbing = false;
  float climb_value = 0.0f;
  float landing_value = 1.0f;
  bool attached_clears_step = false;
  float scale = 1.0f;
  float jump_height = 0.0f;
  uint32_t flags = 0;
  int state_count = 0;      // the state record's count
  uint32_t state_bits = 0;  // and its bits
  // Contact bookkeeping written by the listener.
  human_standing_record standing;
  vector3 wall_normal;
  object_handle attached_object = OBJECT_HANDLE_NONE;
  vector3 ground_box_min{-0.33f, 0.0f, -0.33f};
  vector3 ground_box_max{0.33f, 2.0f, 0.33f};
  // The facing.
  vector3 facing{0.0f, 0.0f, 1.0f};
  // What the human-side tests answer.
  bool wall_qualifies = true;
  bool ragdoll_test = false;
  bool immune = false;
  bool protected_npc = false;
  bool anim_tag_990 = false;
  bool vehicle_related = false;  // points on subtype-1 movers are dropped
  float vehicle_hit_factor = 1.0f;
  float max_health = 100.0f;
  // Reactions, as recorded.
  int ragdoll_entries = 0;
  int stumbles = 0;
  int last_stumble_kind = -1;
  float last_stumble_strength = 0.0f;
  int item_hits = 0;
  float last_item_hit_strength = 0.0f;
  int impacts = 0;
  float last_impact_strength = 0.0f;
  int voice_line = -1;
  int crouch_sets = 0;
  int reactions = 0;
  bool ragdoll_landing_mark = false;
  // The ragdoll: the animation player it reads and writes, its slot (-1 none), the secondary
  // ragdoll handle, and what the slot stealing test reads.
  anim_player* anim = nullptr;
  int ragdoll_slot = -1;
  uint32_t secondary_ragdoll = 0xffffffffu;
  bool steal_query = false;  // the stealing test's first yes-or-no query
  bool steal_flag = false;   // bit 5 of the flag byte tested for stealing
};

// The physics part of a human (type 0) object; null for other objects and null.
human_record* human_get(object* obj);

bool human_is_player(const object* obj);
bool human_is_player_like(const human_record* h);

// The physics part of the human in play named by the handle; null for other objects or none.
human_record* human_record_from_handle(object_handle handle);
// The player in play named by the handle; null for other owners.
object* player_object_from_handle(object_handle handle);
