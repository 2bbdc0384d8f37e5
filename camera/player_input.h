#pragma once
// MINIMAL: the player control dispatch (the control context switch with its permission masks)
// replaces this glue. Once a frame, at the start of gameplay, the movement and look actions are read
// into one plain record and handed to whoever steers the local player.

// The walk key halves the movement stick.
constexpr int PLAYER_INPUT_WALK_KEY = 0x2C;  // Z

struct player_input_state {
  float move = 0.0f;        // forward positive, -1..1 (halved while walking)
  float strafe = 0.0f;      // right positive, -1..1 (halved while walking)
  float look_yaw = 0.0f;    // `cam_rotate`
  float look_pitch = 0.0f;  // `cam_elevate`
  bool sprint = false;
  bool jump = false;    // pressed this frame
  bool crouch = false;  // pressed this frame
  bool walk = false;
};

struct player_input_hooks {
  // The game hands the input to the local player (nothing by default).
  void (*deliver)(const player_input_state& input);
};
player_input_hooks& player_input_hooks_get();
void player_input_hooks_reset();

// This frame's input from the actions of user 0.
void player_input_read(player_input_state* out);
// The gameplay pass: reads the input, keeps it, and hands it over.
void player_input_pass(float frame_time);
// The input of the last pass.
const player_input_state& player_input_last();
