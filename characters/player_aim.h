#pragma once
// The local player's aim: every frame the crosshair becomes an aim target and an aim point, a
// rocket lock-on stays or drops, the nearest enemy near the view ray becomes the aim-assist
// candidate and the player remembers one hostile human. The camera then slows and steers the view
// towards the candidate. Also the fire and alternate-fire buttons' handlers and the global fire
// lock-out that a drop or throw of a held object starts.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class player;

constexpr float AIM_RAY_UNARMED = 10.0f;
constexpr float AIM_CAMERA_FAR_DEFAULT = 475.0f;
constexpr float AIM_HUMAN_POINT_HEIGHT = 1.2666667f;
constexpr int32_t AIM_TARGET_MEMORY_MS = 3000;
constexpr float AIM_ENEMY_NEAR = 5.0f;
constexpr float AIM_ENEMY_CONE_COS = 0.8660254f;
constexpr float AIM_STEER_STEP_MAX = 0.03f;
constexpr float AIM_STEER_INPUT_MIN = 0.01f;
constexpr float AIM_SCOPE_STEER_GAIN = 0.75f;
constexpr int AIM_CAMERA_MODE_SPECIAL_A = 9;
constexpr int AIM_CAMERA_MODE_SPECIAL_B = 12;
constexpr int AIM_ZOOM_FINE = 2;
constexpr int AIM_ZOOM_SCOPE = 3;
constexpr uint8_t AIM_OBJECT_TYPE_TURRET = 6;
constexpr int AIM_ACTION_NO_FIRE = 1001;

// The main camera as the aim reads it.
struct player_aim_camera {
  vector3 position;
  matrix33 orientation;
  float far_distance = AIM_CAMERA_FAR_DEFAULT;
  int mode = 0;
};

// The camera's look state the assist changes: the two look-speed factors, the look angles
// (radians) and this frame's look input.
struct player_aim_look {
  float speed_pitch = 1.0f, speed_yaw = 1.0f;
  float yaw = 0.0f, pitch = 0.0f;
  float input_x = 0.0f, input_y = 0.0f;
};

// The non-firing trace of the weapon code along the aim ray.
struct player_aim_hit {
  object_handle target = OBJECT_HANDLE_NONE;
  vector3 point;
};

// A vehicle as the lock and the candidate test read it.
struct player_aim_vehicle {
  int32_t seats = 0;
  bool destroyed = false;
  int32_t team = -1;
  object_handle driver = OBJECT_HANDLE_NONE;
  bool check_all_seats = false;  // the driver-check timer runs: every seat is looked at
  object_handle seat_humans[8] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE,
                                  OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
};

// What the aim asks of the camera, the weapons and the upgrades. The game installs them; each
// default is the neutral answer. The vehicles and the options menu answer through their services
// tables.
struct player_aim_hooks {
  // The main camera (false: none; the aim does nothing).
  bool (*camera)(player_aim_camera* out);
  void (*look_get)(player_aim_look* out);
  void (*look_set)(const player_aim_look& look);
  // The weapon code's non-firing trace from start to end for the shooter (true when it hit).
  bool (*trace)(human* shooter, const vector3& start, const vector3& end, player_aim_hit* out);
  // The weapon's projectile flies as a rocket (it can lock on).
  bool (*weapon_locks_on)(const human* h);
  // The weapon's "aim_assist" value (1.0 without one).
  float (*weapon_aim_assist)(const human* h);
  // The player's lock-on upgrade.
  bool (*lock_on_enabled)(const player* p);
  // The human operating a turret object, or none.
  object_handle (*turret_operator)(const object* turret);
  // The alternate fire's press or release to the weapon in use (no weapon has an alternate fire:
  // the default drops it).
  void (*alt_fire)(human* h, bool pressed);
};
player_aim_hooks& player_aim_hooks_get();
void player_aim_hooks_reset();

// The module's candidate: the last one found, its distance and this frame's two factors.
struct player_aim_assist_state {
  object_handle target = OBJECT_HANDLE_NONE;
  float distance = 0.0f;
  float range_factor = 0.0f;
  float strength = 0.0f;
};
const player_aim_assist_state& player_aim_assist_get();
// Back to the start (no candidate).
void player_aim_reset();

// The main camera's forward, normalised ((1, 0, 0) when degenerate or without a camera).
vector3 player_camera_forward();
// The human's aim point: its chest, or 1.2666667 m above its feet.
vector3 human_aim_point(const human* h);
// Whether the object may be a candidate or lock target of the shooter.
bool aim_assist_is_valid_target(const object* obj, const object* shooter);
// The hostile living human the object stands for (itself, a vehicle's driver or seated, a
// turret's operator), or null.
human* object_get_hostile_occupant(const object* shooter, const object* obj);
void player_update_remembered_enemy(player* p, const object* aim_object, object_handle candidate);
// Once a frame for the local player (nothing when there is none or it is dead).
void player_update_aim_target();
// Called by the camera each frame.
void player_apply_aim_assist();

// The fire button: the trigger of the weapon in hand (with `secondary`, of the operated turret's
// second weapon); true when the press or release was passed on.
bool player_fire_input(bool pressed, bool secondary);
bool player_alt_fire_input(bool pressed);

// The global fire lock-out.
void player_fire_lockout_start(int32_t ms);
bool player_fire_locked_out();
