#pragma once
// What vehicle damage, destruction and the occupant queries ask of the vehicle pieces the game
// wires in and of the subsystems above vehicles: the parts near a hit and their detaching, dents,
// the activities, the AI's reactions, the mission script events, the head-up display, the
// multiplayer spectator camera and the statistics. Each slot has a default, whose note names the
// later subsystem it waits on or says why it is the answer; the ones that only report something
// are counted in `vehicle_damage_notes` so the demo run and the tests can see them.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
class vehicle;
struct weapon_info;

struct vehicle_damage_hooks {
  // ---- the part code ----
  // A part near the hit takes the damage (part damage and detachment).
  void (*part_apply_damage)(vehicle* v, int part, object* attacker, int32_t amount, int kind, const vector3& position,
                            const vector3& normal, const weapon_info* weapon, const vector3* impulse);
  // At destruction every attached part leaves: glass shatters, the rest is detached.
  void (*part_leave)(vehicle* v, int part, bool impact_sound, bool make_fire, bool disintegrate);
  // The dent of a hit of the kind at the position, with the parts within its radius.
  void (*add_dent)(int kind, vehicle* v, const int* parts, int part_count, const vector3& position, float radius,
                   int32_t amount);
  // ---- the AI ----
  // A seated non-player is told to bail out (its vehicle burns).
  void (*ai_bail_out)(object* human);
  // A seated non-player hears its vehicle was destroyed (the flag, a replan and a 2000 ms timer).
  void (*ai_vehicle_destroyed)(object* human);
  // The AI flag that exempts a character from the player's entry test, and its clearing.
  bool (*ai_entry_exempt)(object* human);
  void (*ai_entry_exempt_clear)(object* human);
  // The kind of the orders the character's squad follows (0 none).
  int (*npc_squad_orders_kind)(object* human);
  // The statistics of a damaging hit (the attacker and the hit points before it) and of a wreck.
  void (*stats_note_damage)(vehicle* v, object* attacker, int32_t hit_points_before);
  void (*stats_note_destroyed)(vehicle* v);
  // A flyer's non-player pilot was hurt: its AI's "attacked" timer runs 5000 ms.
  void (*ai_pilot_attacked)(object* human);
};
vehicle_damage_hooks& vehicle_damage_hooks_get();
void vehicle_damage_hooks_reset();

// What the defaults saw.
struct vehicle_damage_notes {
  int activity_damage = 0;
  int activity_kills = 0;
  int bail_outs = 0;
  int destroyed_notices = 0;
  int script_events = 0;
  int last_script_event = -1;
  int hud_hits = 0;
  int destroyed_counted = 0;
  int pilot_attacks = 0;
};
vehicle_damage_notes& vehicle_damage_notes_get();
void vehicle_damage_notes_clear();

// Where the camera is, for the wreck removal and the wreck cap; the defaults ask the render world.
struct vehicle_wreck_view {
  float (*camera_distance)(const vector3& point);
  bool (*box_visible)(const vector3& min, const vector3& max);
};
vehicle_wreck_view& vehicle_wreck_view_get();
void vehicle_wreck_view_reset();

// Makes this file's recording stand-ins the defaults of the activities and interface slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void vehicle_damage_hooks_stand_ins(bool reset);
