#pragma once
// The action groups of the player controls: general (inventory, context action, seats, backpack,
// charges, satellite), on foot (attacks, zoom, jump and thrust, cover, crouch, sprint, reload and
// fire) and vehicle (weapons, steering, throttle, brake, handbrake). Each action acts only when its
// bit is set in the player's permission masks (camera/player_controls.h).

#include <cstdint>

class object;
class player;

// The vehicle group's handbrake threshold and pedal minimum; the face-button maximum is kept for
// the tweak tables, though no action reads it.
struct control_vehicle_tweaks {
  float analog_min = 0.05f;
  float handbrake_min_speed_sq = 25.0f;
  float face_button_max = 0.3f;
};
control_vehicle_tweaks& control_vehicle_tweaks_get();

// The three groups in order (general, then on foot or vehicle).
void player_action_groups(player* p);
void player_general_group(player* p);
void player_foot_group(player* p);
void player_vehicle_group(player* p);

// True when the context action was handled.
bool context_action_pressed(player* p);
bool context_action_held(player* p);
// No reload runs, the magazine is not full, the weapon is no repair tool and no melee weapon, and
// there is reserve or unlimited ammunition.
bool weapon_needs_reload(object* weapon);
// Zoom is held (not toggled) when the first binding of `zoom` is pad button 4, 5, 6 or 7.
bool zoom_is_hold();

// Fire (0 primary, 1 secondary) through the fire button's handler; false when it refused the
// press. The release of a trigger not fired this frame is never refused.
bool player_fire(player* p, int which);
void player_fire_release(player* p, int which);

// The pedals of an automobile: what the accelerate and brake values, the stick throttle and the
// vehicle's motion make of throttle and brake.
struct vehicle_pedal_input {
  bool tank = false;
  float accelerate = 0.0f, brake = 0.0f;                   // the buttons' values
  bool accelerate_allowed = false, brake_allowed = false;  // vehicle_mask 2 and 4
  float stick_throttle = 0.0f;
  bool reversing = false, stopped = false;
  float own_brake = 0.0f;
  float forward_velocity = 0.0f;  // the forward row's dot with the velocity
  float speed_squared = 0.0f;
};
struct vehicle_pedal_output {
  bool release = false;  // release the throttle (nothing else)
  float throttle = 0.0f;
  bool brake_set = false;
  float brake = 0.0f;
};
vehicle_pedal_output vehicle_pedals(const vehicle_pedal_input& in);

// Registers the vehicle control tweaks (camera's registry).
void player_actions_tweaks_register();
