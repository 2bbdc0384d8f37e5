#pragma once
// The human operations other subsystems call to move a character or ask about it: placing and
// teleporting, a path move, jumps, the pose of a turret operator, healing, points on the body, the
// character body's collision filter, the body-part routines of hit tests and the kill record of
// the metrics log.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
struct weapon_info;

// `human_flags` word 3: the jump counter.
constexpr uint32_t HUMAN_F3_JUMP_COUNTER_SHIFT = 9;  // two bits, 9 and 10
constexpr uint32_t HUMAN_F3_JUMP_COUNTER_MASK = 0x600;

constexpr int32_t HUMAN_PLAYER_JUMP_MS = 1100;
constexpr float HUMAN_JUMP_DELAY = 0.1f;
constexpr float HUMAN_JUMP_SPEED = 1.2f;
constexpr float HUMAN_CHEAT_JUMP_SPEED = 4.0f;
constexpr float HUMAN_CHEAT_SPRINT_JUMP_SPEED = 6.0f;
constexpr int HUMAN_ACTION_JUMP_FROM_BUILDING = 396;
constexpr int HUMAN_ACTION_LEAP_OVER = 399;
constexpr int HUMAN_ACTION_JUMP_DOWN = 400;
constexpr uint32_t HUMAN_JUMP_PLAY_FLAGS = 0x4020;
constexpr int HUMAN_GROUP_TURRET_ENTRY = 1029;
constexpr float HUMAN_TURRET_HEIGHT_TOLERANCE = 0.15f;
constexpr int HUMAN_TURRET_LAYER_FIRST = 205;  // far left, left, centre, right, far right
constexpr int HUMAN_TURRET_SHUFFLE_LEFT_LAYER = 76;
constexpr int HUMAN_TURRET_SHUFFLE_RIGHT_LAYER = 77;
constexpr int METRICS_EVENT_KILL = 22;
constexpr int HUMAN_KILL_RECORD_FIELDS = 19;

// Flag bytes of a mounted turret as its operator reads them.
constexpr uint8_t TURRET_MOUNT_NO_SHUFFLE = 0x1;
constexpr uint8_t TURRET_MOUNT_YAW_LIMITS = 0x2;
constexpr uint8_t TURRET_MOUNT_NO_POSE = 0x4;
constexpr uint8_t TURRET_TURNS_OPERATOR = 0x1;
constexpr uint8_t TURRET_SHUFFLING_RIGHT = 0x10;
constexpr uint8_t TURRET_SHUFFLING_LEFT = 0x20;

// What the operator's pose reads and writes of the turret it operates; the turret class keeps one.
struct human_turret_pose {
  // The mount info.
  uint8_t mount_flags = 0;
  float shuffle_speed = 1.0f;
  float shuffle_factor = 1.0f;
  float mount_low_limit = 0.0f;
  float mount_high_limit = 0.0f;
  // The turret's own state.
  uint8_t flags = 0;
  float left_weight = 0.0f;
  float right_weight = 0.0f;
  float yaw_offset = 0.0f;
  float low_bound = 0.0f;  // yaw bounds, radians
  float high_bound = 0.0f;
  vector3 position;
  matrix33 orientation;
  bool driver_operated = false;  // fired by a vehicle's driver
  bool has_weapon = true;        // a primary weapon is mounted
  matrix33 weapon_orientation;   // the primary weapon's frame
  float entry_seconds = 1.0f;    // how long the turret-entry action has played
};

// The aim layers' weights of one pose step (205 to 209) and the pitch input.
struct human_turret_aim {
  float layers[5] = {};
  float pitch = 0.0f;
  float yaw_error = 0.0f;
  bool dismounted = false;
  bool posed = false;
};

// What the services ask of the turrets and the weapons; each default is the neutral answer of a
// world without them. The vehicles and the AI answer through their services tables.
struct human_services_hooks {
  // Turrets: the operated turret's pose (by default no human operates one, null).
  human_turret_pose* (*operated_turret)(const human* h);
  // Weapons: the name id of a weapon row for the kill record; 0 by default (the game installs the row index).
  int32_t (*weapon_name_id)(const weapon_info* weapon);
};
human_services_hooks& human_services_hooks_get();
void human_services_hooks_reset();

void human_place(human* h, const vector3& position, const matrix33& orientation);
void human_teleport(human* h, const vector3& position, const matrix33& orientation, float radius, bool need_spot);
bool human_start_path_move(human* h, const vector3& target, int state, int sub_state, int option_a, int option_b);
void human_start_jump(human* h, bool animated, bool leap);
// One frame of climbing with the vertical stick (-1 down .. 1 up) while the human is on a ladder.
void human_ladder_move_input(human* h, float move);
void human_update_turret_aim(human* h);
// One pose step of an operator on the turret over the frame time (the update's core, also used
// by tests): the turret's flags, weights and offset change; the layer weights come back.
human_turret_aim human_turret_aim_step(human* h, human_turret_pose* t, float frame_time);
void human_heal_fraction(human* h, float fraction);
void human_get_center_point(human* h, vector3* out);
void human_posture_eye_point(const human* h, vector3* out);
int32_t human_time_since_spawn(const human* h);
void human_reset_movement(human* h);
void human_stop_idle_variation(human* h);

// The kill record: 19 values in the order of the fields below; fields 3, 8, 14, 16 and 19 go out
// as bytes, the others as 32-bit values.
struct human_kill_record {
  int32_t values[HUMAN_KILL_RECORD_FIELDS] = {};
};
// 0, or -1 when the metrics log takes no event 22.
int human_log_kill(const human_kill_record* record);
// Builds the record of a kill (time, both sides' ids, kinds and positions, the weapons, the hit
// kind, teams and the attacker's cover) and logs it.
int human_log_kill_of(human* victim, object* attacker, int kind, const weapon_info* weapon);
