#pragma once
// The world's part of a human (an object of class "npc" or "player"): placement and velocity, the
// movement state, hit points, the inventory ring, the ladder climber state and the human's
// animation controller, as the ladder, inventory and mover code see it; and
// what that code asks of the human's animation controller and of the character
// (human_actor_hooks). The character class (characters/human.h) derives from this record through
// the physics layer's part (physics/human_proxy_state.h): one object per human holds every part.
//
#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "world/object_classes.h"
#include "world/object_handle.h"

struct inventory_entry;

constexpr int HUMANS_MAX = 116;  // the npc pool (100) and the player pool (16)
constexpr int ANIM_LAYER_LADDER = 1014;
constexpr int ANIM_LAYER_BLOCKING = 989;

// Movement states.
constexpr int HUMAN_MOVE_NONE = 0;
constexpr int HUMAN_MOVE_FALLING = 2;
constexpr int HUMAN_MOVE_LADDER = 5;
constexpr int HUMAN_MOVE_COVER = 12;

// The characters' animation controller (opaque here: the characters own it) and what the world
// keeps of the human's animation.
struct anim_controller;
struct human_anim {
  anim_controller* controller = nullptr;
  bool holds_heading = false;  // the controller turns the character itself
  bool blending = false;       // a blend to the target placement runs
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

// The position (the feet), orientation and handle are the object's.
class human_actor : public generic_world_object {
 public:
  vector3 velocity;
  bool code_set_velocity = false;
  bool is_player = false;
  bool is_local_player = false;
  bool on_ground = true;
  bool running = false;
  int movement_state = HUMAN_MOVE_NONE;
  float hit_points = 100.0f;  // dead at 0 or less
  float height = 1.8f;
  inventory_entry* inventory = nullptr;       // the ring's first entry
  inventory_entry* equipped_entry = nullptr;  // the entry whose weapon is in the hand
  bool weapon_held = false;
  int weapon_equips = 0;  // times the selected entry was equipped again
  int pushes = 0;         // pushes away from a climber received
  int collision_updates = 0;
  human_anim anim;
  human_ladder_state ladder;
};

// The humans in play: the character pools enter each object they hand out and take it out when it
// returns (at most HUMANS_MAX; false when full or already there). A caller that makes a human
// outside the pools (a test) enters it itself.
bool human_register(human_actor* h);
void human_unregister(human_actor* h);
void humans_clear();
int human_count();
human_actor* human_at(int index);
// The human in play named by the handle; null for none or another object.
human_actor* human_actor_from_handle(object_handle handle);
// The world part of an object that is a human, else null.
human_actor* human_actor_of(object* obj);

// The human's centre point and eye point.
vector3 human_centre(const human_actor* h);
vector3 human_eye(const human_actor* h);

// The characters' side. Until they install theirs, no action runs or is played, base states are
// not kept, and blends, pushes and equips do nothing.
struct human_actor_hooks {
  // ---- the animation controller ----
  void (*play_action)(human_actor* h, const char* name, int layer);
  void (*set_base_state)(human_actor* h, const char* name, float blend_seconds);
  // Whether an action runs on the layer (-1: any layer).
  bool (*action_running)(const human_actor* h, int layer);
  bool (*action_is)(const human_actor* h, const char* name);
  // Ends the running action (the blend out, or its end condition reached).
  void (*action_finish)(human_actor* h);
  // Frames the layer's action has played (-1: none).
  int (*action_frames)(const human_actor* h, int layer);
  bool (*base_state_is)(const human_actor* h, const char* name);
  // Blends the human to the placement over the time.
  void (*blend_to)(human_actor* h, const vector3& position, const matrix33& orientation, float seconds);
  // ---- the character ----
  // Gives the human a push away from `from`.
  void (*push_away)(human_actor* h, const vector3& from);
  // Equips the selected inventory entry again.
  void (*equip_selected)(human_actor* h);
};
human_actor_hooks& human_actor_hooks_get();
void human_actor_hooks_reset();
