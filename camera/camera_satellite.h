#pragma once
// The satellite view (camera mode 12): a remote view 60 m over the ground looking down at 80
// degrees, flown by the stick or the mouse, following a target object, seeking it, and firing an
// orbital weapon at the point under the view. While it runs the player is hidden and carried under
// the camera so the world streams around the view, and the clock stands at 10:00.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "world/object_handle.h"

constexpr float SATELLITE_DEFAULT_RANGE = 141.42136f;
constexpr float SATELLITE_PITCH = 1.3962634f;  // 80 degrees down
constexpr float SATELLITE_MAX_SPEED = 40.2336f;
constexpr float SATELLITE_MAX_HEADING_RATE = 0.7853982f;
constexpr float SATELLITE_HEIGHT_RATE = 75.0f;
constexpr float SATELLITE_TERRAIN_CLEARANCE = 10.0f;
constexpr int SATELLITE_FIRST_SHOT_DELAY_MS = 10000;
// The temporary HUD message keeps 31 characters.
constexpr int SATELLITE_TEMP_MESSAGE_SIZE = 32;

struct satellite_camera_state {
  bool active = false;
  bool exit_requested = false;
  bool disconnect = false;
  bool seeking = false;
  bool seek_by_player = false;
  bool seek_sound_on = false;
  bool hold = false;
  object_handle satellite_target = OBJECT_HANDLE_NONE;
  float range = SATELLITE_DEFAULT_RANGE;
  float height = 0.0f;
  float heading_rate = 0.0f;
  vector3 velocity;
  float input[2] = {};
  object_handle last_target_handle = OBJECT_HANDLE_NONE;
  vector3 last_target_position;
  vector3 saved_position;
  matrix33 saved_orientation;
  int saved_hour = 0, saved_minute = 0;
  int32_t weapon_index = -1;
  timestamp refire_timer;
  vector3 weapon_source;
  vector3 impact_point;
  int32_t move_sound = -1;
  int32_t enemy_sound = -1;
  bool enemy_in_sight_before = false;
  // The HUD's temporary message (a string id) until its end time.
  char temp_message[SATELLITE_TEMP_MESSAGE_SIZE] = {};
  timestamp temp_message_end;
};
satellite_camera_state& satellite_camera_get();

struct satellite_hud_info {
  float marker_x = 0.5f, marker_y = 0.5f;
  bool enemy_in_sight = false;
  bool reloading = false;
  bool can_fire = false;
  bool ready = false;
  bool seeking = false;
  bool disconnect = false;
  const char* message = nullptr;  // the temporary message while it lasts
};

// What the view asks of the weapons and the world above the camera; the game installs them. The
// mission scripts, the AI, the HUD, the activities and the audio answer through the camera's
// services tables.
struct satellite_services {
  // The index of a weapon record by name, -1 when none.
  int32_t (*weapon_index)(const char* name);
  // Launches a projectile of the weapon record with no owner (the default launches nothing).
  bool (*fire_projectile)(int32_t weapon_index, const vector3& position, const matrix33& orientation,
                          const vector3& direction);
  // The world saves and reloads with the player at the transform.
  // The game installs the world's checkpoint reload; by default the player is put there.
  void (*checkpoint_at)(const vector3& position, const matrix33& orientation);
  // Whether the object (hit by the view's ray) is an enemy: a human of team 1, or a vehicle with such
  // an occupant.
  bool (*object_is_enemy)(object_handle object);
};
satellite_services& satellite_services_get();
void satellite_services_reset();

// Once at start-up: the weapon record "satellite_rpg"; installs the mode's callbacks.
void satellite_camera_init();
// Script "satellite_camera_start": pushes mode 12, fixes the clock, hides and parks the player.
void satellite_camera_start();
void satellite_camera_enter();
void satellite_camera_reset();
void satellite_camera_update(float frame_time, bool first_call);
// The camera input of the player's satellite state: the stick or look values into `input`.
void satellite_camera_read_input();
// The player's satellite actions.
void satellite_camera_fire();
void satellite_camera_set_hold();
void satellite_camera_toggle_return();
// Script setters.
void satellite_camera_stop();
void satellite_camera_show_disconnect_screen();
void satellite_camera_set_target(object_handle target);
// The range is the default unless the value lies above 0 and below it.
void satellite_camera_set_range(float range);
// The text (31 characters kept) is the HUD's temporary message for the next `ms` milliseconds.
void satellite_camera_set_temp_message(const char* text, int32_t ms);
void satellite_set_weapon_source(object_handle source);
// HUD queries.
void satellite_camera_get_hud_info(satellite_hud_info* out);
bool satellite_camera_get_impact_marker(bool* visible, float* screen_x, float* screen_y);
// The console commands of the script actions (once).
bool satellite_console_commands_register();

// Tweak values the view reads.
struct satellite_tweaks {
  float fov_deg = 40.0f;
  float input_vel_mag = 35.0f;
  float input_zoom_vel_mag = 10.0f;
  float max_acc_mag = 7.0f;
  float max_acc_mag_seek = 7.0f;
  float max_heading_acc = 0.5f;
  float height = 60.0f;
  float zoom_height = 30.0f;
  int32_t refire_delay = 1000;
  float weapon_angle = 70.0f;
  float weapon_launch_dist = 50.0f;
};
satellite_tweaks& satellite_tweaks_get();

// Registers the satellite camera's tweaks (camera's registry).
void camera_satellite_tweaks_register();
