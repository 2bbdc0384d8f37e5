#pragma once
// Whether a non-player character may take a vehicle, in which role and which seat: role 0 drives
// (seat key 0), role 1 rides (seat keys 1 up), role 2 mans a turret attached at a seat. Also the
// NPC's entry requests, a squad adopting a vehicle and the pickers of a vehicle to drive or a
// turret to man. Plain functions over the vehicles and characters; they keep no state. The
// vehicle's entry retry time and drive retry time are the driving record's two NPC-use timers.

#include <cstdint>

#include "world/object_handle.h"

class human;
class npc;
class object_vehicle_spawn_node;
class turret;
class vehicle;
struct npc_ai_info;

constexpr int VEHICLE_ROLE_DRIVE = 0;
constexpr int VEHICLE_ROLE_RIDE = 1;
constexpr int VEHICLE_ROLE_TURRET = 2;

constexpr int32_t VEHICLE_ENTRY_RETRY_MS = 3000;
constexpr int32_t VEHICLE_TURRET_IDLE_MS = 3000;
constexpr float VEHICLE_TIPPED_UP = 0.5f;
constexpr float VEHICLE_TIPPED_MIN_SPEED = 1.0f;
constexpr float VEHICLE_BOARD_AWAY_SPEED_SQ = 9.0f;
constexpr float VEHICLE_BOARD_TOWARD_SPEED_SQ = 25.0f;
constexpr float VEHICLE_ADOPT_SPAWN_NODE_SQ = 25.0f;
constexpr float VEHICLE_TANK_NEAR_SQ = 400.0f;
constexpr float VEHICLE_TURRET_NEAR_SQ = 400.0f;
constexpr float VEHICLE_TURRET_ENEMY_CLEAR_SQ = 49.0f;
constexpr float VEHICLE_TURRET_GUARD_HUMAN_SQ = 49.0f;
constexpr float VEHICLE_TURRET_GUARD_OBJECT = 10.0f;
constexpr int VEHICLE_DRIVE_TEST_SEATS = 10;
constexpr int HUMAN_ACTION_STATE_BOARDING = 7;
constexpr int HUMAN_ACTION_STATE_ENTERING = 8;

// The vehicle-use flags of the NPC (word 2 of its flag words). Set by the NPC's set-up and the
// mission script; those without a setter yet stay clear.
constexpr uint32_t NPC_F2_NO_DRIVING = 1u << 20;
constexpr uint32_t NPC_F2_VEHICLE_HOSTAGE = 1u << 21;
constexpr uint32_t NPC_F2_MAY_PILOT_FLYERS = 1u << 22;
constexpr uint32_t NPC_F2_RIDES_ONLY_WITH_LEADER = 1u << 23;
constexpr uint32_t NPC_F2_FOREIGN_VEHICLES = 1u << 24;
constexpr uint32_t NPC_F2_VEHICLE_CREW = 1u << 25;
constexpr uint32_t NPC_F2_GUN_CREW = 1u << 26;
constexpr uint32_t NPC_F2_ASSIGNED_VEHICLE = 1u << 27;
constexpr uint32_t NPC_F2_STAYS_IN_VEHICLE = 1u << 28;
constexpr uint32_t NPC_F2_TURRET_USE_DISABLED = 1u << 29;
constexpr uint32_t NPC_F2_ACTIVITY_BOUND = 1u << 30;
constexpr uint32_t NPC_F2_CLAIMED_AREA = 1u << 31;

// Word 0: the population's strollers and the pedestrians it places (nothing sets it yet).
constexpr uint32_t NPC_F0_AMBIENT_PEDESTRIAN = 1u << 19;
// Word 1: set when an ambient army event dumps its riders.
constexpr uint32_t NPC_F1_WANTS_OUT = 1u << 26;
// Word 0: the mission script's special-roads and drive-through-disabled-cells switches (no command
// sets them yet).
constexpr uint32_t NPC_F0_SPECIAL_ROADS = 1u << 28;
constexpr uint32_t NPC_F0_DRIVES_DISABLED = 1u << 29;

// Flags of the AI's vehicle status word (ai/vehicle_use_rules.h) this rule book reads.
constexpr uint32_t AI_VEH_MISSION_INVULNERABLE = 1u << 0;
constexpr uint32_t AI_VEH_ABANDON_WHEN_DAMAGED = 1u << 1;
constexpr uint32_t AI_VEH_NO_NPC_DRIVERS = 1u << 2;
constexpr uint32_t AI_VEH_BAILED = 1u << 3;
constexpr uint32_t AI_VEH_ABANDONED = 1u << 4;

// ---- the vehicle's state as the rules read it ----
// Its driver-left time is set, it has no driver handle, or that handle names no human.
bool vehicle_is_driverless(const vehicle* v);
bool vehicle_engine_on_fire(const vehicle* v);
bool vehicle_engine_smoking(const vehicle* v);
bool vehicle_mission_invulnerable(const vehicle* v);
// Marked to be abandoned when damaged and its hit points at or below the row's abandon hit points
// (already scaled from the row's percentage when the table was read).
bool vehicle_at_abandon_threshold(const vehicle* v);
// The retry timers: unset or reached counts as passed.
bool vehicle_entry_retry_passed(const vehicle* v);
bool vehicle_drive_retry_passed(const vehicle* v);
void vehicle_entry_retry_set(vehicle* v, int32_t ms);
void vehicle_drive_retry_set(vehicle* v, int32_t ms);
object_handle vehicle_adopting_squad(const vehicle* v);
// The human in the driver's seat (seat key 0), leaving or not.
human* vehicle_driver_seat_occupant(const vehicle* v);

// ---- the rule book ----
// Role 0 drive, 1 ride, 2 man a turret; with no NPC it answers for NPCs in general.
bool npc_can_use_vehicle(vehicle* v, const npc* n, int role);
// npc_can_use_vehicle and a free seat for the role.
bool npc_can_use_vehicle_seat(vehicle* v, const npc* n, int role);
bool vehicle_has_free_seat_for_role(const npc* n, vehicle* v, int role);
// No other human holds, enters or (while alive) reserves the seat key; the NPC's own slot and
// slots in passing state 3 do not count.
bool vehicle_seat_is_free(const human* h, const vehicle* v, int seat_key);
// Some seat key from 1 to the seat count - 1 is free for the human.
bool vehicle_has_free_passenger_seat(const vehicle* v, const human* h);
// The first attached turret the NPC may take, its seat key in `out_seat` (-1 first); null none.
turret* vehicle_find_usable_turret_seat(vehicle* v, const npc* n, bool exclude_driver_seat, int* out_seat);
int vehicle_seat_role(int seat_key, const vehicle* v, int preferred_role);
// The role of the seat the NPC occupies (its own vehicle when none is given), -1 none.
int npc_vehicle_role(const vehicle* v, const npc* n, int preferred_role);
// The role of the seat the NPC's entry aims at, -1 none.
int npc_pending_vehicle_role(const vehicle* v, const npc* n, int preferred_role);
human* vehicle_find_turret_gunner(const vehicle* v);
bool vehicle_has_manned_turret(const vehicle* v);
turret* vehicle_get_manned_turret(const vehicle* v);

// ---- entering ----
// 0 failed, 1 reserved, 2 requested or already aboard. A refusal (not only reserving) keeps every
// NPC away from the vehicle for 3000 ms.
int npc_request_vehicle_entry(npc* n, vehicle* v, int role, bool reserve_only);
// 0 failed (the entry retry time set 3000 ms ahead), 1 entering, 2 already aboard.
int npc_enter_vehicle_now(npc* n, vehicle* v, int role);
// The NPC's squad takes the vehicle as its own; its members are marked as assigned a vehicle.
bool npc_squad_adopt_vehicle(npc* n, vehicle* v);

// ---- pickers ----
// The vehicle the NPC's squad leader walks to (its plan runs the go-to-vehicle action), else null.
vehicle* npc_leader_target_vehicle(const npc* n, human** out_leader);
vehicle* npc_find_known_drivable_vehicle(const npc* n);
vehicle* npc_find_tank_to_drive(const npc* n);
bool npc_vehicle_turret_usable(const npc* n, const npc_ai_info* info, vehicle* v);
vehicle* npc_choose_turret_vehicle(const npc* n);

// ---- passengers ----
bool vehicle_passenger_wants_out(vehicle* v);
bool npc_passenger_has_reason_to_stay(const npc* passenger, vehicle* v);

object_vehicle_spawn_node* vehicle_spawn_node_from_handle(object_handle handle);
// The turret's release time is set and 3000 ms or more have passed since.
bool vehicle_turret_idle_long_enough(const turret* t);
// Marks the turret released now (the gunner left it).
void vehicle_turret_note_release(turret* t);
// The NPC's squad belongs to a player whose vehicle is this one.
bool npc_squad_player_in_vehicle(const npc* n, const vehicle* v);
