#pragma once
// Who drives a vehicle, who sits where, whether a human may board it now, throwing everyone out
// when it blows up, and the turrets mounted at its row's mounts. The queries read the vehicle's
// driver field, its seat-key table and the occupant slots of its interaction record; "the driver"
// means no driver while `driver_left_time` is set (the driver has begun to leave), unless a query
// says otherwise.

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class turret;
class vehicle;
struct vehicle_mount_info;
struct weapon_info;

constexpr float VEHICLE_ENTRY_BOX_GROWTH = 1.14f;
constexpr float VEHICLE_ENTRY_DISTANCE_SQ = 16.0f;
constexpr float VEHICLE_ENTRY_NODE_DISTANCE_SQ = 2.56f;
constexpr float VEHICLE_ARTILLERY_NEAR_SQ = 1.69f;
constexpr float VEHICLE_ARTILLERY_TURRET_COS = 0.70710677f;
constexpr int VEHICLE_TURRET_COMPONENTS_MAX = 6;
// Request flag of an entry that must happen at once.
constexpr uint32_t VEHICLE_ENTRY_IMMEDIATE = 0x1;

// An entry request as the boarding code hands it to the entry test (its flags only are read).
struct vehicle_entry_request {
  uint32_t flags = 0;
};

// ---- occupants ----
human* vehicle_get_driver(const vehicle* v);
// A human: itself; a vehicle: its driver (not while leaving); else null.
human* object_get_responsible_human(object* obj);
// Seat key 0: the driver (not while leaving); 1 and up: the first slot's human riding in that seat.
human* vehicle_get_occupant(const vehicle* v, int seat);
human* vehicle_get_driver_by_handle(object_handle handle);
// The first occupant from `first_seat` up to the seat count - 1.
human* vehicle_get_next_occupant(const vehicle* v, int first_seat);
// The first slot entering with that claimed seat, or whose human rides in that seat.
human* vehicle_find_occupant_by_seat_key(const vehicle* v, int seat);
human* vehicle_get_entering_driver(const vehicle* v);
int vehicle_get_human_seat_key(const vehicle* v, const human* h);
bool vehicle_has_player_occupant(const vehicle* v);
bool vehicle_contains_human(const vehicle* v, const human* h);
bool vehicle_contains_local_player(const vehicle* v);
// The human's vehicle is driven (not leaving) by a player other than the local player's seat of
// role 3, and the human holds one of its slots.
bool human_rides_with_player(const human* h);
// The team of the driver (not leaving), else of the occupant of seat key 1, else -1.
int vehicle_occupant_team(const vehicle* v);

// ---- attachments ----
// The first attachment whose mount names the seat, -1 none.
int vehicle_find_attachment(const vehicle* v, int seat);
turret* vehicle_get_turret(const vehicle* v, int seat);
bool vehicle_has_armed_turret(const vehicle* v);
// Every mounted turret may turn a full circle.
void vehicle_unlock_turret_limits(vehicle* v);

// ---- boarding and leaving ----
bool vehicle_can_be_entered(vehicle* v, human* h, bool force, bool allow_overturned,
                            const vehicle_entry_request* request);
// Everyone is thrown out, hurt by the killer; the local player's camera follows it again.
void vehicle_eject_occupants(vehicle* v, object* killer, const weapon_info* weapon);
// The vehicle goes: every dead non-player character attached to it may be cleared away at once
// (a body already marked keeps its time).
void vehicle_dead_riders_despawn(vehicle* v);
// The vehicle whose box is nearest to the point within the radius (negative: no limit) with a
// clear line to it; -1 none.
object_handle vehicle_find_nearest_reachable(const vector3& point, float radius);

// ---- mounted turrets ----
// At stream-in: a turret at every mount whose prop point the mesh has; unused "Turret Component"
// parts are hidden. The warning of a missing prop point goes to the debug output and the thread's
// scratch text.
void vehicle_create_turrets(vehicle* v);
void vehicle_destroy_turrets(vehicle* v);
void vehicle_eject_turret_operators(vehicle* v);
// Each mounted turret is placed at its mount's prop point again (the vehicle moved).
void vehicle_place_turrets(vehicle* v);
// Missing-prop-point warnings given since the start (for the demo and the tests).
int vehicle_turret_warnings();
