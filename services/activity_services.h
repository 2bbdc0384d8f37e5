#pragma once
// Every question the rest of the game asks of the activities: one table, filled by that
// subsystem and installed by the game in one place. Each slot has a default that stands in until
// the subsystem lands. The parameters are base types, handles and records declared here only, so
// any folder above the base library may include this header.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

struct activity_record;
struct explosion_info;
class general_mover;
class human;
struct interaction_candidate;
class npc;
class object;
class object_mover;
class player;
class vehicle;
class zvk_mover;

struct activity_services {
  // ---- asked by the AI ----
  // Asks every activity whether it claims the position for the owner; when one does, *answer (its
  // verdict) decides for the caller.
  bool (*activity_any_claims)(const npc* owner, const vector3& position, bool* answer, float margin);
  // MINIMAL: the activities subsystem: the raids; none runs (no building piece, no demolition area,
  // no listed squad, member, target or defender).
  object* (*raid_building_piece)();
  bool (*raid_demolition_area_contains)(const vector3& position);
  bool (*raid_lists_squad)(const npc* n);
  bool (*raid_member_npc)(const npc* n);
  bool (*raid_target_query)(object* obj);
  bool (*defensive_raid_defender)(const npc* n);
  // MINIMAL: the activities subsystem: the house arrest; none runs, so it lists no npc.
  bool (*house_arrest_lists_npc)(const npc* n);
  // MINIMAL: the activities subsystem: the courier chase; none runs (no courier vehicle, speed 0,
  // no target).
  bool (*courier_chase_active)();
  bool (*courier_chase_is_courier_vehicle)(const human* h);
  float (*courier_chase_speed)();
  object* (*courier_chase_target)();
  // MINIMAL: the activities subsystem: the vehicle rail; none runs (state -1, no squad, vehicle,
  // rider or start position).
  bool (*vrail_running)();
  int (*vrail_state)();
  bool (*vrail_squad_handle)(object_handle* out);
  bool (*vrail_vehicle_handle)(object_handle* out);
  bool (*vrail_is_ride_squad_member)(const human* h);
  bool (*vrail_start_position)(vector3* out);
  // The activity framework's alert test for a character: the current activity claims it.
  bool (*activity_npc_alerted)(const npc* n);
  // MINIMAL: the activities subsystem: the raids; no running raid lists a building among its
  // targets.
  bool (*raid_targets_building)(object* building);
  // An activity of kind 8 or 9 (a raid) is current: the spawners stop.
  bool (*raid_activity_current)();
  // MINIMAL: the activities subsystem: the demolition; none runs (no target, radius 0, no centre,
  // no exit point). The target building of the running demolition activity, or null.
  object* (*demolition_activity_target)();
  // The radius of its area (0 when none runs), and the object at the area's centre (or null).
  float (*demolition_area_radius)();
  object* (*demolition_area_centre)();
  // A point in the cell of the activity's escape point nearest the position (horizontally); false
  // when no demolition runs or its escape point has no cell.
  bool (*demolition_area_exit_point)(vector3* out, const vector3& position);
  // The raid of a behaviour_activity value is the current activity.
  bool (*activity_is_current)(int activity);
  // MINIMAL: the activities subsystem: the raids; nobody defends one and it has no object (a test
  // installs its own).
  bool (*raid_npc_is_defender)(const npc* n);
  bool (*raid_get_object_position)(vector3* out);
  // No modal activity is current and neither the offensive raid nor the house arrest is in its
  // states 1 to 3.
  bool (*activity_none_active)();
  // A current activity holds the alert still; a running activity's record ratchets it; a raid
  // (types 8, 9) or the house arrest (type 10) runs.
  bool (*activities_hold_alert)();
  bool (*activity_ratchet_alert)();
  bool (*activity_type_running)(int type);
  // A mission started or ended (the campaign's mission commands): the modal activities are blocked
  // for it, and unblocked after.
  void (*mission_started)();
  void (*mission_ended)();
  // The nearest bodyguard of a protected NPC (assassination activities), null when none.
  // MINIMAL: the activities subsystem: the assassination activities; nobody has a bodyguard.
  object* (*nearest_bodyguard)(npc* n);
  // The follower squad of Korrid fighters that comes to a player sprinting long in a calm world;
  // the alert's pass calls it once a frame.
  void (*korrid_squad_update)();
  // ---- asked by the camera and controls ----
  // The activities' suspension and resumption for a reason (0..6): every activity is held while
  // a reason holds.
  void (*activities_suspend)(int reason);
  void (*activities_resume)(int reason);
  // ---- asked by the characters ----
  // A human's damage (by its attacker or else the source, with its hit points before) and death,
  // told to the activities.
  void (*character_activity_notify_damage)(human* h, object* by, float damage, int32_t previous_hit_points);
  void (*character_activity_notify_kill)(human* h, object* by);
  // The current activity claims the vehicle, or the building as its target.
  bool (*vehicle_is_activity_vehicle)(object* vehicle);
  // The vehicle counts for the activities' scoring (the player is involved with it).
  bool (*activity_relevant_object)(object* vehicle);
  bool (*vehicle_counts_for_activity)(const object* vehicle);
  bool (*is_activity_target)(object* building);
  // An activity keeps the player's hit timer from expiring.
  bool (*activity_vetoes_hit_timer)(const player* p);
  // MINIMAL: the activities subsystem: no running activity keeps the inventory aside (its snapshot
  // saved instead).
  bool (*inventory_aside)();
  // The local player's death outside multiplayer, told before its morale change (by default no
  // activity hears of it), and whether the current activity took it as its failure, which
  // excuses it from the morale change.
  void (*activity_player_died)();
  bool (*activity_excuses_death)();
  // MINIMAL: the activities subsystem: no activity of a kind (13, 14, 15, 16, 18) offers a
  // candidate; none starts.
  bool (*activity_candidate)(player* p, int32_t kind, interaction_candidate* out);
  bool (*activity_start)(player* p, int32_t kind, object_handle target, bool execute);
  // ---- asked by destruction ----
  // A game-state override is active (buildings take no damage and register no stress).
  bool (*override_active)();
  // An activity runs in state 4.
  bool (*activity_state4)();
  // A building's damage, told to the activities.
  void (*destruction_activity_damage)(zvk_mover* mover, float delta, float old_damage);
  void (*destruction_activity_notify_damage)(zvk_mover* building);
  void (*activity_mark_relevant)(object_handle a, object_handle b);
  void (*note_damager)(zvk_mover* building, object_handle cause, bool repair);
  // The destruction event, activity notice and destroyed-mover bookkeeping of a chunk object.
  void (*general_mover_destroyed)(general_mover* mover, object_handle attacker);
  // A game-state override that does not allow stress.
  bool (*stress_forbidden)();
  // The activity system is told of a hit of `kind` (3 bullet, 5 melee, 2 explosion).
  void (*activity_hit)(object_mover* mover, object_handle attacker, int kind);
  // Districts: liberated, and a loss of occupying-army control (with the HUD message or not).
  bool (*district_liberated)(uint32_t district);
  void (*district_control_lose)(uint32_t district, float amount, bool with_message);
  // ---- asked by the effects ----
  // Single player: the running activities hear the owner caused an explosion; a raid claims it.
  void (*activities_notify)(object* owner);
  bool (*raid_claims)(const explosion_info* info, const vector3& position);
  // ---- asked by the physics world ----
  void (*physics_activity_notify_damage)(object* vehicle, object* other, int amount, int hit_points);
  // ---- asked by the vehicles ----
  // MINIMAL: the activities subsystem: the car-bomb record on seating; nothing is recorded.
  void (*car_bomb_seated)(vehicle* v, human* h);
  // A vehicle's damage by an attacker (or none), with its hit points before it.
  void (*vehicle_activity_notify_damage)(vehicle* v, object* attacker, int32_t amount, int32_t hit_points_before);
  void (*vehicle_activity_notify_kill)(vehicle* v);
  // Whether the human is a non-player on a courier-chase run, and the chase's "hit" flag.
  bool (*courier_chase_runner)(object* human);
  void (*courier_chase_hit)(object* human);
  // The destruction value the statistics add for the vehicle.
  float (*destruction_value)(vehicle* v);
  // ---- asked by the weapons ----
  // Whether an activity runs (an arc welder's third arc).
  bool (*activity_running)();
  // Whether an air-bombing run is active.
  // MINIMAL: the activities subsystem: none runs.
  bool (*air_strike_run_active)();
  // The type of the running activity, -1 none.
  int (*activity_type)();
  // An item's damage, told to the activities.
  void (*weapons_activity_damage)(object* obj, object_handle attacker, float amount);
  // An activity that suppresses salvage, the player riding in the vehicle-rail activity.
  // MINIMAL: the activities subsystem: neither.
  bool (*activity_suppresses)();
  bool (*vehicle_rail_riding)();
  // ---- asked by the world and its level objects ----
  // The registry index of an activity name, -1 unknown.
  int32_t (*activity_find)(const char* name);
  // A record of a table by name (any case), null unknown.
  const activity_record* (*record_find)(int32_t table, const char* name);
  bool (*none_active)();
  // The world's activity override switch.
  bool (*override_on)();
  // A delivery node that is not a start node joins (on) or leaves the delivery activity.
  void (*delivery_register)(object_handle node, bool on);
  // The demolitions master activity's state (4: running).
  int32_t (*demolitions_master_state)();
  // The car-bomb activity runs; the current activity accepts the car bomb.
  bool (*car_bomb_running)();
  bool (*car_bomb_accepted)();
  // A mission runs or a modal activity is active.
  bool (*mission_or_modal_running)();
  // The convoy is the convoy activity's current one; it arrived; a member left it.
  bool (*convoy_is_current)(object_handle convoy);
  void (*convoy_arrived)(object_handle convoy);
  void (*convoy_member_left)(object_handle convoy, object_handle squad);
  void (*tracked_squad_destroyed)(object_handle squad);
};
activity_services& activity_services_get();
// The defaults the live table returns to: the waiting answers, and the stand-ins the lower folders
// keep for some of them (HOOK_STAND_IN, base/hook_table.h).
activity_services& activity_services_defaults();
void activity_services_reset();
