/*
 * Gets reinforcing squad members to the position in their squad's orders, on foot or by riding or
 * following. Entering the action turns the orders' position into a reachable point and stores it
 * as the duty destination; each update refreshes that point if the orders have moved, then
 * requests the walk. When no point is found or the move fails, the action suspends itself in the
 * planner and fails. The two rules only return a cost or NA, judged from the squad leader, the
 * distance to him and who drives the member's vehicle.
 */
#include "ai/squads/reinforcement_actions.h"

#include "ai/civilian/vehicle_use.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/search/search_helpers.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/nav_mesh_records.h"

namespace {

// Returned by base_cost where a rule does not apply.
constexpr int NA = -1;
constexpr int RULE_COST_VEHICLE = 100;
constexpr int RULE_COST_FOLLOW = 1;
constexpr float LEADER_NEAR_SQUARED = 1600.0f;  // 40 m
constexpr float FOLLOW_RANGE_SQUARED = 625.0f;  // 25 m
constexpr int MOVE_FAILED_ABOVE = 2;            // movement results above this are failures

object_squad* squad_of(const npc* n) { return n && n->ai_info ? squad_from_handle(n->ai_info->squad) : nullptr; }

// The squad's leader when it is another living human than the character.
human* other_leader(const npc* n) {
  // The leader is looked up as a human, not as an NPC, so a leader without an NPC record counts
  // here as well.
  object_squad* s = squad_of(n);
  human* leader = s ? human_from_handle(squad_get_leader(s)) : nullptr;
  return leader && leader != n && !leader->is_dead() ? leader : nullptr;
}

bool seated(const npc* n) { return n->movement_state == HUMAN_ACTION_STATE_DRIVING; }

// missing: the awareness's engage-while-moving mode; the character keeps its look.
void engage_while_moving(npc*, int) {}

}  // namespace

bool reinforcement_destination(const vector3& point, const npc* n, vector3* out) {
  if (!n || !out) return false;
  nav_cell* cell = nav_find_nearest_cell(point, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr);
  // The point itself is returned, not the cell's centre; the cell only decides whether the point
  // can be used.
  if (cell && !(cell->flags & NAV_CELL_BLOCKED)) {
    *out = point;
    return true;
  }
  const vector3 half{REINFORCEMENT_NAVPOINT_BOX, REINFORCEMENT_NAVPOINT_BOX, REINFORCEMENT_NAVPOINT_BOX};
  object_handle found[REINFORCEMENT_NAVPOINTS_MAX];
  const int count = navpoints_in_box(point - half, point + half, found, REINFORCEMENT_NAVPOINTS_MAX, nullptr, nullptr);
  // A valid first handle means the loop below sets best at least once, which the dereference after
  // it relies on. Later handles that no longer resolve are skipped.
  if (count <= 0 || !navpoint_from_handle(found[0])) return false;
  // Measured from the character, not from the point: the nearest way in for it.
  const navpoint* best = nullptr;
  float best_d = 0.0f;
  for (int i = 0; i < count; ++i) {
    const navpoint* p = navpoint_from_handle(found[i]);
    if (!p) continue;
    const float d = vector3_distance_squared(p->position, n->position);
    if (!best || d < best_d) {
      best_d = d;
      best = p;
    }
  }
  *out = best->position;
  return true;
}

vehicle* reinforcement_vehicle_driven_by_squadmate(const npc* n) {
  object_squad* s = squad_of(n);
  vehicle* v = n ? vehicle_from_handle(n->vehicle_handle) : nullptr;
  human* driver = v ? vehicle_get_driver(v) : nullptr;
  // The character's own driving does not count, nor does a dead driver; the squad handles are
  // compared afterwards, so a driver from another squad gives null.
  if (!s || !driver || driver == n || driver->is_dead() || driver->type != OBJECT_TYPE_HUMAN) return nullptr;
  const npc* mate = npc_from_handle(driver->handle);
  return mate && mate->ai_info && mate->ai_info->squad == s->handle ? v : nullptr;
}

// ---- default reinforcement ----

default_reinforcement_action::default_reinforcement_action() : civilian_row_action("default_reinforcement_action") {}

int default_reinforcement_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return AI_STATUS_FAILED;
  // Coming back from this same action keeps the look state and the destination already chosen;
  // only a fresh entry reads the orders.
  if (previous != this) {
    ai_set_look_state(&info->awareness, AI_LOOK_ALERT, AI_AIM_LOOK, -1);
    n->ai_marks.look_hold_time = 0.0f;
    object_squad* s = squad_of(n);
    const orders* o = s ? squad_get_orders(s) : nullptr;
    // Without orders the duty destination stays as it was: update then walks to one set earlier,
    // or fails when there is none.
    if (!o) return AI_STATUS_DONE;
    vector3 destination;
    if (!reinforcement_destination(o->position, n, &destination)) {
      ai_planner_suspend_action(&info->planner, this, REINFORCEMENT_NO_DESTINATION_MS);
      return AI_STATUS_FAILED;
    }
    info->duty.has_destination = true;
    info->duty.destination = destination;
  }
  engage_while_moving(n, 1);
  return AI_STATUS_DONE;
}

int default_reinforcement_action::update(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  // A character entered without squad orders may never have had a destination: walking to the
  // zero vector would cross the map, so the step fails instead.
  if (!info || !info->duty.has_destination) return AI_STATUS_FAILED;
  // Hunt orders follow the player's reinforcement point: a destination taken at the start would
  // leave the squad standing where he was while the goal still sends it after him.
  object_squad* s = squad_of(n);
  const orders* o = s ? squad_get_orders(s) : nullptr;
  vector3 moved;
  // Orders 10 m from the destination give 100, which is not above the limit, so the walk goes on;
  // at 11 m the 121 starts a new search. If that search finds nothing, the old destination is
  // kept.
  if (o && vector3_distance_squared(o->position, info->duty.destination) > REINFORCEMENT_FOLLOW_ORDERS_SQUARED &&
      reinforcement_destination(o->position, n, &moved))
    info->duty.destination = moved;
  if (ai_move_to(info, info->duty.destination, 2, -1, 1, nullptr) > MOVE_FAILED_ABOVE) {
    ai_planner_suspend_action(&info->planner, this, REINFORCEMENT_MOVE_FAILED_MS);
    return AI_STATUS_FAILED;
  }
  engage_while_moving(n, 1);
  return AI_STATUS_RUNNING;
}

// ---- the rules ----

reinforcement_vehicle_rule::reinforcement_vehicle_rule()
    : ai_production_rule(civilian_row_display_name("reinforcement_vehicle_rule"),
                         civilian_row_state("reinforcement_vehicle_rule", false),
                         civilian_row_state("reinforcement_vehicle_rule", true)) {}

// The leader matters only while the member is neither driving nor carried by a squadmate. With no
// other living leader, or with one 40 m or more away, the rule applies at once; a nearer leader is
// judged by whether he rides.
int reinforcement_vehicle_rule::base_cost(npc* n, const ai_goal_context&) {
  if (!n) return NA;
  if (seated(n) || reinforcement_vehicle_driven_by_squadmate(n)) return RULE_COST_VEHICLE;
  human* leader = other_leader(n);
  if (!leader || vector3_distance_squared(leader->position, n->position) >= LEADER_NEAR_SQUARED)
    return RULE_COST_VEHICLE;
  vehicle* ridden = vehicle_from_handle(leader->vehicle_handle);
  if (!ridden) {
    const npc* l = npc_from_handle(leader->handle);
    // For a near leader on foot the rule applies only if he is an NPC close to the squad's anchor;
    // otherwise the member gets NA.
    return l && l->ai_info && ai_near_squad_anchor(l->ai_info, 0.0f) ? RULE_COST_VEHICLE : NA;
  }
  // A place for the member in the leader's vehicle, in either seat role, rules this out.
  const bool may_sit = npc_can_use_vehicle_seat(ridden, n, 1) || npc_can_use_vehicle_seat(ridden, n, 2);
  return may_sit ? NA : RULE_COST_VEHICLE;
}

follow_to_activity_area::follow_to_activity_area()
    : ai_production_rule(civilian_row_display_name("follow_to_activity_area"),
                         civilian_row_state("follow_to_activity_area", false),
                         civilian_row_state("follow_to_activity_area", true)) {}

int follow_to_activity_area::base_cost(npc* n, const ai_goal_context&) {
  human* leader = n ? other_leader(n) : nullptr;
  if (!leader || seated(n)) return NA;
  // Riding with a squadmate at the wheel lifts the 25 m limit, since the vehicle carries the
  // member whatever the distance to the leader.
  if (!reinforcement_vehicle_driven_by_squadmate(n) &&
      vector3_distance_squared(leader->position, n->position) > FOLLOW_RANGE_SQUARED)
    return NA;
  return RULE_COST_FOLLOW;
}
