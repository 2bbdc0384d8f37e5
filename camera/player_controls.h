#pragma once
// The local player's control dispatch: the control-context switch at the start of the gameplay
// frame runs the player controls (or the onlooker context), which rebuild the player's five
// permission masks from its human state and the interface's control mode, run the action groups
// the masks allow (camera/player_actions.h), release the triggers that were not fired, and hand
// the sticks to the state's movement and camera inputs (camera/player_movement.h).

#include <cstdint>

#include "base/timestamp.h"

class player;
struct player_control_masks;

// ---- control contexts ----
constexpr int CONTROL_CONTEXT_NONE = 0;
constexpr int CONTROL_CONTEXT_PLAYER = 1;
constexpr int CONTROL_CONTEXT_ONLOOKER = 2;
constexpr int CONTROL_CONTEXT_COUNT = 3;

// A context's row of the controls' constant context table. Not a hook table: the rows are fixed
// code of the controls, nothing installs into them.
struct control_context_row {
  void (*enter)();
  void (*exit)();
  void (*update)();
};
// Other code requests a context by writing it (0: no request).
extern int32_t control_context_requested;
extern int32_t control_context_current;
// Set by the interface and by activities: while set the action handling is skipped and the
// character stops.
extern uint8_t player_controls_suspended;
// The mission scripts' input lock: while set the player cannot move, fire, melee, detonate or
// switch weapons (the action handling is skipped and the character stops), and the map and
// handbook keys are refused by whoever reads them; the look and the pause menu stay open. Kept
// apart from the suspension, which the interface sets and clears for its own screens.
extern bool player_input_locked;

// The row of a context (row 0 for any number out of range).
const control_context_row& control_context_row_get(int context);
// Once a frame: the requested context takes over (exit, enter), then the current one updates.
void control_context_switch();
// The gameplay pass that runs the switch.
void control_context_pass(float frame_time);

// ---- mask bits ----
constexpr uint32_t GROUP_GENERAL = 1, GROUP_FOOT = 2, GROUP_VEHICLE = 4;
constexpr uint32_t GENERAL_INVENTORY = 1, GENERAL_CONTEXT = 2, GENERAL_MULTIPLAYER = 0x10, GENERAL_BACKPACK = 0x40,
                   GENERAL_DETONATE = 0x80, GENERAL_SATELLITE = 0x100;
constexpr uint32_t FOOT_FIRE = 1, FOOT_WEAPON_MELEE = 2, FOOT_ZOOM = 4, FOOT_BARE_HANDS = 8, FOOT_PRIMARY_MELEE = 0x10,
                   FOOT_JUMP = 0x20, FOOT_CROUCH = 0x40, FOOT_SPRINT = 0x80;
constexpr uint32_t VEHICLE_STEER = 1, VEHICLE_ACCELERATE = 2, VEHICLE_BRAKE = 4, VEHICLE_HANDBRAKE = 8,
                   VEHICLE_WEAPONS = 0x80, VEHICLE_THROWN = 0x100, VEHICLE_WALKER_MELEE = 0x200;
constexpr uint32_t EXTRA_USE_ITEM = 1 | 4;
constexpr uint32_t CONTROL_REQUEST_HANDBRAKE = 2;

// The player's control flags (its `player_flags`) the dispatch reads and writes.
constexpr uint32_t PLAYER_CONTROL_BLOCK_A = 0x08;  // with 0x80: no action, no movement, no look
constexpr uint32_t PLAYER_CONTROL_BLOCK_B = 0x80;
constexpr uint32_t PLAYER_CONTROL_SPRINT = 0x40;
constexpr uint32_t PLAYER_CONTROL_THRUST = 0x200;
constexpr uint32_t PLAYER_CONTROL_CROUCH_TOGGLE = 0x1000;
constexpr uint32_t PLAYER_CONTROL_DETONATED = 0x2000000;  // the player set off its remote charges
constexpr uint32_t PLAYER_CONTROL_COVER_REQUEST = 0x20000;
constexpr uint32_t PLAYER_CONTROL_NO_ZOOM = 0x80000;
constexpr uint32_t PLAYER_CONTROL_BRAKE_HELD = 0x1000000;
constexpr uint32_t PLAYER_CONTROL_VEHICLE_REQUEST = 0x80000000u;
// The human flag (word 0) that locks the controls.
constexpr uint32_t HUMAN_F0_CONTROLS_LOCKED = 0x10;

// Human states (the character's action state) the tables know.
constexpr int PLAYER_HUMAN_STATES = 17;
constexpr int UI_CONTROL_MODES = 10;

// The local player's dispatch record: the flags of this frame's update and the timers and bytes
// the actions keep between frames.
struct player_dispatch_state {
  bool move = false, look = false, fired0 = false, fired1 = false;
  bool ended = false;  // an action ended the update (no trigger release, no movement or look)
  uint8_t context_handled = 0;
  timestamp context_hold_timer;
  timestamp fire_delay_timer;  // while it runs nothing fires
  timestamp shot_timer;        // stamped 1000 ms ahead by each shot
  timestamp action_timer;
  timestamp jump_window_timer;
  timestamp sprint_start;
  bool buffered_shot = false;
  bool buffered_secondary = false;
  bool secondary_held = false;  // the operated turret's second trigger is pulled
  bool zoom_lock = false;       // cover's zoom lock
  bool satellite_hold = false;
};
player_dispatch_state& player_dispatch_get();
// Everything back to the start (a new game, a test).
void player_dispatch_reset();

// Whether the player is switching weapons: an equip flag is set or the wanted entry is not the
// equipped one.
bool player_switching_weapons(const player* p);
// The movement and look blocks of the match and the controls lock.
bool player_move_blocked(const player* p);
bool player_look_blocked(const player* p);

// Fills the masks of the control mode and the player's human state (every mask cleared first).
void player_controls_fill_masks(player* p, int ui_control_mode);
// The update of context 1.
void player_controls_update();
// The end of the frame: the frame's controller records (the local player's permission masks and
// control requests, the dispatch's flags of this frame) are cleared, so a frame whose controls do
// not run (a modal screen, the controls suspended, another context) grants nothing from the last.
void player_controls_frame_end();
