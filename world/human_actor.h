#pragma once
// The human (a character of class "npc" or "player") as the ladder, inventory and mover code see
// it: placement and velocity, the movement state, hit points, the inventory ring, the ladder
// climber state and the animation controller's action layer and base state; and what that code
// asks of the human's animation controller and of the character (human_actor_hooks).
//
// MINIMAL: characters and their animation controller are not built. A human is a record that
// its owner (a test) fills and registers.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "world/object_handle.h"

struct inventory_entry;

constexpr int HUMANS_MAX = 32;
constexpr int HUMAN_ANIM_NAME_SIZE = 40;
constexpr int ANIM_LAYER_LADDER = 1014;
constexpr int ANIM_LAYER_BLOCKING = 989;

// Movement states.
constexpr int HUMAN_MOVE_NONE = 0;
constexpr int HUMAN_MOVE_FALLING = 2;
constexpr int HUMAN_MOVE_LADDER = 5;
constexpr int HUMAN_MOVE_COVER = 12;

struct human_anim {
  char action[HUMAN_ANIM_NAME_SIZE] = {};  // the running action, "" none
  int action_layer = -1;
  int action_frame = 0;  // frames the action has run (the owner advances it)
  char base_state[HUMAN_ANIM_NAME_SIZE] = "stand";
  bool holds_heading = false;  // the controller turns the character itself
  int actions_started = 0;
  bool blending = false;  // a blend to the target placement runs
  vector3 blend_position;
  matrix33 blend_orientation;
};

// The ladder climber's state.
struct human_ladder_state {
  object_handle ladder = OBJECT_HANDLE_NONE;
  bool on_ladder = false;
  bool leaving = false;      // an exit action started
  bool slide_start = false;  // set for the frame a slide starts
  int32_t stop_rung = -1;
  float slide_speed = 0.0f;   // m/s, downwards positive
  int32_t foley = -1;         // the foley loop's handle
  timestamp on_ladder_timer;  // 300 ms, renewed every frame on the ladder
  timestamp dismount_timer;   // 500 ms after a forced dismount
  timestamp reattach_timer;   // 150 ms after a remote player left a ladder
  uint8_t net_action = 0;     // replicated in a match
  uint8_t net_rung = 0;
  bool reequip = false;  // a weapon was holstered for the ladder
};

struct human {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 position;  // the feet
  matrix33 orientation;
  vector3 velocity;
  bool code_set_velocity = false;
  bool is_player = false;
  bool is_local_player = false;
  bool on_ground = true;
  bool running = false;
  int movement_state = HUMAN_MOVE_NONE;
  int32_t hitpoints = 100;
  float height = 1.8f;
  inventory_entry* inventory = nullptr;  // the ring's first entry
  inventory_entry* selected = nullptr;   // the equipped entry
  bool weapon_held = false;
  int weapon_equips = 0;  // times the selected entry was equipped again
  int pushes = 0;         // pushes away from a climber received
  int collision_updates = 0;
  human_anim anim;
  human_ladder_state ladder;
};

// The registered humans (at most HUMANS_MAX; false when full or already there).
bool human_register(human* h);
void human_unregister(human* h);
void humans_clear();
int human_count();
human* human_at(int index);
human* human_actor_from_handle(object_handle handle);

// The human's centre point and eye point.
vector3 human_centre(const human* h);
vector3 human_eye(const human* h);

// The characters' side. Until they install theirs, no action runs or is played, base states are
// not kept, and blends, pushes and equips do nothing.
struct human_actor_hooks {
  // ---- the animation controller ----
  void (*play_action)(human* h, const char* name, int layer);
  void (*set_base_state)(human* h, const char* name, float blend_seconds);
  // Whether an action runs on the layer (-1: any layer).
  bool (*action_running)(const human* h, int layer);
  bool (*action_is)(const human* h, const char* name);
  // Ends the running action (the blend out, or its end condition reached).
  void (*action_finish)(human* h);
  bool (*base_state_is)(const human* h, const char* name);
  // Blends the human to the placement over the time.
  void (*blend_to)(human* h, const vector3& position, const matrix33& orientation, float seconds);
  // ---- the character ----
  // Gives the human a push away from `from`.
  void (*push_away)(human* h, const vector3& from);
  // Equips the selected inventory entry again.
  void (*equip_selected)(human* h);
};
human_actor_hooks& human_actor_hooks_get();
void human_actor_hooks_reset();
