#pragma once
// The vehicle action catalogue: the 23 actions and one production rule by which non-player
// characters walk to a vehicle, board it, drive or fly it, fight from it and leave it, checked at
// start-up against the registry rows they take; the vehicle task parameters they exchange through
// the character's npc_ai_info; the character's vehicle flags; and the small operations several of
// them share.
//
// The conventions every vehicle action follows:
//  1. The character's vehicle is the one it rides in a real seat; an action whose vehicle is gone,
//     dead, or no longer usable in the needed role fails at once. A handle is looked up on every
//     call: no object pointer is kept across frames.
//  2. Boarding first: a plan cost that picks a vehicle the character does not yet drive ORs bits 48
//     and 49 into the condition mask, so that "goto vehicle" and "enter vehicle" come first; the
//     vehicle goes into the step record and on plan adopted into vehicle_task_handle.
//  3. Taking the seat's turret: a riding character without no_auto_turret mounts the enabled
//     turret attached at its seat.
//  4. Taking over the driving: the vehicle's driving record is switched to mode 1.
//  5. Speed caps go through vehicle_ai_set_max_speed: above 0 sets, 0 or less clears.
//  6. Asking a character to replan sets its replan and re-evaluate requests unless a replan is
//     already requested.
//  7. Suspending an action records it in the planner's ring of suspended actions.
// The per-step words (step_timer, step_word_a, step_word_b) are set up on the first call of a step
// after another action, so a value left by an earlier step is never read by a new one. No vehicle
// action looks at the multiplayer state.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "world/object_handle.h"

class npc;
class object;
class vehicle;
struct npc_ai_info;

// Vehicle roles: what a character asks a vehicle for and what its seat gives it.
constexpr int32_t VEHICLE_ROLE_NONE = -1;
constexpr int32_t VEHICLE_TASK_ROLE_DRIVER = 0;
constexpr int32_t VEHICLE_TASK_ROLE_PASSENGER = 1;
constexpr int32_t VEHICLE_TASK_ROLE_GUNNER = 2;

// ---- the catalogue ----
constexpr int VEHICLE_CATALOGUE_ENTRIES = 24;
struct vehicle_catalogue_entry {
  const char* class_name;
  const char* display_name;
  uint8_t precondition_count;
  uint8_t preconditions[8];
  uint8_t effect_count;
  uint8_t effects[2];
  uint8_t phases;  // AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT
  bool rule;
};
const vehicle_catalogue_entry* vehicle_catalogue_at(int index);
// Each entry against its registry row and the action in the row's slot (display name, bits,
// phases, kind); false with a message naming the first row that differs.
bool vehicle_catalogue_check();

// ---- the vehicle task parameters (reset at every new plan: handle -1, role -1, speed cap -1.0,
// arrival radius 3.0, the two further handles -1) ----
object_handle& vehicle_task_handle(npc_ai_info* info);
float& vehicle_task_speed_cap(npc_ai_info* info);
float& vehicle_task_arrival_radius(npc_ai_info* info);
object_handle& vehicle_task_further_handle(npc_ai_info* info, int index);

// ---- the character's vehicle flags ----
enum vehicle_character_flag : int {
  VCF_NEVER_LEAVES_VEHICLE = 0,
  VCF_KEEPS_TO_VEHICLE,
  VCF_LEAVES_WHEN_DRIVER_GONE,
  VCF_SLOW_EXIT,
  VCF_LEAVES_WHEN_GUN_USELESS,
  VCF_RIDES_IN_GROUP,  // two bits: either counts
  VCF_NEVER_ENTERS_VEHICLES,
  VCF_NO_AUTO_TURRET,
  VCF_FLIES_LOW,
  VCF_BOARDS_IN_VIEW,
  VCF_ASSIGNED_TARGET,
  VCF_WAITS_FOR_PLAYERS_CLEAR,
  VCF_WAITS_FOR_WALKERS_CLEAR,
  VCF_NO_SQUAD_VEHICLE_CLAIM,
  VCF_CHATS_IN_VEHICLES,
  VCF_SPARES_PLAYER_VEHICLES,  // a tank driver with an assigned target picks no car the player drives to drive at
  VCF_COUNT
};
bool npc_vehicle_flag(const npc* n, vehicle_character_flag flag);
// Sets or clears the flag (both bits of rides_in_group).
void npc_vehicle_flag_set(npc* n, vehicle_character_flag flag, bool on);

// ---- shared operations ----
// On plan adopted of the driving steps: the step's vehicle with role 0 (driver) or 2 (gunner).
void vehicle_step_adopt_as_driver(npc* n, const ai_step_context& step);
void vehicle_step_adopt_as_gunner(npc* n, const ai_step_context& step);
// The same with role 1, for the squad actions that ride as passengers.
void vehicle_step_adopt_as_passenger(npc* n, const ai_step_context& step);
int base_cost_50(npc* n, const ai_goal_context& goal);
// 100 when the character's vehicle is a flyer, else -1.
int flyer_only_base_cost(npc* n, const ai_goal_context& goal);

// The vehicle named by vehicle_task_handle when it exists and is not destroyed.
vehicle* vehicle_task_vehicle(const npc* n);
// The vehicle the character rides in a real seat (convention 1), null when none or destroyed.
vehicle* vehicle_task_ridden(const npc* n);
// Whether the character holds a seat in the vehicle (seated or leaving), and the role that seat
// gives it for the role asked (-1 none).
bool vehicle_task_holds_seat(const npc* n, const vehicle* v);
int vehicle_task_seat_role(const npc* n, const vehicle* v, int asked);
// The seat key of the seat the character holds (the vehicle rows keep no seat kinds, so the
// occupancy slot answers rather than the seat-kind test), -1 none.
int vehicle_task_seat_key(const npc* n, const vehicle* v);
// Convention 1 for a step that holds its vehicle across frames: the character still rides it in a
// seat giving the role, and may use it in that role.
bool vehicle_task_still_seated(const npc* n, vehicle* v, int role);
// Convention 6.
void npc_ask_replan(npc* n);
// The object (a human) is a non-player character; asks it to replan.
void object_ask_replan(object* o);
// Convention 4.
void vehicle_take_over_driving(vehicle* v);
// Convention 3; true when a turret was mounted.
bool vehicle_task_take_seat_turret(npc* n, vehicle* v);
// The head step of the character's plan is the row's action.
bool npc_current_step_is(const npc* n, const char* class_name);
// The character's plan has no step after its head.
bool npc_step_is_last(const npc* n);

// The vehicle steps the run took, for the exit line: boardings walked and made at once, exits,
// drives finished and failed.
struct vehicle_step_stats {
  int32_t boardings_walked = 0;
  int32_t boardings_instant = 0;
  int32_t exits = 0;
  int32_t drives_finished = 0;
  int32_t drives_failed = 0;
};
vehicle_step_stats& vehicle_step_stats_get();
// Counts a drive step's end from its update's answer (nothing while it still drives).
void vehicle_step_count_drive(int status);
