#pragma once
// What the squads ask of the layers above the world: their members (characters and their AI
// records), their vehicles, the map's icons, the activities and the AI's road search. Each default
// answers as the subsystem would with nothing built: no member lives, nothing is shown, icons and
// notices are only recorded.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

// What a squad reads of one member.
struct squad_member_view {
  bool npc = false;
  bool alive = false;
  bool being_destroyed = false;
  int32_t team = -1;
  vector3 position;
  vector3 velocity;
  object_handle vehicle = OBJECT_HANDLE_NONE;  // the vehicle it rides, none on foot
  bool drives = false;                         // it holds the vehicle's driver seat
  bool orders_finished = false;
  bool follows_leader_walking = false;  // follows the leader on foot (movement state 2)
  float distance_to_move_target = 0.0f;
};

// What a squad reads of a vehicle.
struct squad_vehicle_view {
  bool dead = false;
  bool being_destroyed = false;
  bool kept = false;    // the kept flag (flag word bit 9)
  bool active = false;  // active in the simulation
  bool flyer = false;
  int32_t vehicle_class = 0;  // 3 and 4: heavy
  vector3 position;
  vector3 velocity;
  object_handle occupants[8] = {};  // none for an empty seat
  int32_t hit_points[5] = {};       // the hit-point record
};

struct squad_object_hooks {
  // ---- members ----
  bool (*member)(object_handle character, squad_member_view* out);
  // Sets the npc's team; -1: the team of its own character.
  void (*set_team)(object_handle npc, int32_t team);
  // The AI record's squad handle (none to leave) and the squad-member flag.
  void (*set_ai_squad)(object_handle npc, object_handle squad);
  // The npc's AI orders are cleared (ai_reset_orders); a replan is asked.
  void (*reset_orders)(object_handle npc);
  void (*request_replan)(object_handle npc);
  // The npc flag of leaders.
  void (*mark_leader)(object_handle npc);
  // Releases the npc with the kind and object (kinds 2 and 4: leaves within 20000 ms).
  void (*release_npc)(object_handle npc, int kind, object_handle object);
  // The player's handling of a member lost from its first or second ally squad.
  void (*ally_member_lost)(object_handle player, int which, object_handle npc);
  // The local player's two ally-squad handles.
  bool (*player_ally_squads)(object_handle player, object_handle out[2]);
  // ---- vehicles ----
  bool (*vehicle)(object_handle vehicle, squad_vehicle_view* out);
  // The player can see the object (inside the view).
  bool (*player_sees)(object_handle object);
  // The vehicle's flag bits: priority target (bit 15), released (bit 7), not usable (bit 17).
  void (*vehicle_set_flag)(object_handle vehicle, uint32_t bits, bool on);
  // The vehicle's hit-point record: the first three words back, the last two -1.
  void (*vehicle_restore_hit_points)(object_handle vehicle, const int32_t record[5]);
  // Maximum hit points times the factor, the health ratio kept.
  void (*vehicle_scale_hit_points)(object_handle vehicle, float factor);
  // Seats the npc in the vehicle's seat key at once (0 the driver); false when it cannot sit there.
  bool (*seat_member)(object_handle npc, object_handle vehicle, int32_t seat);
  // ---- the population ----
  // A character of the entry at the transform (its handle, none when it cannot be made); the
  // default creates an "npc" object at once.
  object_handle (*spawn_character)(const char* character, const vector3& position, const matrix33& orientation);
  // ---- the AI's road search ----
  // The road route from `start` to `destination`: points and their count; false when none.
  bool (*road_route)(const vector3& start, const vector3& destination, vector3* points, int capacity, int* count);
};
squad_object_hooks& squad_object_hooks_get();
void squad_object_hooks_reset();

// What the defaults recorded (tests and the demo read them).
struct squad_hooks_record {
  int map_icons_added = 0;
  int map_icons_removed = 0;
  int tracked_destroyed = 0;
  object_handle last_icon_object = OBJECT_HANDLE_NONE;
};
squad_hooks_record& squad_hooks_record_get();

// Makes this file's recording stand-ins the defaults of the activities and interface slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void squad_object_hooks_stand_ins(bool reset);
