#pragma once
// The human: the world-object class of every character (object type 0; subtype 2 "npc", subtype 3
// "player"). It derives from the physics layer's part (physics/human_proxy_state.h), which derives
// from the world's part (world/human_actor.h), so one object holds the whole record of a human and
// the lower folders reach it through their own part.
//
// Operations in slot order: slots 0 to 30 are those of `object` (world/object.h); the human adds
// slot 31 `is_off_screen`, 32 `set_team`, 33 `is_alert` and 34 `hit_timer_expired`. Slots the
// human fills: 1 `get_world_bbox`, 2 `get_local_bbox`, 3 `get_class_name`, 4 `is_dead`, 5
// `serialize_prop_block`, 7 `stream_in_out`, 8 `detach_all`, 9 `on_destroy`, 11 `find_tag`, 12
// `get_tag_transform`, 13 `get_tag_local_transform`, 15 `update_render`, 20 `get_mass`; `npc` and
// `player` name their class (slot 3).

#include <cstdint>

#include "base/timestamp.h"
#include "characters/human_ai_marks.h"
#include "characters/human_avoid_state.h"
#include "characters/human_damage_state.h"
#include "characters/human_footstep_state.h"
#include "characters/human_hit_state.h"
#include "characters/human_locomotion_state.h"
#include "characters/human_look_state.h"
#include "characters/human_path_state.h"
#include "characters/human_vehicle_state.h"
#include "characters/human_voice_state.h"
#include "characters/human_weapon_state.h"
#include "physics/human_proxy_state.h"

struct character_info;
struct human_melee_combat_move_data;
struct inventory_entry;

constexpr int HUMAN_NPC_POOL = 100;
constexpr int HUMAN_PLAYER_POOL = 16;
constexpr float HUMAN_MASS = 90.0f;
constexpr int HUMAN_STATUS_TIMESTAMPS = 17;
constexpr int HUMAN_ACTION_NODES_MAX = 4;

// Shared bits of the four flag words.
// Word 0.
constexpr uint32_t HUMAN_F0_NEVER_ACTIVE = 0x2;
constexpr uint32_t HUMAN_F0_PROTECTED = 0x20;
constexpr uint32_t HUMAN_F0_RIOT_SHIELD = 0x400;
constexpr uint32_t HUMAN_F0_HOSTAGE = 0x8000;  // a hostage (squads carry it for their members)
constexpr uint32_t HUMAN_F0_FULL_ANIM_LOD = 0x2000000;
constexpr uint32_t HUMAN_F0_EQUIPPING = 0x04000000;
constexpr uint32_t HUMAN_F0_UNEQUIPPING = 0x08000000;
constexpr uint32_t HUMAN_F0_SWITCH_AT_ONCE = 0x10000000;
constexpr uint32_t HUMAN_F0_COLLISION_OFF = 0x2;  // the collision was switched off
// Word 1.
constexpr uint32_t HUMAN_F1_ACTIVE = 0x1;
constexpr uint32_t HUMAN_F1_PARTIAL_PATH = 0x800;  // set by the navigation layer
constexpr uint32_t HUMAN_F1_BODY_CLEARABLE = 0x8;
constexpr uint32_t HUMAN_F1_JUMP_BY_TAKE_OFF = 0x4000;
constexpr uint32_t HUMAN_F1_ON_LADDER = 0x8000;
constexpr uint32_t HUMAN_F1_SWITCH_REQUESTED_AIRBORNE = 0x80000;
constexpr uint32_t HUMAN_F1_POSE_NEEDED = 0x2000000;
constexpr uint32_t HUMAN_F1_ADD_ROOT_MOTION = 0x4000000;
constexpr uint32_t HUMAN_F1_MOVE_DIRECTION_FORCED = 0x8000000;
constexpr uint32_t HUMAN_F1_AIM_AT_LOOK_TARGET = 0x10000000;
constexpr uint32_t HUMAN_F1_FADING_IN = 0x10;
constexpr uint32_t HUMAN_F1_FADING_OUT = 0x20;
constexpr uint32_t HUMAN_F1_DESTROY_AFTER_FADE = 0x40;
// Word 2.
constexpr uint32_t HUMAN_F2_WAIT_FOR_GROUND = 0x1;
constexpr uint32_t HUMAN_F2_STUCK = 0x40000;
constexpr uint32_t HUMAN_F2_PLAIN_JUMP = 0x80;
constexpr uint32_t HUMAN_F2_COVER_AIMING = 0x1000;
constexpr uint32_t HUMAN_F2_RAGDOLL_REQUEST_ACTIVE = 0x8000;
constexpr uint32_t HUMAN_F2_RAGDOLL_ACTIVE = 0x8000;
constexpr uint32_t HUMAN_F2_FETAL_REACTS = 0x40000000;
// Word 3.
constexpr uint32_t HUMAN_F3_PATH_REQUEST_PENDING = 0x100000;

// Action states of the world part's `movement_state` (characters/human_movement.h has the others).
constexpr int HUMAN_ACTION_STATE_DRIVING = 9;
constexpr int HUMAN_ACTION_STATE_COVER = 12;
constexpr int HUMAN_ACTION_STATE_INACTIVE = 13;
constexpr int HUMAN_ACTION_DYING = 4;
constexpr int HUMAN_ACTION_DEAD = 11;
constexpr int HUMAN_ACTION_SEATED = 8;
constexpr int HUMAN_ACTION_SEATED_2 = 9;
constexpr int HUMAN_ACTION_NO_KNOCK_DOWN = 13;

// Bits of `locomotion_flags` (characters/human_base_state.h).
constexpr uint32_t LOCO_PRONE = 0x1;
constexpr uint32_t LOCO_CROUCHED = 0x2;
constexpr uint32_t LOCO_LOWERED = 0x4;
constexpr uint32_t LOCO_READY = 0x8;
constexpr uint32_t LOCO_AIMING = 0x10;
constexpr uint32_t LOCO_FINE_AIMING = 0x20;
constexpr uint32_t LOCO_NO_AMMO = 0x40;
constexpr uint32_t LOCO_WALKING = 0x80;
constexpr uint32_t LOCO_RUNNING = 0x100;
constexpr uint32_t LOCO_LEFT = 0x200;
constexpr uint32_t LOCO_RIGHT = 0x400;
constexpr uint32_t LOCO_BACK = 0x800;
constexpr uint32_t LOCO_BACKPEDAL = 0x1000;
constexpr uint32_t LOCO_STANDING_READY = 0x2000;
constexpr uint32_t LOCO_DRIVING = 0x4000;
constexpr uint32_t LOCO_RIDING = 0x8000;
constexpr uint32_t LOCO_RIDING_LEFT = 0x10000;

// Values of the physics part's `ragdoll_state` (characters/human_ragdoll.h).
constexpr int HUMAN_RAGDOLL_NONE = 0;
constexpr int HUMAN_RAGDOLL_SIMULATED = 1;
constexpr int HUMAN_RAGDOLL_GETTING_UP = 2;
constexpr int HUMAN_RAGDOLL_REQUESTED = 4;
constexpr int HUMAN_RAGDOLL_FROZEN = 5;    // dead, the ragdoll kept
constexpr int HUMAN_RAGDOLL_RELEASED = 6;  // dead, the ragdoll given up, the pose kept

// A turn of the body towards a direction while an action of the group plays (group -1: none).
// Kinds 0 and 2 also hold back the stick input.
struct human_heading_request {
  int32_t action_group = -1;
  vector3 direction;
  int32_t kind = 0;
  float heading_offset = 0.0f;
};

// Damage bookkeeping with its timers: every timestamp and handle -1 at construction.
struct human_status {
  float damage_taken = 0.0f;
  object_handle last_attacker = OBJECT_HANDLE_NONE;
  timestamp timers[HUMAN_STATUS_TIMESTAMPS];  // among them the alert timer
  object_handle target = OBJECT_HANDLE_NONE;  // the targeted human
  object_handle cover_node = OBJECT_HANDLE_NONE;
  object_handle turret = OBJECT_HANDLE_NONE;
  timestamp hit_timer;  // re-armed by every hit
  timestamp last_timer;
  // The direction of the last shot that struck the human (its origin to its hit point), zero
  // before any: the hit reaction leans away from it.
  vector3 last_shot_direction{};
};
constexpr int HUMAN_STATUS_ALERT_TIMER = 0;
constexpr int HUMAN_STATUS_BODY_TIMER = 1;        // set at death: when the body may be cleared away
constexpr int HUMAN_STATUS_TARGET_TIMER = 2;      // while set, how long `target` stays targeted
constexpr int HUMAN_STATUS_WEAPON_USE_TIMER = 3;  // runs 300 ms after each round the player fires

void human_status_init(human_status* status);

class human : public human_record {
 public:
  human();

  // ---- object operations ----
  // Those that hand over to a concern are defined with it, above this record: slots 5, 7 and 8 and
  // the transform with the instance (characters/human_instance.cpp), slot 15 with the render state
  // (characters/human_render.cpp).
  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return "human"; }
  bool is_dead() override { return hit_points <= 0.0f; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void on_destroy() override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  int find_tag(const char* name) override;
  void get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3* base_position,
                         const matrix33* base_orientation) override;
  bool get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) override;
  float get_mass() override { return HUMAN_MASS; }
  void update_render() override;
  // Moving the body moves the character controller too (the human has no rigid body of its own).
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  // ---- the human's own operations (slots 31 to 34) ----
  virtual bool is_off_screen();
  virtual bool set_team(int new_team);
  virtual bool is_alert();
  virtual bool hit_timer_expired();

  // ---- the record (in-memory layout ours; grouped as the character modules use them) ----
  uint32_t human_flags[4] = {};
  uint32_t human_state_flags = 0;
  const character_info* info = nullptr;  // the character-table entry
  // The movement block.
  object_handle path_handles[5] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE,
                                   OBJECT_HANDLE_NONE};
  timestamp replan_timer;
  int32_t path_node = -1;
  vector3 move_start;
  timestamp move_start_time;
  vector3 move_target;
  vector3 root_motion_velocity;
  vector3 move_direction;
  float desired_speed = -1.0f;
  float move_speed_limit = 0.0f;  // m/s of the body's horizontal velocity; 0 no limit
  float anim_rate = 1.0f;
  vector3 move_velocity;
  int32_t held_action_group = -1;
  int32_t held_action_mode = 0;
  int32_t action_sub_state = 0;
  int32_t posture = 0;
  int32_t previous_posture = 0;
  int32_t move_mode = 0;
  int32_t move_kind = 0;
  int32_t previous_move_mode = 0;
  float move_anim_scale = 1.0f;
  // Locomotion, the character body and the pose's level of detail (characters/human_locomotion.h,
  // human_controller_pass.h, human_pose_schedule.h).
  human_locomotion_state loco;
  // Movement and action states (characters/human_movement.h); the action state is the world
  // part's `movement_state`.
  vector3 face_point;
  vector3 ballistic_velocity;  // while airborne, before air drag (`velocity` after it)
  human_heading_request heading_request;
  int32_t crouch_state = 0;  // 0 standing, 1 crouched, 2 curled on the ground
  // Cowering (characters/human_cowering.h): whether the human cowers, whether the cower is let go,
  // and the object it cowers from.
  bool cowering = false;
  bool cower_release = false;
  object_handle cower_reference = OBJECT_HANDLE_NONE;
  timestamp knock_down_time;  // the last knock-down (the curled-up reaction holds after it)
  float current_speed = 0.0f;
  int32_t nav_obstacle = -1;  // the navigation obstacle's handle while streamed in, -1 none
  float landing_speed = 0.0f;
  timestamp uncrouch_timer;
  vector2 move_input;      // the player's last non-zero stick, normalised
  timestamp sprint_timer;  // the player's sprint hold-over
  // Base-state choice (characters/human_base_state.h).
  uint32_t locomotion_flags = 0;
  int32_t cover_shoot_state = -1;
  float strafe_yaw = 0.0f;
  int32_t strafe_direction = 0;       // the last strafing band, 0 forward
  int32_t jump_strafe_direction = 1;  // 1 forward: handed to the jump and fall animations
  int32_t turn_in_place_count = 0;    // the turn-in-place record
  float turn_in_place_angle = 0.0f;
  float anim_speed_params[2] = {};  // desired speed and move speed over 5 m/s
  // The ragdoll block (the state and the slot are the physics part's).
  float ragdoll_duration = 0.0f;
  timestamp ragdoll_min_timer;  // the ragdoll's minimum time after a long fall's landing
  vector3 last_ragdoll_position;
  // The ragdoll hand-off (characters/human_ragdoll.h); the state and the slot are the physics part's.
  int32_t ragdoll_cause = -1;
  float get_up_blend = 0.0f;
  float ragdoll_min_duration = 0.0f;
  float ragdoll_max_speed = 0.0f;
  timestamp ragdoll_timer;
  timestamp ragdoll_retry_timer;
  object_handle ragdoll_rest_object = OBJECT_HANDLE_NONE;
  // The standing-spot search's ring of the last standing positions (-1: none written yet).
  vector3 standing_ring[3];
  int32_t standing_ring_index = -1;
  // Jumps (characters/human_services.h): the player's jump timer and buffered jump, and when the
  // last plain jump started.
  timestamp jump_timer;
  timestamp jump_time;
  bool jump_buffered = false;
  // Path following (characters/path_following.h).
  human_path_state path;
  // Rerouting and local avoidance (the navigation's path repair and steering).
  human_avoid_state avoid;
  // The AI-facing commands (characters/human_queries.h); the looked-at object is `look_target`.
  vector3 look_point;
  float look_turn_speed = 0.0f;
  timestamp move_request_timer;
  object_handle move_request_object = OBJECT_HANDLE_NONE;
  vector3 move_request_direction;
  vector3 move_request_side;
  timestamp wait_timer;
  int32_t saved_sub_state = -1;
  int32_t anim_lod = 0;  // 2: the eyes are not posed
  float speed_scale = 1.0f;
  float aim_error_yaw = 0.0f;
  float aim_error_pitch = 0.0f;
  int32_t max_hit_points = 0;
  human_status status;
  human_damage_records damage_records;  // the last hit, the death and the kills
  human_voice_state voice;
  human_footstep_state footsteps;
  // Equipment.
  object_handle off_hand_item_handle = OBJECT_HANDLE_NONE;
  object_handle shield_handle = OBJECT_HANDLE_NONE;
  int32_t main_hand_tag = -1;
  int32_t off_hand_tag = -1;
  bool weapons_visible = true;
  float visibility = 1.0f;
  timestamp removal_fade;
  int32_t removal_fade_ms = 0;
  object_handle vehicle_handle = OBJECT_HANDLE_NONE;
  // The seat the human holds or has claimed in a vehicle: the claimed vehicle and seat key (-1
  // none), held in the vehicle (a staggered departure waits for `vehicle_leave_timer`), asked to
  // make room for the player, and the two seat display states (1 when seatless).
  object_handle vehicle_claimed = OBJECT_HANDLE_NONE;
  int32_t vehicle_seat_key = -1;
  uint8_t vehicle_held = 0;
  uint8_t vehicle_make_room = 0;
  uint8_t vehicle_seat_display[2] = {1, 1};
  // Leaves a vehicle only through its "Exit Corpse" nodes (a body carried out).
  uint8_t vehicle_exit_through_corpse = 0;
  timestamp vehicle_leave_timer;
  // The ride: bone anchors and the flags of boarding, riding and leaving.
  human_vehicle_state vehicle_ride;
  float regen_cap = 0.0f;
  // Claimed action nodes, kept inside the record.
  object_handle action_node_storage[HUMAN_ACTION_NODES_MAX] = {};
  object_handle* action_node_list = action_node_storage;
  int32_t action_node_capacity = HUMAN_ACTION_NODES_MAX;
  int32_t action_node_count = 0;
  int32_t current_action_node = -1;
  int32_t action_node_variant = 0;  // the animation variant of the first claimed node
  int32_t action_node_reserved = 0;
  timestamp action_node_timer;  // when the use of the current node may end
  uint8_t action_node_flag = 1;
  object_handle attached_effects[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int32_t team = -1;
  // The voice line being spoken.
  int32_t voice_line_id = -1;
  int32_t voice_priority = 0;
  int32_t voice_sound = -1;
  timestamp voice_idle_timer;  // set: no line is taken as being said
  timestamp spawn_timer;
  // The object's on-screen test flag: the off-screen test runs only when it is set.
  bool on_screen_test = false;
  // The per-frame update's fields (characters/human_passes.h).
  float think_time = 0.0f;  // frame time of the think updates since the last post-physics pass
  vector3 previous_position;
  inventory_entry* previous_equipped_entry = nullptr;
  inventory_entry* next_inventory_entry = nullptr;  // the pending weapon switch
  // The selection history (characters/inventory.h).
  inventory_entry* previous_inventory_entry = nullptr;    // the quick-switch target
  inventory_entry* previous_inventory_entry_2 = nullptr;  // the one used before that
  int32_t weapon_lock = 0;                                // while non-zero no weapon switch starts
  timestamp busy_timer;
  object_handle look_target = OBJECT_HANDLE_NONE;
  timestamp facial_timer;
  int32_t facial_action = -1;  // the expression on the facial channel, -1 none
  float facial_weight = 0.0f;
  timestamp breath_timer;
  timestamp regen_timer;
  float regen_start_hit_points = 0.0f;
  timestamp regen_event_timer;  // the close-call event's repeat delay
  timestamp turret_pose_timer;
  int32_t death_time = -1;  // real-time milliseconds at death
  int32_t anim_locks = 0;   // the bone attachments are applied only while 0
  human_hit_state hits;     // impacts, hits and burning (characters/human_impacts.h)
  // Throwing and carried items (characters/human_throw.h).
  object_handle throw_item = OBJECT_HANDLE_NONE;  // the weapon being thrown
  vector3 throw_velocity;                         // a player's in its local frame
  bool throw_released = false;
  object_handle carried_object = OBJECT_HANDLE_NONE;
  // The last projectile it launched or threw.
  object_handle last_projectile = OBJECT_HANDLE_NONE;
  vector3 throw_clear_point;     // players: the last point of the hand with a clear path
  vector3 throw_turn_direction;  // the local player's turn of its last throw
  timestamp throw_cooldown;
  // The running melee strike (characters/melee.h); a strike locks the weapon.
  const human_melee_combat_move_data* current_strike = nullptr;
  int32_t strike_hit_count = 0;
  vector3 strike_points[2];  // zero before the strike's first sweep
  uint8_t strike_hit_effect_played = 0;
  timestamp melee_recoil_timer;
  // Body turning and the look pose (characters/human_look.h).
  human_look_record look;
  // Weapon handling (characters/human_weapons.h).
  human_weapon_state weapons;
  // What the AI's awareness reads of the human (characters/human_ai_marks.h).
  human_ai_marks ai_marks;
};

// Slot 9 of every human: the object's clean-up, script event 58 with the handle, the vehicle seat
// given back, the voice line's sound stopped.
void human_on_destroy(human* h);
// Whether the human stands wholly outside the main camera's view (only with the on-screen test set).
bool human_is_off_screen(const human* h);

// The human of the object (type 0), or null.
human* human_of(object* obj);
// Humans in play by handle: any human, null otherwise (characters/npc.h and player.h have
// npc_from_handle and player_from_handle).
human* human_from_handle(object_handle handle);

// The removal fade: in, or out (with destroy_at_end the human goes when it ends); the fading pass
// is characters/human_passes.h's.
void human_fade_in(human* h, int ms);
void human_fade_out(human* h, int ms, bool destroy_at_end);

// The camera distance of the human, measured at most once a frame.
float human_lod_distance(human* h);
