/*
 * Keeps a table of how each vehicle step should look in the action registry, and supplies the
 * helpers those steps share. The check compares entries with both the registry row and the action
 * object in its slot, and stops at the first difference. When a plan is adopted, the step's
 * vehicle handle and role go into the character's npc_ai_info, and later calls turn that handle
 * back into a live vehicle. The vehicle actually ridden is a separate question, answered from the
 * character's own handle and the vehicle's occupant list. Character flags go through a second
 * table of word and mask.
 */
#include "ai/vehicle_actions/vehicle_catalogue.h"

#include <cstring>

#include "ai/ai_world_queries.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "base/message.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "physics/vehicle_contact.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/world.h"

namespace {

constexpr uint8_t E = AI_ACTION_HAS_ENTER;
constexpr uint8_t X = AI_ACTION_HAS_EXIT;

// clang-format off
const vehicle_catalogue_entry CATALOGUE[VEHICLE_CATALOGUE_ENTRIES] = {
    {"goto_vehicle_action", "goto vehicle", 7, {9, 47, 58, 136, 137, 145, 153}, 1, {48}, E | X, false},
    {"enter_vehicle_action", "enter vehicle", 8, {9, 47, 48, 58, 136, 137, 145, 153}, 1, {49}, E | X, false},
    {"get_out_of_vehicle_action", "get out of vehicle", 0, {}, 1, {47}, E | X, false},
    {"goto_with_vehicle_action", "goto with vehicle", 1, {49}, 1, {50}, E | X, false},
    {"goto_with_flyer_action", "goto with flyer", 1, {49}, 1, {50}, E, false},
    {"chase_target_in_vehicle_action", "chase target in vehicle", 1, {49}, 1, {51}, E, false},
    {"chase_target_hold_position_action", "chase target hold pos", 1, {49}, 1, {51}, E, false},
    {"chase_target_with_fixed_turret", "chase target fixed trt", 1, {49}, 1, {51}, E, false},
    {"chase_target_with_manned_turret", "chase target manned trt", 1, {49}, 1, {51}, E, false},
    {"chase_target_with_flying_turret", "chs tgt flying trt", 1, {49}, 1, {51}, E | X, false},
    {"man_turret_in_vehicle_action", "man turret", 1, {49}, 2, {46, 78}, E, false},
    {"drive_for_manned_turret_action", "drive for manned turret", 1, {49}, 1, {78}, E, false},
    {"man_flyer_action", "man flyer action", 1, {49}, 1, {55}, E, false},
    {"loiter_flyer_action", "loiter flyer action", 1, {49}, 1, {23}, E, false},
    {"get_back_on_navmesh_action", "get back on navmesh", 1, {49}, 1, {66}, E | X, false},
    {"pull_off_road_action", "pull off road", 1, {49}, 1, {56}, E | X, false},
    {"fodder_action", "fodder action", 1, {49}, 1, {42}, E | X, false},
    {"wait_for_passengers_action", "wait for passenger", 1, {49}, 1, {44}, E, false},
    {"wait_passenger_clear_action", "wait passenger clear", 1, {49}, 1, {57}, 0, false},
    {"drop_off_passengers_action", "drop off passengers", 1, {49}, 1, {45}, E, false},
    {"smash_building_action", "smash building", 1, {49}, 1, {53}, E, false},
    {"acquire_visual_in_vehicle_action", "acquire vis vehicle", 1, {49}, 1, {23}, E, false},
    {"pwn_in_tank_action", "pwn in tank", 1, {49}, 1, {23}, E, false},
    {"retreat_def_perimeter_vehicle_rule", "vehicle > def perimeter", 1, {50}, 1, {152}, 0, true},
};
// clang-format on

ai_world_state state_of(const uint8_t* bits, int count) {
  ai_world_state s;
  for (int i = 0; i < count; ++i) ai_world_state_set(s, bits[i]);
  return s;
}

// The reason the entry differs from its row and slot, null when it matches.
const char* entry_mismatch(const vehicle_catalogue_entry& e) {
  const ai_action_row* row = ai_action_row_at(ai_action_row_find(e.class_name));
  if (!row) return "it has no registry row";
  if (std::strcmp(row->display_name, e.display_name) != 0) return "its display name differs";
  if ((row->kind == AI_ROW_RULE) != e.rule) return "its kind differs";
  if (row->phases != e.phases) return "its phases differ";
  // Both sides are compared as bit sets, so the order in which a table entry lists its bits does
  // not matter.
  const ai_world_state pre = state_of(e.preconditions, e.precondition_count);
  const ai_world_state eff = state_of(e.effects, e.effect_count);
  if (!ai_world_state_equal(ai_action_row_preconditions(*row), pre)) return "its preconditions differ";
  if (!ai_world_state_equal(ai_action_row_effects(*row), eff)) return "its effects differ";
  const ai_action* slot = ai_row_action(e.class_name);
  if (!slot) return "its registry slot is empty";
  if (std::strcmp(slot->display_name, e.display_name) != 0) return "its slot holds another action";
  if (slot->is_production_rule() != e.rule) return "its slot's kind differs";
  // The slot's flags may carry other bits, so only the enter and exit bits are compared.
  if ((slot->flags & (E | X)) != e.phases) return "its slot's phases differ";
  if (!ai_world_state_equal(slot->preconditions, pre) || !ai_world_state_equal(slot->effects, eff))
    return "its slot's conditions differ";
  return nullptr;
}

// Where each flag lives. "never leaves vehicle" is the vehicle-use rules' stays-in-vehicle bit and
// "boards in view" the keeps-vehicle bit the player-view test reads; the others have a word of
// their own on the character.
struct flag_place {
  int word;  // 0, 2: npc_flags[word]; -1: vehicle_flags
  uint32_t mask;
};
// clang-format off
const flag_place FLAG_PLACES[VCF_COUNT] = {
    {2, NPC_F2_STAYS_IN_VEHICLE},
    {-1, 1u << 0},
    {-1, 1u << 1},
    {-1, 1u << 2},
    {-1, 1u << 3},
    {-1, (1u << 4) | (1u << 5)},
    {-1, 1u << 6},
    {-1, 1u << 7},
    {-1, 1u << 8},
    {0, AI_NPC_F0_KEEPS_VEHICLE},
    {-1, NPC_VF_ASSIGNED_TARGET},
    {-1, 1u << 10},
    {-1, 1u << 11},
    {-1, 1u << 12},
    {-1, 1u << 13},
    {-1, NPC_VF_SPARES_PLAYER_VEHICLES},
};
// clang-format on

const uint32_t* flag_word(const npc* n, const flag_place& p) {
  return p.word < 0 ? &n->vehicle_flags : &n->npc_flags[p.word];
}

// Matches by handle and skips entries with no role. The entry found may have a role other than
// seated or leaving, so callers that need a real seat test the role themselves.
const vehicle_occupant* occupant_of(const vehicle* v, const npc* n) {
  if (!v || !n) return nullptr;
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human == n->handle && o.role != OCCUPANT_NONE) return &o;
  return nullptr;
}

// Treats a destroyed vehicle like a missing one, so callers need a single null test.
vehicle* live_vehicle(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v && !v->is_dead() ? v : nullptr;
}

// Stores the handle without checking that it still names a vehicle; vehicle_task_vehicle does that
// at each use. A character without ai_info is left alone.
void adopt(npc* n, const ai_step_context& step, int32_t role) {
  if (!n || !n->ai_info) return;
  vehicle_task_handle(n->ai_info) = step.objects[0];
  n->ai_info->vehicle_task.role = role;
}

}  // namespace

// Valid indices are 0 to 23; anything else gives null, so a caller can step upward until null.
const vehicle_catalogue_entry* vehicle_catalogue_at(int index) {
  return index >= 0 && index < VEHICLE_CATALOGUE_ENTRIES ? &CATALOGUE[index] : nullptr;
}

bool vehicle_catalogue_check() {
  for (const vehicle_catalogue_entry& e : CATALOGUE) {
    if (const char* why = entry_mismatch(e)) {
      msg_set("the vehicle action \"%s\" (%s) does not match its registry row: %s", e.display_name, e.class_name, why);
      return false;
    }
  }
  return true;
}

// These accessors return references into the planner's general plan fields, so assigning through
// them changes the plan's own storage. The info pointer must not be null, and the reference lasts
// only as long as the info does.
object_handle& vehicle_task_handle(npc_ai_info* info) { return info->plan_objects[0]; }
float& vehicle_task_speed_cap(npc_ai_info* info) { return info->plan_value; }
float& vehicle_task_arrival_radius(npc_ai_info* info) { return info->plan_value_2; }
// Index 0 gives the first handle and any other index the second, so the array is not overrun.
object_handle& vehicle_task_further_handle(npc_ai_info* info, int index) {
  return info->plan_more_objects[index == 0 ? 0 : 1];
}

// A null character or a flag outside the enum reads as false. With a mask of two bits, one set bit
// is enough: mask 0x30 on a word of 0x10 gives 0x10, which is true.
bool npc_vehicle_flag(const npc* n, vehicle_character_flag flag) {
  if (!n || flag < 0 || flag >= VCF_COUNT) return false;
  return (*flag_word(n, FLAG_PLACES[flag]) & FLAG_PLACES[flag].mask) != 0;
}

// Works on the whole mask at once. For the two-bit flag with mask 0x30, a word of 0x10 becomes
// 0x30 when set and 0 when cleared; bits outside the mask keep their value.
void npc_vehicle_flag_set(npc* n, vehicle_character_flag flag, bool on) {
  if (!n || flag < 0 || flag >= VCF_COUNT) return;
  // The cast only undoes the const that the shared lookup adds; the character here is not const.
  uint32_t* word = const_cast<uint32_t*>(flag_word(n, FLAG_PLACES[flag]));
  *word = on ? (*word | FLAG_PLACES[flag].mask) : (*word & ~FLAG_PLACES[flag].mask);
}

void vehicle_step_adopt_as_driver(npc* n, const ai_step_context& step) { adopt(n, step, VEHICLE_TASK_ROLE_DRIVER); }
void vehicle_step_adopt_as_gunner(npc* n, const ai_step_context& step) { adopt(n, step, VEHICLE_TASK_ROLE_GUNNER); }
void vehicle_step_adopt_as_passenger(npc* n, const ai_step_context& step) {
  adopt(n, step, VEHICLE_TASK_ROLE_PASSENGER);
}

int base_cost_50(npc*, const ai_goal_context&) { return 50; }

// Being on foot, or in a destroyed vehicle, gives the same -1 as riding something that is not a
// flyer.
int flyer_only_base_cost(npc* n, const ai_goal_context&) {
  const vehicle* v = vehicle_task_ridden(n);
  return v && v->subtype == VEHICLE_SUBTYPE_FLYER ? 100 : -1;
}

// This is the vehicle the plan has picked, which the character may not have boarded yet; use
// vehicle_task_ridden for the one it sits in.
vehicle* vehicle_task_vehicle(const npc* n) {
  return n && n->ai_info ? live_vehicle(vehicle_task_handle(n->ai_info)) : nullptr;
}

// The character's handle alone is not enough: the vehicle's occupant list must also show it seated
// or leaving, with a seat number of 0 or more.
vehicle* vehicle_task_ridden(const npc* n) {
  if (!n) return nullptr;
  vehicle* v = live_vehicle(n->vehicle_handle);
  return v && human_is_in_vehicle(n, v) && vehicle_task_holds_seat(n, v) ? v : nullptr;
}

// missing: the vehicle rows' seat kinds; a seat of kind 2 or higher is any seat the character sits
// in or is leaving.
bool vehicle_task_holds_seat(const npc* n, const vehicle* v) {
  const vehicle_occupant* o = occupant_of(v, n);
  return o && (o->role == OCCUPANT_SEATED || o->role == OCCUPANT_LEAVING) && o->seat >= 0;
}

// The role asked is only passed on to the seat lookup, so the answer can differ from it and
// callers must compare the two.
int vehicle_task_seat_role(const npc* n, const vehicle* v, int asked) {
  const vehicle_occupant* o = occupant_of(v, n);
  if (!o || (o->role != OCCUPANT_SEATED && o->role != OCCUPANT_LEAVING) || o->seat < 0) return VEHICLE_ROLE_NONE;
  return vehicle_seat_role(o->seat, v, asked);
}

// Pass a real role: VEHICLE_ROLE_NONE is also the answer for a character without a seat, so it
// would match in the seat test. The handle comparison catches a character that has moved to
// another vehicle since the step stored this one.
bool vehicle_task_still_seated(const npc* n, vehicle* v, int role) {
  if (!n || !v || v->is_dead() || n->vehicle_handle != v->handle) return false;
  if (vehicle_task_seat_role(n, v, role) != role) return false;
  return npc_can_use_vehicle(v, n, role);
}

void npc_ask_replan(npc* n) {
  if (n && n->ai_info) ai_planner_request_replan(&n->ai_info->planner);
}

// When ai_npc_of gives null, npc_ask_replan ignores it.
void object_ask_replan(object* o) { npc_ask_replan(ai_npc_of(o)); }

void vehicle_take_over_driving(vehicle* v) {
  if (v) ai_drive_set_mode(&v->ai_drive, AI_DRIVE_MODE_ON);
}

// Returns false when the character opted out, is not in the vehicle, has no turret at its seat, or
// the mount itself fails.
bool vehicle_task_take_seat_turret(npc* n, vehicle* v) {
  if (!n || !v || npc_vehicle_flag(n, VCF_NO_AUTO_TURRET) || !human_is_in_vehicle(n, v)) return false;
  turret* t = vehicle_get_turret(v, vehicle_task_seat_key(n, v));
  return t && npc_mount_vehicle_turret(t, v, n);
}

// A character that is leaving still has its seat number here, so its turret can be looked up until
// the occupant entry changes.
int vehicle_task_seat_key(const npc* n, const vehicle* v) {
  const vehicle_occupant* o = occupant_of(v, n);
  return o && (o->role == OCCUPANT_SEATED || o->role == OCCUPANT_LEAVING) ? o->seat : -1;
}

// Compares object addresses, not names, because the plan refers to the same action object that the
// registry slot holds. The test for a null head matters: without it an empty plan would match a
// row whose slot is empty.
bool npc_current_step_is(const npc* n, const char* class_name) {
  if (!n || !n->ai_info) return false;
  const ai_action* head = ai_plan_action_at(&n->ai_info->planner, 0);
  return head && head == ai_row_action(class_name);
}

// The plan is a linked list that may close on itself, so a single step shows as a next pointer
// that is null or points back to the head. With two steps the head's next is the other entry and
// the answer is false. No character, no ai_info or an empty plan counts as last.
bool npc_step_is_last(const npc* n) {
  if (!n || !n->ai_info) return true;
  const ai_plan_entry* head = n->ai_info->planner.plan;
  return !head || !head->next || head->next == head;
}

// One record for the whole process, created on the first call; the counts add up over all
// characters.
vehicle_step_stats& vehicle_step_stats_get() {
  static vehicle_step_stats stats;
  return stats;
}

// Each call with a finished or failed status adds one, so call it once for each update's answer
// and not again for the same end.
void vehicle_step_count_drive(int status) {
  if (status == AI_STATUS_DONE) ++vehicle_step_stats_get().drives_finished;
  if (status == AI_STATUS_FAILED) ++vehicle_step_stats_get().drives_failed;
}
