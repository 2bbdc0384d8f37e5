/*
 * Plans and runs what an NPC does about an enemy it has lost sight of: fire at the last known
 * place from the open or from cover, step aside for a new line of fire, or wait in cover at a
 * stairwell. The cost methods refuse with -1 or record their choice in the step; adopting the plan
 * copies that choice into the NPC, and enter and update act on it. Awareness entries are the
 * shared input: the age of the last contact limits a hold, and a first-contact entry ends a
 * running step as done. Stairwell cover yields its own state, which two rules turn into a
 * flushed-out or acquired target.
 */
#include "ai/combat/hold_position_actions.h"

#include <cmath>

#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_probes.h"
#include "ai/combat/combat_target.h"
#include "ai/combat/cover_calls.h"
#include "ai/combat/cover_choice.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_budgets.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/world_state.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/population.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr int ACTION_STATE_COVER = 12;
// Cosine of 30 degrees: a holding NPC turns only when the last known place lies farther than that
// from its facing.
constexpr float TURN_COS = 0.866025f;
constexpr float EYE_HEIGHT = 1.6f;
constexpr int GAIT_WALK = 1;
constexpr int STANCE_LOW = 2;
constexpr float SECOND_THREAT_MAX = 2.0f;
constexpr int32_t OBJECT_TYPE_SQUAD_AREA = 44;
// A sound route passes a navpoint at most once, so the capacity bounds the walk back along it, and
// a loop in route_prev ends there instead of hanging.
constexpr int PATH_GUARD = NAVPOINT_CAPACITY;

bool in_cover_state(const npc* n) { return n->movement_state == ACTION_STATE_COVER; }
void keep_alert(npc* n) { human_refresh_alert_timer(n, 0, true); }

human* living(human* h) { return h && !h->is_dead() ? h : nullptr; }

// Height is dropped, so two points directly above each other have no direction: the result is
// false and out keeps its old value. Test the result before using out.
bool horizontal_unit(const vector3& from, const vector3& to, vector3* out) {
  const vector3 d{to.x - from.x, 0.0f, to.z - from.z};
  const float l = vector3_length(d);
  if (l <= 0.0f) return false;
  *out = d * (1.0f / l);
  return true;
}

// A null NPC, AI record or target gives a null entry, which callers read as nothing known. A
// non-null entry therefore also proves that all three are there.
ai_awareness_entry* entry_of(npc* n, const human* target, int kind) {
  return n && n->ai_info && target ? ai_awareness_find_entry(&n->ai_info->awareness, target->handle, kind) : nullptr;
}

// The presence of the entry alone counts, not its age. The running steps take it as the target
// found again and finish as done.
bool perceived(npc* n, const human* target) { return entry_of(n, target, AI_AW_FIRST_CONTACT) != nullptr; }

bool acquire_goal(const ai_goal* goal) { return goal && goal == ai_goal_of_class("acquire_target_goal"); }

bool riot_shield(const npc* n) { return (n->human_flags[0] & HUMAN_F0_RIOT_SHIELD) != 0; }

// The squad's orders keep the NPC out of the point (only an NPC whose squad is bound to an object
// is restricted).
bool outside_squad_area(const npc* n, const vector3& point) {
  return ai_get_squad_target_object(n->ai_info) && ai_position_clear_of_squad_target(n->ai_info, point, 0.0f);
}

// The building the NPC targets, in reach, with the target inside it and off the navigation ground.
object* target_building(npc* n, human* target) {
  object* building = nullptr;
  if (!n || !n->ai_info || !target) return nullptr;
  if (!ai_target_mover_in_reach(target, &n->ai_info->awareness, 0.0f, HOLD_BUILDING_TOLERANCE, &building))
    return nullptr;
  // The ground test is negated: a target that stands on navigation ground gives null even when it
  // is in the building. A non-null result also proves the NPC, its AI record and the target
  // non-null, and the rules at the end rely on that.
  if (!building || ai_object_on_navmesh_ground(target, HOLD_BUILDING_TOLERANCE, nullptr)) return nullptr;
  return building;
}

// The caller says whether the goal is to acquire the target, because the goal being planned for
// need not be the one the NPC has now.
bool sidestep_possible_under(const human* target, npc* n, bool acquiring) {
  if (!n || !target || const_cast<human*>(target)->is_dead()) return false;
  const weapon_info* wi = human_get_weapon_info(n);
  if (!wi || !weapon_info_ammo_is_attack_type(wi) || wi->ammo_type == AMMO_THROWN || wi->ammo_type == AMMO_MELEE)
    return false;
  if (vector3_distance(n->position, target->position) > wi->range) return false;
  if (in_cover_state(n)) return false;
  // A cover node that the NPC holds rules out the sidestep only while it is acquiring a target;
  // under other goals the node is ignored as long as the NPC is not in the cover state.
  return !(acquiring && n->status.cover_node != OBJECT_HANDLE_NONE);
}

void sidestep_give_up(npc* n, const ai_action* self) {
  if (n && n->ai_info) ai_planner_suspend_action(&n->ai_info->planner, self, SIDESTEP_SUSPEND_MS);
}

// The relaxation of the stairwell search: a navpoint reached first, or reached again cheaper.
void reach(navpoint* m, navpoint* parent, float cost, int32_t stamp) {
  // The stamp tells this search's marks from those an earlier search left on the navpoint. With
  // another stamp the old cost and parent mean nothing and are overwritten, so no clearing pass
  // over the graph is needed.
  if (m->search_id == static_cast<uint32_t>(stamp)) {
    if (cost >= m->search_cost) return;
    m->search_cost = cost;
    m->route_prev = parent;
    // A navpoint still in the heap is moved up in place, because a second push would enter it
    // twice. One that is no longer open falls through and is pushed again with the cheaper cost.
    if (m->search_flags & NODE_HEAP_OPEN) {
      node_heap_sift_up(m->heap_index);
      return;
    }
  } else {
    m->search_id = static_cast<uint32_t>(stamp);
    m->search_cost = cost;
    m->route_prev = parent;
  }
  m->search_heuristic = 0.0f;  // uniform cost: the heap orders by the path cost alone
  m->search_flags = NODE_HEAP_OPEN;
  if (!node_heap_push(m)) m->search_flags = 0;  // a full heap: the search goes on with what it holds
}

// The override switch opens a link whatever its detour flag or the state of the navpoint behind
// it. The search drops null links before it asks.
bool link_open(const navpoint* n, int i) {
  if (nav_override_switch()) return true;
  return !(n->link_flags[i] & NAV_LINK_DETOUR_BLOCKED) && navpoint_usable(n->links[i]);
}

bool stairs_kind(uint8_t kind) { return kind == NAVPOINT_LADDER || kind == NAVPOINT_STAIRS; }

// The pair of consecutive stairs navpoints nearest the start on the path back from the goal.
bool stairwell_on_path(navpoint* goal, navpoint* start, navpoint** a, navpoint** b) {
  // The walk starts at the goal and each match overwrites the one before, so the last match,
  // nearest the start, stays. For a route start, S1, S2, S3, goal with three stairs navpoints, it
  // first finds S2 and S3, then S1 and S2, and returns a = S1 and b = S2: a is the end on the
  // NPC's side.
  bool found = false;
  int guard = 0;
  for (navpoint* at = goal; at && at != start && guard < PATH_GUARD; at = at->route_prev, ++guard) {
    navpoint* before = at->route_prev;
    if (before && before->navpoint_type == at->navpoint_type && stairs_kind(at->navpoint_type)) {
      *a = before;
      *b = at;
      found = true;
    }
  }
  return found;
}

// The cover nodes of the building that pass the stairwell filter, at most `capacity`.
int building_cover_nodes(object* building, npc* n, const navpoint* a, const navpoint* b, cover_node** out,
                         int capacity) {
  world& w = world_main();
  if (!w.objects) return 0;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_COVER_NODE];
  int count = 0;
  // The nodes are taken in list order until the array is full, so in a building with more matches
  // the later ones are not considered.
  for (int i = 0; i < list.count && count < capacity; ++i) {
    cover_node* c = cover_node_from_object(w.objects[list.items[i]]);
    if (c && c->parent_handle == building->handle && stairwell_cover_filter(c, n, a, b)) out[count++] = c;
  }
  return count;
}

// The record of the NPC's living focus target (false without one), the alert kept up.
bool focus_record(npc* n, combat_target_info* info) {
  if (!n || !n->ai_info) return false;
  combat_target_info_init(n, info);
  if (!combat_target_info_update(info, true)) return false;
  keep_alert(n);
  return true;
}

// The hold steps' entry: the target's believed location becomes the look target; a fresh entry
// stops the NPC.
int hold_enter(npc* n, const human* target, int32_t look, const ai_action* self, const ai_action* previous) {
  ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_ENEMY_LOCATION, look, AI_AIM_AUTOMATIC, -1);
  if (previous != self) ai_stop_moving(n->ai_info);
  return AI_STATUS_DONE;
}

}  // namespace

// Two entries work together: the last contact gives the age, the enemy location gives the
// position. Both must exist and the contact time must be valid. An age equal to the window still
// passes, and last_known is written only when the result is true.
bool hold_target_recently_seen(npc* n, const human* target, bool long_window, vector3* last_known) {
  const ai_awareness_entry* location = entry_of(n, target, AI_AW_ENEMY_LOCATION);
  const ai_awareness_entry* contact = entry_of(n, target, AI_AW_LAST_CONTACT);
  if (!location || !contact || !timestamp_valid(contact->time)) return false;
  const int32_t age = timestamp_time_since(contact->time);
  // missing: the awareness's event time; the window that it extends never applies.
  const int32_t window = in_cover_state(n) || long_window ? HOLD_LONG_WINDOW_MS : HOLD_SHORT_WINDOW_MS;
  if (age > window) return false;
  if (last_known) *last_known = location->position;
  return true;
}

bool sidestep_possible(const human* target, npc* n) {
  // Outside planning there is no goal context, so the NPC's current goal decides whether the
  // acquiring restriction applies.
  return sidestep_possible_under(target, n, n && ai_npc_current_goal_is(n, "acquire_target_goal"));
}

bool sidestep_find_point(npc* n, const human* target, int side, vector3* out) {
  if (!n || !target) return false;
  // Side 0 goes along the NPC's right axis, any other value the opposite way, so the SIDESTEP_LEFT
  // bit can be passed as it is.
  const float along = side == 0 ? SIDESTEP_DISTANCE : -SIDESTEP_DISTANCE;
  const vector3 candidate = n->position + n->orientation.right * along;
  vector3 ground = candidate;
  if (!ai_check_step_destination(n, candidate, &ground)) return false;
  // The line is tested from the ground point that the step check gave back, not from the raw
  // candidate, since that is where the NPC will stand.
  if (!combat_line_of_fire_from(n, ground, EYE_HEIGHT, target)) return false;
  *out = ground;
  return true;
}

// A uniform-cost search over the navpoint links, with straight distance as the cost. The caller
// must have claimed the node heap and must pass the stamp of its node_heap_begin. It fails when
// the goal can't be reached or when the route has no two consecutive stairs navpoints of the same
// type.
bool navpoint_path_find_stairwell(navpoint** a, navpoint** b, navpoint* start, navpoint* goal, int32_t stamp) {
  if (!a || !b || !start || !goal) return false;
  reach(start, nullptr, 0.0f, stamp);
  while (navpoint* at = node_heap_pop()) {
    // The goal is tested when it is popped, not when it is first reached: only then can no cheaper
    // route to it remain in the heap, and route_prev describes the final path.
    if (at == goal) return stairwell_on_path(goal, start, a, b);
    for (int i = 0; i < at->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* m = at->links[i];
      if (!m || !link_open(at, i)) continue;
      reach(m, at, at->search_cost + vector3_distance(at->position, m->position), stamp);
    }
  }
  return false;
}

// Takes the attached navpoints nearest to the NPC and to the target, which must belong to one
// network, and looks for the stairs between them. On false, a and b may still have been written,
// so callers must go by the result.
bool stairwell_find(navpoint** a, navpoint** b, npc* n) {
  human* target = n ? living(human_get_target(n)) : nullptr;
  object* building = target_building(n, target);
  if (!building) return false;
  float d2 = 0.0f;
  navpoint* own = object_find_nearest_attached_navpoint(building, n->position, false, &d2);
  navpoint* theirs = object_find_nearest_attached_navpoint(building, target->position, false, &d2);
  if (!own || !theirs || own->network_id != theirs->network_id) return false;
  const bool floors = std::fabs(own->position.y - theirs->position.y) >= STAIRWELL_FLOOR_HEIGHT;
  const npc_ai_info* ai = n->ai_info;
  // While the stairwell step runs, the adopted pair is kept without a new search, as long as the
  // floors still differ or the target's nearest navpoint is one of the pair. The plan thus
  // survives the target stepping onto the stairs, where the height difference may fall below a
  // floor.
  if (ai_npc_current_step_is(n, "stairwell cover")) {
    navpoint* held_a = navpoint_from_handle(ai->combat.stairwell[0]);
    navpoint* held_b = navpoint_from_handle(ai->combat.stairwell[1]);
    if (held_a && held_b && (floors || theirs == held_a || theirs == held_b)) {
      *a = held_a;
      *b = held_b;
      return true;
    }
  }
  // The claim comes last in the condition because nothing releases the heap on this early return.
  // Claimed first, it would stay taken whenever both are on one floor.
  if (!floors || !node_heap_claim("stairwell search")) return false;
  const bool found = navpoint_path_find_stairwell(a, b, own, theirs, node_heap_begin());
  node_heap_release();
  // The pair is read only after a successful search; before that it may still be null.
  return found && !outside_squad_area(n, (*a)->position);
}

// Accepts a node that allows firing, is near a in height and in plan, faces along the stairs from
// a toward b, and lies where the squad's orders let the NPC go. The cheap tests run before the two
// cover ratings.
bool stairwell_cover_filter(const cover_node* node, npc* n, const navpoint* a, const navpoint* b) {
  if (!node || !n || !n->ai_info || !a || !b || !(node->firing_flags & COVER_FIRE_ANY)) return false;
  if (std::fabs(node->position.y - a->position.y) > STAIRWELL_COVER_HEIGHT) return false;
  if (vector3_distance_squared_xz(node->position, a->position) > STAIRWELL_COVER_RANGE * STAIRWELL_COVER_RANGE)
    return false;
  vector3 d;
  // For a pair directly above each other, as on an upright ladder, there is no horizontal
  // direction, so no node passes.
  if (!horizontal_unit(a->position, b->position, &d) || vector3_dot(node->orientation.forward, d) < STAIRWELL_COVER_COS)
    return false;
  if (outside_squad_area(n, node->position)) return false;
  // Both points keep the height of a, because the direction is flat. One lies toward b, the other
  // on the opposite side, and the top rating of 2 against either is enough.
  const vector3 up_stairs = a->position + d * STAIRWELL_UP;
  const vector3 in_front = a->position - d * STAIRWELL_FRONT;
  return combat_cover_rate_against(node, n, up_stairs, true, true) == 2 ||
         combat_cover_rate_against(node, n, in_front, true, true) == 2;
}

// Keeps the NPC's present node if it still fits, otherwise draws a new one from the building. The
// choice goes into the step as the node handle, the pose and the mode; the NPC itself is not
// changed here.
bool stairwell_choose_cover(ai_step_context& step, ai_world_state& needed, npc* n, navpoint* a, navpoint* b) {
  object* building = a ? object_from_handle(a->parent_handle) : nullptr;
  if (!n || !b || !building || !object_is_building_mover(building)) return false;
  cover_node* node = cover_node_from_object(human_get_cover_node(n));
  int pose = -1;
  int mode = -1;
  // The pose and mode are assigned inside the condition, and the order matters: the mode is asked
  // for only with a valid pose, and both are left ready for the step when the node is kept.
  if (node && node->parent_handle == building->handle && stairwell_cover_filter(node, n, a, b) &&
      (pose = cover_pose_toward_point(a->position, node)) >= 0 &&
      (mode = cover_step_mode_for(node, pose, a->position)) >= 0) {
    const int current = ai_npc_cover_pose(n);
    if (in_cover_state(n) && current >= 0 && current != pose) ai_world_state_set(needed, WS_COVER_STANCE_ADJUSTED);
  } else {
    // A new node has to be reached, entered and stepped out of first, so these become extra
    // preconditions. A kept node adds at most the change of stance.
    ai_world_state_set(needed, WS_AT_COVER);
    ai_world_state_set(needed, WS_IN_COVER);
    ai_world_state_set(needed, WS_STEPPED_OUT_OF_COVER);
    cover_node* candidates[STAIRWELL_COVER_CANDIDATES];
    const int count = building_cover_nodes(building, n, a, b, candidates, STAIRWELL_COVER_CANDIDATES);
    // The empty case must leave before the draw, whose range would otherwise run from 0 to -1.
    if (count == 0) return false;
    node = candidates[random_int_range(0, count - 1)];
    pose = cover_pose_toward_point(a->position, node);
    mode = pose >= 0 ? cover_step_mode_for(node, pose, a->position) : -1;
    // Only the drawn node is tried: if it has no pose or mode toward the stairs, planning fails
    // even though other candidates might do.
    if (mode < 0) return false;
  }
  step.more_objects[0] = node->handle;
  step.words[0] = pose;
  step.words[1] = mode;
  return true;
}

// ---- hold position ----

hold_position_action::hold_position_action()
    : ai_action("hold position",
                ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                                   WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_TARGET_FLUSHED_OUT})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// Offered only out of cover, as the cover variant serves an NPC in cover. A penetrating weapon
// gets the long contact window, any other the short one.
int hold_position_action::base_cost(npc* n, const ai_goal_context& goal) {
  human* target = human_of(goal.target);
  if (!n || !n->ai_info || n->team == TEAM_VURUREDO || !target || in_cover_state(n)) return -1;
  if (!hold_target_recently_seen(n, target, human_weapon_penetrates(n), nullptr)) return -1;
  const ai_awareness* a = &n->ai_info->awareness;
  if (ai_building_distance(a) == 0.0f && !ai_object_on_navmesh_ground(n, HOLD_BUILDING_TOLERANCE, nullptr) &&
      ai_target_mover_in_reach(target, a, 0.0f, HOLD_BUILDING_TOLERANCE, nullptr)) {
    const float d2 = vector3_distance_squared_xz(n->position, target->position);
    // Too close to hold inside a shared building: under 4 horizontally, or under 7 with more than
    // 1 of height between them. At a distance of 6 the square is 36, so only the height decides;
    // at 8 it is 64 and the hold stays possible.
    if (d2 < 16.0f || (d2 < 49.0f && std::fabs(target->position.y - n->position.y) > 1.0f)) return -1;
  }
  return HOLD_POSITION_COST;
}

int hold_position_action::enter(npc* n, const ai_action* previous) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!entry_of(n, target, AI_AW_ENEMY_LOCATION)) return AI_STATUS_FAILED;
  keep_alert(n);
  // The stance stays as it is; the crouch in an allied player's line of fire is the attack's and is
  // not repeated here.
  const int32_t look = human_weapon_penetrates(n) ? AI_LOOK_OBJECT_AIMING : AI_LOOK_FACT_AIMING;
  return hold_enter(n, target, look, this, previous);
}

int hold_position_action::update(npc* n) {
  combat_target_info info;
  if (!focus_record(n, &info)) return AI_STATUS_FAILED;
  // Seeing the target is tested before the age of the contact, so that finding it again ends the
  // step as done even when the old contact has run out.
  if (perceived(n, info.target)) return AI_STATUS_DONE;
  const bool penetrating = human_weapon_penetrates(n);
  vector3 last_known;
  if (!hold_target_recently_seen(n, info.target, penetrating, &last_known)) return AI_STATUS_FAILED;
  vector3 toward;
  if (horizontal_unit(n->position, last_known, &toward) && vector3_dot(n->orientation.forward, toward) < TURN_COS)
    n->move_direction = toward;
  // A penetrating weapon fires through the target record, any other ranged weapon at the last
  // known point. Without a ranged weapon the NPC just keeps facing that way until the window
  // closes.
  if (penetrating)
    combat_try_fire(info, false);
  else if (human_has_ranged_weapon(n))
    combat_try_fire_at_point(n, last_known);
  return AI_STATUS_RUNNING;
}

// ---- hold in cover ----

hold_position_cover_action::hold_position_cover_action()
    : ai_action("hold in cover",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_IN_COVER,
                                   WS_STEPPED_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET,
                                   WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_TARGET_FLUSHED_OUT})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// An NPC in cover keeps its node and current pose; outside, it uses the node it already holds or
// searches for one against the last contact. A penetrating weapon is refused here and left to the
// hold in the open.
int hold_position_cover_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n,
                                          const ai_goal_context& goal, const ai_plan_node*) {
  human* target = human_of(goal.target);
  if (!n || !n->ai_info || n->team == TEAM_VURUREDO || riot_shield(n) || !target || human_weapon_penetrates(n))
    return -1;
  if (!hold_target_recently_seen(n, target, false, nullptr)) return -1;
  cover_node* node = cover_node_from_object(human_get_cover_node(n));
  int pose = -1;
  if (in_cover_state(n)) {
    if (!node) return -1;
    // With the target behind the node's front, or a node that allows no firing, stepping out is
    // dropped from the preconditions and the NPC holds as it is.
    if (vector3_dot(node->orientation.forward, target->position - n->position) <= 0.0f ||
        !(node->firing_flags & COVER_FIRE_ANY))
      ai_world_state_clear_bit(needed, WS_STEPPED_OUT_OF_COVER);
    pose = ai_npc_cover_pose(n);
  } else {
    const ai_awareness_entry* contact = entry_of(n, target, AI_AW_LAST_CONTACT);
    if (!contact) return -1;
    const vector3 p = contact->position;
    if (node) {
      if (!(node->firing_flags & COVER_FIRE_ANY)) ai_world_state_clear_bit(needed, WS_STEPPED_OUT_OF_COVER);
    } else {
      combat_cover_request request;
      request.threat = p;
      request.desired_distance = ai_tweaks_get().ai_cover_dist_hold_position;
      const vector3 to_target = target->position - p;
      const float length = vector3_length(to_target);
      const float move = std::min(request.desired_distance, SECOND_THREAT_MAX);
      request.has_second_threat = true;
      // The second threat lies from the last contact toward the target, at most 2 away and never
      // beyond the target. If the target is 5 away and the desired distance is at least 2, the
      // factor is 2/5; if it is 1 away, the point is the target's own position. A length of zero
      // would divide by zero, so the contact itself is used.
      request.second_threat = length > 0.0f ? p + to_target * (std::min(move, length) / length) : p;
      // A quarter of the squared distance is the square of half the distance: with the contact 10
      // away the cap is 25, which means 5.
      request.min_distance_squared_cap = vector3_distance_squared(n->position, p) * 0.25f;
      node = combat_cover_search(n, request);
      if (!node) return -1;
    }
    pose = cover_pose_toward_point(p, node);
  }
  if (pose < 0) return -1;
  step.objects[0] = node->handle;
  step.words[0] = pose;
  return HOLD_IN_COVER_COST;
}

// Planning only noted the node and pose in the step; the NPC takes them over here, once the plan
// is really chosen.
void hold_position_cover_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  combat_cover_adopt(n, step.objects[0], step.words[0]);
}

int hold_position_cover_action::enter(npc* n, const ai_action* previous) {
  combat_target_info info;
  if (!focus_record(n, &info)) return AI_STATUS_FAILED;
  return hold_enter(n, info.target, AI_LOOK_FACT_AIMING, this, previous);
}

int hold_position_cover_action::update(npc* n) {
  combat_target_info info;
  if (!focus_record(n, &info)) return AI_STATUS_FAILED;
  if (perceived(n, info.target)) return AI_STATUS_DONE;
  vector3 last_known;
  if (!hold_target_recently_seen(n, info.target, human_weapon_penetrates(n), &last_known) ||
      !human_has_ranged_weapon(n))
    return AI_STATUS_FAILED;
  combat_try_fire_at_point(n, last_known);
  return AI_STATUS_RUNNING;
}

// ---- sidestep ----

sidestep_action::sidestep_action()
    : ai_action("sidestep",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER,
                                   WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_TARGET_FLUSHED_OUT})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int sidestep_action::base_cost(npc* n, const ai_goal_context& goal) {
  return n && sidestep_possible_under(human_get_target(n), n, acquire_goal(goal.goal)) ? SIDESTEP_COST : -1;
}

// Returns running until a side is settled, and counts on being entered again with itself as the
// previous action. Each attempt tests one side, so checking both takes at least two calls.
int sidestep_action::enter(npc* n, const ai_action* previous) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!sidestep_possible(target, n) || perceived(n, target)) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  uint8_t& state = ai->combat.sidestep;
  // The side is drawn and the tried bit cleared only on a fresh entry. Doing it on a repeated one
  // would forget which side has already failed.
  if (previous != this) {
    ai_awareness_set_target(&ai->awareness, target->handle, AI_AW_ENEMY_LOCATION, AI_LOOK_OBJECT_AIMING,
                            AI_AIM_AUTOMATIC, -1);
    state = random_bool() ? SIDESTEP_LEFT : 0;
  }
  keep_alert(n);
  // Without budget the state stays untouched, so waiting does not use up a side.
  if (!ai_budget_take(ai_budget(AI_BUDGET_COMBAT))) return AI_STATUS_RUNNING;
  vector3 point;
  if (sidestep_find_point(n, target, state & SIDESTEP_LEFT, &point)) {
    ai->combat.action_position = point;
    vector3 toward;
    if (horizontal_unit(n->position, point, &toward)) ai_move_direct(toward, ai, GAIT_WALK, -1, -1.0f);
    if (ai->planner.plan) ai_planner_set_lock(&ai->planner, true);
    timestamp_set(ai->combat.action_time, SIDESTEP_MOVE_MS);
    return AI_STATUS_DONE;
  }
  if (state & SIDESTEP_OTHER_TRIED) {
    sidestep_give_up(n, this);
    return AI_STATUS_FAILED;
  }
  // Flips the side and marks that the second one is now being tried: left becomes right, right
  // becomes left, each with SIDESTEP_OTHER_TRIED set. If that side fails too, the test above ends
  // the step and suspends it.
  state = static_cast<uint8_t>(((state & SIDESTEP_LEFT) ^ SIDESTEP_LEFT) | SIDESTEP_OTHER_TRIED);
  return AI_STATUS_RUNNING;
}

// The step's direct move ends with the step: nothing else stops a move without a path, and the
// soldier would walk on the same way under whatever it does next.
int sidestep_action::update(npc* n) {
  human* target = n && n->ai_info ? living(human_get_target(n)) : nullptr;
  // The timer set in enter bounds the walk, so an NPC that is held up on the way does not push on
  // forever.
  if (!target || !ai_timer_running(n->ai_info->combat.action_time)) {
    if (n && n->ai_info) ai_stop_moving(n->ai_info);
    sidestep_give_up(n, this);
    return AI_STATUS_FAILED;
  }
  keep_alert(n);
  if (perceived(n, target)) {
    ai_stop_moving(n->ai_info);
    return AI_STATUS_DONE;
  }
  const vector3 point = n->ai_info->combat.action_position;
  // Arriving without having seen the target is a failure, and the suspension keeps the planner
  // from choosing the same sidestep again at once. Only seeing the target on the way counts as
  // done.
  if (vector3_distance_squared_xz(n->position, point) < SIDESTEP_ARRIVED_SQUARED) {
    ai_stop_moving(n->ai_info);
    sidestep_give_up(n, this);
    return AI_STATUS_FAILED;
  }
  vector3 toward;
  if (horizontal_unit(n->position, point, &toward)) ai_move_direct(toward, n->ai_info, GAIT_WALK, -1, -1.0f);
  return AI_STATUS_RUNNING;
}

// ---- stairwell cover ----

hold_stairwell_cover_action::hold_stairwell_cover_action()
    : ai_action(
          "stairwell cover",
          ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_STEPPED_OUT_OF_COVER,
                             WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
          ai_world_state_of({WS_IN_STAIRWELL_COVER})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// Finds the stairs first, then the cover for them, and records both in the step. These choices
// depend on the NPC's current target, while the contact age is checked for the target of the goal.
int hold_stairwell_cover_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n,
                                           const ai_goal_context& goal, const ai_plan_node*) {
  if (!n || !n->ai_info || riot_shield(n)) return -1;
  navpoint* a = nullptr;
  navpoint* b = nullptr;
  if (!stairwell_find(&a, &b, n)) return -1;
  step.objects[0] = a->handle;
  step.objects[1] = b->handle;
  if (!stairwell_choose_cover(step, needed, n, a, b)) return -1;
  // When acquiring, the age of the last contact does not matter; any other goal needs a contact
  // within the long window.
  if (acquire_goal(goal.goal)) return STAIRWELL_COVER_COST;
  const ai_awareness_entry* contact = entry_of(n, human_of(goal.target), AI_AW_LAST_CONTACT);
  if (!contact || !timestamp_valid(contact->time) || timestamp_time_since(contact->time) > HOLD_LONG_WINDOW_MS)
    return -1;
  return STAIRWELL_COVER_COST;
}

void hold_stairwell_cover_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!n || !n->ai_info) return;
  combat_cover_adopt(n, step.more_objects[0], step.words[0]);
  // These handles are what stairwell_find reads back while the step runs, so the pair stays the
  // same when the plan is worked out again.
  n->ai_info->combat.stairwell[0] = step.objects[0];
  n->ai_info->combat.stairwell[1] = step.objects[1];
}

int hold_stairwell_cover_action::enter(npc* n, const ai_action*) {
  human* target = n && n->ai_info ? living(human_get_target(n)) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_ENEMY_LOCATION, AI_LOOK_NOTHING,
                          AI_AIM_AUTOMATIC, -1);
  return AI_STATUS_DONE;
}

// Only waits: it neither moves nor fires, and it has no time limit of its own. It ends when the
// target is perceived, dies or is lost.
int hold_stairwell_cover_action::update(npc* n) {
  human* target = n && n->ai_info ? living(human_get_target(n)) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  return perceived(n, target) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

// ---- the rules ----

grenade_flushes_out_enemy_rule::grenade_flushes_out_enemy_rule()
    : ai_production_rule("grenade = flush out", ai_world_state_of({WS_GRENADE_THROWN}),
                         ai_world_state_of({WS_TARGET_FLUSHED_OUT})) {}

int grenade_flushes_out_enemy_rule::base_cost(npc* n, const ai_goal_context&) {
  // missing: the human's no-explosives flag; only the low stance refuses.
  if (!n || n->posture == STANCE_LOW) return -1;
  const ai_awareness_entry* contact = entry_of(n, human_get_target(n), AI_AW_LAST_CONTACT);
  if (!contact || !timestamp_valid(contact->time) || timestamp_time_since(contact->time) > HOLD_SHORT_WINDOW_MS)
    return -1;
  // A contact marked as suspected is refused even when it is recent.
  return (contact->flags & AI_AW_F_SUSPECTED) ? -1 : GRENADE_FLUSHES_OUT_COST;
}

hold_stairwell_rule::hold_stairwell_rule()
    : ai_production_rule("stairwell = flush out", ai_world_state_of({WS_IN_STAIRWELL_COVER}),
                         ai_world_state_of({WS_TARGET_FLUSHED_OUT})) {}

// Uses the same building test as the stairwell search but runs no search, so the cost stays cheap.
// Whether there are stairs and cover is settled when the stairwell step is planned.
int hold_stairwell_rule::base_cost(npc* n, const ai_goal_context& goal) {
  return target_building(n, living(human_of(goal.target))) ? STAIRWELL_FLUSHES_OUT_COST : -1;
}

stairwell_acquire_rule::stairwell_acquire_rule()
    : ai_production_rule("stairwell = acquire", ai_world_state_of({WS_IN_STAIRWELL_COVER}),
                         ai_world_state_of({WS_TARGET_ACQUIRED})) {}

// Applies only when the squad is bound to a squad area and the target stands outside it: waiting
// at the stairs then counts as acquiring a target the NPC may not go after.
int stairwell_acquire_rule::base_cost(npc* n, const ai_goal_context& goal) {
  human* target = living(human_of(goal.target));
  if (!target_building(n, target)) return -1;
  // The AI record can be read without a test here, because target_building has already returned
  // null for an NPC without one.
  const object* bound = ai_get_squad_target_object(n->ai_info);
  if (!bound || bound->type != OBJECT_TYPE_SQUAD_AREA) return -1;
  return ai_position_clear_of_squad_target(n->ai_info, target->position, 0.0f) ? STAIRWELL_ACQUIRES_COST : -1;
}
