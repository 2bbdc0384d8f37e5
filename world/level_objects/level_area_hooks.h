#pragma once
// What convoys, restricted areas and ambush regions ask of the layers above the world: the humans
// and vehicles they look at and remove, the vehicles a squad rides in, the AI's knowledge and
// follow orders, the activities' convoy notices, the map's icons and the ambush voice line. Each
// default is the neutral answer of a subsystem that has not filled the slot yet (no human, no
// vehicle, nothing known, orders and notices only recorded).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

// A human carrying the ambient-pedestrian flag: where it stands and the vehicle it sits in.
struct level_area_human {
  object_handle handle = OBJECT_HANDLE_NONE;
  vector3 position;
  object_handle vehicle = OBJECT_HANDLE_NONE;  // a vehicle (object type 3) it sits in, or none
};

// What the ambush and the convoys read of a character.
struct level_area_character {
  bool character = false;  // object type 0
  bool npc = false;        // a non-player character
  bool alive = false;
  int32_t team = -1;
  object_handle squad = OBJECT_HANDLE_NONE;  // the squad it belongs to
};

// What a convoy's fitness test reads of a vehicle (the vehicle record's fields).
struct level_area_vehicle {
  bool dead = false;
  bool walker = false;
  bool flyer = false;
  bool driver_left_time_set = false;
  object_handle driver = OBJECT_HANDLE_NONE;  // the driver seat's human
  bool abandon_check = false;                 // veh_flags bit 48
  float hit_points = 0.0f;
  float abandon_hitpoints = 0.0f;
  bool npc_use_timer_passed = true;   // the first of the two NPC-use timers
  bool npc_use_timer2_passed = true;  // the second
  float up_y = 1.0f;                  // vertical component of the up axis
  float forward_speed = 0.0f;
  float speed = 0.0f;  // length of the velocity
  bool on_fire = false;
  bool no_damage = false;
  bool smoking = false;
  bool being_destroyed = false;
  vector3 position;
  vector3 box_min, box_max;  // world box
};

struct level_area_hooks {
  // ---- characters ----
  // The humans that carry the ambient-pedestrian flag (at most `capacity`); their count.
  int (*ambient_humans)(level_area_human* out, int capacity);
  // Starts a non-player character's removal with a fade.
  void (*npc_start_removal)(object_handle npc, int fade_ms);
  // What a character is; false when the handle names none.
  bool (*character_info)(object_handle human, level_area_character* out);
  // Marks a character as an ambusher.
  void (*mark_ambusher)(object_handle npc);
  // The attitude table's entry between two teams (0 hostile .. 4 allied).
  int (*team_attitude)(int team_a, int team_b);
  // ---- vehicles ----
  // The vehicle's fields the convoy reads; false when the handle names no vehicle.
  bool (*vehicle_info)(object_handle vehicle, level_area_vehicle* out);
  // The entry test with no human, no force, no overturned allowance and no request.
  bool (*vehicle_can_be_entered)(object_handle vehicle);
  // Starts a vehicle's removal with a fade.
  void (*vehicle_begin_removal)(object_handle vehicle, int fade_ms);
  // A vehicle of the type at the transform; its handle, or none. Its two NPC-use timers start now.
  object_handle (*vehicle_create)(const char* vehicle_type, const vector3& position, const matrix33& orientation);
  // ---- the AI ----
  // Whether `target` is among the known enemies of the human.
  bool (*ai_knows_enemy)(object_handle human, object_handle target);
  void (*ai_add_known_target)(object_handle human, object_handle target);
  // Follow orders of kind 7 for the squad towards the lead; the orders' id, -1 when refused. The
  // orders joined to a group (the first order's id names the group).
  int32_t (*follow_orders_create)(object_handle squad, object_handle lead, int32_t group);
  // The lead squad of an order group, none when the group is gone; whether it holds the squad.
  object_handle (*order_group_leader)(int32_t group);
  bool (*order_group_contains)(int32_t group, object_handle squad);
  void (*order_group_release)(int32_t group);
  // ---- the population ----
  // Room left for `owner` in a spawn reservation group (0 none); whether the owner may take room
  // there; the owner lets go of the group and its types.
  int (*reservation_available)(int group, int owner);
  bool (*reservation_make)(int group, int owner);
  void (*reservation_release)(int owner, int group);
};
level_area_hooks& level_area_hooks_get();
void level_area_hooks_reset();

// What the defaults recorded (tests and the demo read them).
struct level_area_record {
  int follow_orders = 0;
  object_handle last_follow_squad = OBJECT_HANDLE_NONE;
  object_handle last_follow_lead = OBJECT_HANDLE_NONE;
  int convoys_arrived = 0;
  int members_left = 0;
  int map_icons_removed = 0;
  int voice_lines = 0;
  int known_targets = 0;
};
level_area_record& level_area_record_get();

// Makes this file's recording stand-ins the defaults of the activities and audio slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void level_area_hooks_stand_ins(bool reset);
