#pragma once
// What the goals read of a vehicle's seats and of the state the vehicle behaviours keep for it, and
// the flyer search over the vehicle-use rule book (ai/civilian/vehicle_use.h). Seats, riders,
// classes and velocities come through the characters' vehicle services; the flags the AI tests,
// the driver-leaving and boarding timers, the off-navmesh and pull-over flags, a flyer's ready
// flag and its claimer are kept per vehicle in a small table of the AI (ai_vehicle_status).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;

// The vehicle flag word as the AI tests it.
constexpr uint32_t AI_VEH_DISABLED = 1u << 10;
constexpr uint32_t AI_VEH_REMOVING = 1u << 11;
constexpr uint32_t AI_VEH_PASSENGER_CARRIER = 1u << 14;
constexpr uint32_t AI_VEH_PRIORITY_TARGET = 1u << 15;
constexpr uint32_t AI_VEH_NOT_FOR_NPCS = 1u << 17;
constexpr uint32_t AI_VEH_TURRETS_NOT_FOR_NPCS = 1u << 22;
constexpr uint32_t AI_VEH_BIT_23 = 1u << 23;
constexpr uint32_t AI_VEH_HEAVY_ARMOUR = 1u << 30;

constexpr int AI_VEHICLE_SEATS = 8;
constexpr int AI_VEHICLE_STATUS_MAX = 64;
constexpr int AI_VEHICLE_TURRET_SLOTS = 2;  // the vehicle's attachment points
// Seat kinds: 1 driver, 2 passenger, 3 gunner.
constexpr int AI_SEAT_KIND_DRIVER = 1;
constexpr int AI_SEAT_KIND_PASSENGER = 2;
constexpr int AI_SEAT_KIND_GUNNER = 3;
constexpr int AI_SEAT_TYPE_NOT_REAL = 7;
constexpr int AI_ACTION_STATE_LEAVING = 10;

// What the vehicle behaviours keep for one vehicle.
struct ai_vehicle_status {
  object_handle vehicle = OBJECT_HANDLE_NONE;
  uint32_t flags = 0;
  bool off_navmesh = false;
  bool pull_over = false;
  bool flyer_ready = false;
  bool seat_limit = false;  // the seat-limit flag: seats in use are checked against the limit
  int32_t seats_in_use = 0;
  int32_t seat_limit_count = 0;
  bool can_be_entered = true;
  timestamp driver_timer;    // set while the driver gets out: the driver field is not used
  timestamp boarding_timer;  // passengers are waited for until it elapses
  float speed_input = 0.0f;
  object_handle claimer = OBJECT_HANDLE_NONE;  // the human claiming a flyer
  // The squad that adopted the vehicle, the vehicle spawn node it was made at, and when each
  // attached turret was last left.
  object_handle adopted_squad = OBJECT_HANDLE_NONE;
  object_handle spawn_node = OBJECT_HANDLE_NONE;
  timestamp turret_release[AI_VEHICLE_TURRET_SLOTS];
  vector3 turret_lead[AI_VEHICLE_TURRET_SLOTS];  // a gunner's lead on a moving target
  // Ambient traffic (the scenes of car life pick such cars) and the occupants-must-leave timer: while
  // it runs nobody is to be picked up.
  bool ambient_traffic = false;
  timestamp occupants_leave_timer;
};

// The AI's status of a vehicle it has touched; a vehicle without an entry has no flags, no timers
// and nothing claimed. Null when the table is full.
ai_vehicle_status* ai_vehicle_status_take(object_handle vehicle);
// The vehicle's entry, or null when it has none.
const ai_vehicle_status* ai_vehicle_status_find(object_handle vehicle);
void ai_vehicle_status_clear();
// Frees the entries whose vehicle no longer exists (nothing frees them when a vehicle goes); the
// number freed.
int ai_vehicle_status_release_gone();

// ---- the vehicle ----
// The vehicle of an object (type 3), else null.
object* ai_vehicle_of(object* o);
object* ai_vehicle_from_handle(object_handle handle);
// Flag word of the AI's view; a dead vehicle carries AI_VEH_DISABLED.
uint32_t ai_vehicle_flags(object* vehicle);
bool ai_vehicle_is_flyer(const object* vehicle);
bool ai_vehicle_is_walker(const object* vehicle);
// Class 3 "Tank" or 4 "Artillery Tank".
bool ai_vehicle_is_tank(object* vehicle);
bool ai_vehicle_driver_timer_set(object* vehicle);
// The driver (seat key 0) when the driver-leaving timer is unset, else null.
human* ai_vehicle_driver(object* vehicle);
// The chassis velocity along the vehicle's forward axis.
float ai_vehicle_forward_speed(object* vehicle);
bool vehicle_is_nearly_stopped(object* vehicle);
int ai_vehicle_seat_count(object* vehicle);
human* ai_vehicle_occupant(object* vehicle, int seat);
int ai_vehicle_seat_kind(object* vehicle, int seat);

// ---- seats ----
// An occupant is leaving (false at once), or an occupant carries human flag word 3, bit 2.
bool vehicle_occupants_waiting(object* vehicle);
// An occupant NPC in seat key 1 or higher that wants out (NPC flag word 1, bit 26) or an occupant
// leaving the vehicle.
bool vehicle_passengers_want_out(object* vehicle);
// The driver (not getting out) is a member of the ambient population: one of the traffic's drivers.
bool vehicle_has_flagged_npc_driver(object* vehicle);

// ---- flyers ----
// The pilot seat (seat key 0) is taken, entered or reserved by a living human, or a human claims
// the flyer.
bool flyer_is_claimed(object* flyer);
// The nearest flyer the NPC may fly by the vehicle-use rule book (role 0, the pilot seat free for
// it, not claimed): a strictly nearer one replaces, so of two at equal distance the first in the
// flyer list stays.
object* ai_nearest_usable_flyer(const npc* n);
