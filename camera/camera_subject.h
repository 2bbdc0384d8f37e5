#pragma once
// What the player's cameras ask of the characters, weapons, effects and player controls above
// them: the followed character's stance, zoom, cover, eye point and held weapon, the look input of
// this frame and the view effect. The game installs them; each default answers as if that
// subsystem had nothing to say. The followed vehicle's motion and camera rows (the record below)
// come through camera_vehicle_services.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;

constexpr int CAMERA_VEHICLE_ENTRIES = 4;
// A seat camera offset whose x is this marker is not set.
constexpr float CAMERA_SEAT_OFFSET_NOT_SET = 908070592.0f;

// The aim target's kind, for the focus pull.
enum camera_aim_target_kind : int32_t { CAMERA_AIM_NONE = 0, CAMERA_AIM_SCENERY = 1, CAMERA_AIM_CHARACTER = 2 };

// The character the on-foot camera follows, as the characters and weapons see it this frame.
struct camera_player_state {
  bool player_character = false;  // a player's human (subtype 3)
  bool active = false;            // the object-active flag
  vector3 eye_point;
  vector3 aim_direction{0.0f, 0.0f, 1.0f};
  int32_t zoom_mode = 0;  // 0 none, 1 sprint, 2 fine aim, 3 scope
  bool crouched = false;
  bool move_flag_40 = false;  // move flag 0x40: the lowered stance
  bool in_cover = false;      // state 12
  bool low_cover = false;
  int32_t cover_move = 16;
  float cover_progress = 0.0f;  // the cover move's animation progress, 0..1
  bool landing = false;         // movement state 10
  bool has_camera_bone = false;
  vector3 camera_bone;  // model space
  bool on_ladder = false;
  float ladder_heading = 0.0f;
  // A vehicle seat with a seat camera (seat kind 2).
  bool seat_camera = false;
  vector3 vehicle_position;
  vector3 seat_camera_offset;
  vector3 seat_camera_a, seat_camera_b;
  float seat_camera_height = 0.0f;
  float seat_camera_distance = 0.0f;
  // The held weapon.
  bool holds_weapon = false;
  float weapon_zoom_reciprocal = 1.0f;  // 1 / "Zoom_Magnification"
  float weapon_range = 0.0f;
  bool weapon_penetrating = false;
  bool refire_running = false;
  vector3 aim_point;
  int32_t aim_target_kind = CAMERA_AIM_NONE;
  object_handle aim_target = OBJECT_HANDLE_NONE;
  bool operates_turret = false;
  float turret_rotation_speed = 0.0f;  // "HRotSpeed"
  int32_t look_slowdown_ms = 0;        // left of the look-slowdown timer
  bool look_locked = false;            // an activity, the interface, a backpack or the match holds looking
  bool free_camera = false;            // the worn backpack asks for a free camera
};

// This frame's look input.
struct camera_look_input {
  float rotate_raw = 0.0f, elevate_raw = 0.0f;
  float rotate = 0.0f, elevate = 0.0f;  // filtered
  float mouse_dx = 0.0f, mouse_dy = 0.0f;
  bool pitch_uses_mouse = false;
  bool invert_mouse = false;
  float mouse_sensitivity = 1.0f;
  bool look_behind = false;
  bool next_vehicle_camera = false;
};

// A vehicle camera entry of the vehicle table.
struct camera_vehicle_entry {
  vector3 pivot_offset;
  float distance = 6.0f;
  float height = 1.5f;
  float steer_look_factor = 0.0f;
  float steer_look_rate = 0.0f;
  bool not_for_driver = false;
};

// The vehicle the follow camera follows.
struct camera_vehicle_state {
  bool car = false;
  int32_t subtype = 0;       // 6: walker or turret-type vehicle
  int32_t special_type = 0;  // 3 and 4: tanks
  vector3 velocity;
  vector3 centre_of_mass;
  float steering = 0.0f;
  bool wheels_on_ground = true;
  int32_t entry_count = 0;
  camera_vehicle_entry entries[CAMERA_VEHICLE_ENTRIES];
  bool local_player_drives = false;
  bool attachment_forbids = false;
  // Speed effects, in miles per hour.
  float fov_factor = 1.0f, fov_start_mph = 0.0f;
  float blur_factor = 0.0f, blur_start_mph = 0.0f;
  float shake_start_mph = 0.0f, top_speed_mph = 0.0f;
};

struct camera_subject_hooks {
  // The followed character's state (the characters' and weapons'); by default the local player counts as a standing
  // player character with its eye 1.6 m up and its camera bone 0.25 m above its feet.
  bool (*player_state)(const object* target, camera_player_state* out);
  // The characters' aim assist (changes nothing by default).
  void (*aim_assist)();
  // The camera inside the player's body (the characters' body test) and the player's held-item
  // fade; by default the camera is never inside the body and the fade goes nowhere.
  bool (*body_contains)(const object* player, const vector3& point, float radius);
  void (*held_item_fade)(float fade);
  // This frame's look input (the game installs the controls' one; none by default).
  void (*look_input)(camera_look_input* out);
  // The effects subsystem installs the view effect; the defaults find none and create none.
  int32_t (*effect_find)(const char* name);
  object_handle (*view_effect_create)(int32_t row, const vector3& position);
  void (*view_effect_stop)(object_handle effect);
};
camera_subject_hooks& camera_subject_hooks_get();
void camera_subject_hooks_reset();
