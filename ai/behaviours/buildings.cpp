/*
 * Plans and carries out the walks into and out of buildings. For entering, plan_cost finds a door
 * and a building and puts them in the step, on_plan_adopted copies them to the character's
 * scripted state, and enter and update work from that copy. For leaving, enter picks a point and a
 * speed which update keeps walking to until the character stands on the mesh. Both use the same
 * action timer in that state to space out their arrival tests.
 */
#include "ai/behaviours/buildings.h"

#include <cstring>

#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/navigation/nav_blocked_navpoints.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "base/timestamp.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "services/activity_services.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/object_hierarchy.h"

namespace {

bool is_building(const object* o) {
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_BUILDING_MOVER;
}

bool entrance_kind(int kind) { return kind == NAVPOINT_TRANSITION || kind == NAVPOINT_LADDER_TRANSITION; }

bool reaches_entrance_kind(int kind) {
  return kind == NAVPOINT_PATH || kind == NAVPOINT_LADDER || kind == NAVPOINT_TRANSITION_PLACED;
}

bool door_kind(int kind) { return kind == NAVPOINT_PATH || kind == NAVPOINT_TRANSITION_PLACED; }

// The entrance a plan node's target names: the navpoint itself when it is one, else the first
// usable link from it to one.
navpoint* entrance_at(navpoint* np) {
  if (!np) return nullptr;
  // The navpoint's own kind is tested first, so an entrance is returned without looking at its
  // links; from the other accepted kinds just one link is followed.
  if (entrance_kind(np->navpoint_type)) return np;
  if (!reaches_entrance_kind(np->navpoint_type)) return nullptr;
  for (int i = 0; i < np->link_count && i < NAVPOINT_LINKS_MAX; ++i)
    if (np->links[i] && entrance_kind(np->links[i]->navpoint_type) && building_link_usable(np, i)) return np->links[i];
  return nullptr;
}

// The building a plan node names (either of its step objects).
object* building_at(const ai_plan_node* p) {
  // Handles are resolved at each call, so an object that is gone or is no building is passed over
  // and the second handle still gets its chance.
  for (object_handle h : p->step.objects)
    if (object* o = object_from_handle(h); is_building(o)) return o;
  return nullptr;
}

// A search keeps the alert timer ahead.
void refresh_during_search(npc* n) {
  if (ai_npc_current_goal_is(n, "search_goal")) human_refresh_alert_timer(n, 1500, true);
}

bool in_demolition_area(const vector3& position) {
  return activity_services_get().raid_demolition_area_contains(position);
}

object* building_in_reach(npc* n) {
  object* mover = nullptr;
  // The same reach is passed for both distances. Null means that no targeted mover is near enough,
  // which callers take as not being at a building.
  if (!ai_target_mover_in_reach(n, &n->ai_info->awareness, BUILDING_REACH, BUILDING_REACH, &mover)) return nullptr;
  return mover;
}

bool goal_leaves_on_its_own(const ai_goal* goal) {
  if (!goal || !goal->display_name) return false;
  // The whole display name must match, case included, so renaming one of these goals would make
  // leave_building_action available to it.
  for (const char* name : {"flee to safety", "flee enemies", "react"})
    if (strcmp(goal->display_name, name) == 0) return true;
  return false;
}

}  // namespace

bool building_link_usable(const navpoint* from, int link) {
  // Range and null tests come before the blocked-navpoint permission, so even when blocked
  // navpoints are allowed a bad index or an empty link is refused.
  if (!from || link < 0 || link >= from->link_count || link >= NAVPOINT_LINKS_MAX || !from->links[link]) return false;
  if (nav_blocked_navpoints_allowed()) return true;
  return from->link_flags[link] == 0 && from->links[link]->blocked == 0;
}

navpoint* building_door_of(navpoint* entrance) {
  if (!entrance) return nullptr;
  // The loop is bounded by the array size as well as by link_count. Link order decides between
  // several usable doors: the first one wins.
  for (int i = 0; i < entrance->link_count && i < NAVPOINT_LINKS_MAX; ++i)
    if (entrance->links[i] && door_kind(entrance->links[i]->navpoint_type) && building_link_usable(entrance, i))
      return entrance->links[i];
  return nullptr;
}

int leave_building_speed(const vector3& position) {
  return in_demolition_area(position) ? BUILDING_RUN : BUILDING_WALK;
}

// ---- enter building ----

int enter_building_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                     const ai_plan_node* node) {
  if (!n || !n->ai_info) return -1;
  navpoint* entrance = nullptr;
  object* building = nullptr;
  // The walk goes from the given node up through its parents and stops once both are found. Each
  // keeps its first match, the one nearest the given node, and the two may come from different
  // nodes.
  for (const ai_plan_node* p = node; p && (!entrance || !building); p = p->parent) {
    if (!entrance) entrance = entrance_at(navpoint_from_handle(p->step.objects[0]));
    if (!building) building = building_at(p);
  }
  if (!building) return -1;
  // missing: the navpoint system's entrance test; a found entrance is taken as it is.
  if (!entrance) entrance = object_find_nearest_attached_navpoint(building, n->position, true, nullptr);
  // A null entrance gives a null door, so this one test refuses both a building without an
  // entrance and an entrance without a usable door.
  navpoint* door = building_door_of(entrance);
  if (!door) return -1;
  // The order matters: on_plan_adopted reads the door from slot 0 and the building from slot 1.
  step.objects[0] = door->handle;
  step.objects[1] = building->handle;
  return ENTER_BUILDING_COST;
}

void enter_building_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!n || !n->ai_info) return;
  ai_scripted_state& c = n->ai_info->custom;
  // Costing leaves the character's state alone, so a candidate plan that is dropped cannot disturb
  // the walk under way. The handles are copied only on adoption, because enter and update are not
  // given the step.
  c.plan_navpoint = step.objects[0];
  c.plan_building = step.objects[1];
}

int enter_building_action::enter(npc* n, const ai_action*) {
  npc_ai_info* info = n->ai_info;
  if (!info) return AI_STATUS_FAILED;
  // The door may have gone since the plan was adopted, so its handle is resolved again and the
  // step fails if nothing answers.
  navpoint* door = navpoint_from_handle(info->custom.plan_navpoint);
  if (!door) return AI_STATUS_FAILED;
  refresh_during_search(n);
  const int result = ai_move_to(info, door->position, BUILDING_WALK, 0, 1, nullptr);
  timestamp_set_random(info->custom.action_timer, BUILDING_RECHECK_MIN_MS, BUILDING_RECHECK_MAX_MS);
  return ai_move_result_to_status(result);
}

int enter_building_action::update(npc* n) {
  npc_ai_info* info = n->ai_info;
  refresh_during_search(n);
  // Read once, so the arrival test and the final status agree. If the path ends 300 ms after
  // enter, before the timer's 500 ms minimum, the test still runs at once and gives done or, with
  // the building out of reach, failed.
  const bool walking = human_has_path(n);
  ai_scripted_state& c = info->custom;
  // Arrival is looked at every 500 to 750 ms, or as soon as the character stops.
  if (timestamp_elapsed(c.action_timer) || !walking) {
    object* building = object_from_handle(c.plan_building);
    if (!is_building(building)) return AI_STATUS_FAILED;
    object* piece = building_in_reach(n);
    // The piece in reach may be a child of the planned building, so its ancestors are accepted
    // too; a piece of another building does not count.
    if (piece && object_is_self_or_ancestor(piece, building)) {
      // A character that has stopped is done with the building in reach. One still walking must
      // also have a path navpoint as its nearest, so it is not stopped while a transition in the
      // doorway is nearer.
      if (!walking) return AI_STATUS_DONE;
      const navpoint* nearest = object_find_nearest_attached_navpoint(building, n->position, true, nullptr);
      if (nearest && nearest->navpoint_type == NAVPOINT_PATH) return AI_STATUS_DONE;
    }
    timestamp_set_random(c.action_timer, BUILDING_RECHECK_MIN_MS, BUILDING_RECHECK_MAX_MS);
  }
  // Reached while walking between tests, or when a test did not find the character inside.
  // Standing still at this point means the path ended short, so the step fails.
  return walking ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

// ---- leave building ----

int leave_building_action::base_cost(npc* n, const ai_goal_context& goal) {
  // Goals that do their own leaving are refused first, ahead of the free case for a character
  // already outside.
  if (!n || !n->ai_info || goal_leaves_on_its_own(goal.goal)) return -1;
  if (ai_object_on_navmesh_ground(n, BUILDING_REACH, nullptr)) return 0;  // already outside
  object* piece = building_in_reach(n);
  if (!piece) return -1;
  // missing: the navpoint system's building-interior test; a character off the mesh with its
  // targeted building in reach counts as inside it.
  return object_find_nearest_attached_navpoint(piece, n->position, true, nullptr) ? LEAVE_BUILDING_INSIDE_COST : -1;
}

int leave_building_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n->ai_info;
  if (!info) return AI_STATUS_FAILED;
  // When the step follows itself, the point, speed and timer chosen the first time are kept.
  if (previous == this) return AI_STATUS_DONE;
  object* piece = building_in_reach(n);
  if (!piece || ai_object_on_navmesh_ground(n, BUILDING_REACH, nullptr)) return AI_STATUS_FAILED;
  navpoint* out = object_find_exit_navpoint(piece, n->position, true);
  if (!out) return AI_STATUS_FAILED;
  ai_scripted_state& c = info->custom;
  // The exit navpoint's position is the fallback. When a foot-mesh cell is found near it, the
  // cell's centre replaces it, which suits the ground test that ends the step.
  c.point = out->position;
  nav_handle handle = NAV_HANDLE_NONE;
  if (nav_cell* cell = nav_find_nearest_cell(out->position, NAV_MESH_FOOT, &handle, true, NAV_AVOID_BLOCKED, nullptr))
    c.point = nav_cell_center(cell);
  // Chosen once, from where the character starts; a demolition area that begins or ends later does
  // not change the pace of this walk.
  c.speed = leave_building_speed(n->position);
  timestamp_set_random(c.action_timer, BUILDING_RECHECK_MIN_MS, BUILDING_RECHECK_MAX_MS);
  return AI_STATUS_DONE;
}

// missing: the engagement while moving; the character walks out without aiming.
int leave_building_action::update(npc* n) {
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  // Standing on the ground mesh is what ends the step, and it is tested only when the timer runs
  // out, so the character may walk on for up to 750 ms after getting outside.
  if (timestamp_elapsed(c.action_timer)) {
    if (ai_object_on_navmesh_ground(n, BUILDING_REACH, nullptr)) return AI_STATUS_DONE;
    timestamp_set_random(c.action_timer, BUILDING_RECHECK_MIN_MS, BUILDING_RECHECK_MAX_MS);
  }
  // The move is asked for at every update, and only its failure is passed on. Reaching the point
  // still reports running, until the ground test above succeeds.
  if (ai_move_result_to_status(ai_move_to(info, c.point, c.speed, 0, 1, nullptr)) == AI_STATUS_FAILED)
    return AI_STATUS_FAILED;
  return AI_STATUS_RUNNING;
}
