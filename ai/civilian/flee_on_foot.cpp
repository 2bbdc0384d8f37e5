/*
 * Gets an NPC away from the danger in its current awareness entry: in short sprints over the mesh,
 * out of a building, to a cover node where it cowers, or back to a human it follows. Costing a
 * cover or building step writes only into the plan step; adopting the plan copies the choice into
 * the NPC's flee record, and the updates read it from there. The plain flight needs no such choice
 * and picks its legs during update, one candidate per call. Steps that find no way suspend their
 * own or a related action, so that the next plan has to differ.
 */
#include "ai/civilian/flee_on_foot.h"

#include <cmath>

#include "ai/ai_world_queries.h"
#include "ai/civilian/danger_reactions.h"
#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_probes.h"
#include "ai/combat/cover_search.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/behaviour_counts.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "base/geometry.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cowering.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "physics/queries.h"
#include "weapons/item.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int MOVE_SPRINT = 3;
constexpr int MOVE_RUN = 2;
constexpr int STANCE_STANDING = 0;
constexpr uint8_t SUBTYPE_PROJECTILE = 8;
constexpr uint32_t ENTRY_FLAG_12 = 1u << 12;
constexpr uint32_t REACTION_BIT_10 = 1u << 10;
constexpr int32_t CATCH_BREATH_MIN_MS = 1500;
constexpr int32_t CATCH_BREATH_MAX_MS = 3000;
constexpr int32_t CATCH_BREATH_STEP_AGE_MS = 2000;
constexpr float ON_MESH_EDGE = 0.25f;
constexpr float LOOK_MARGIN = 100.0f;
constexpr float DESTINATION_NEAR_SQUARED = 0.25f;
constexpr float DESTINATION_HEIGHT = 1.0f;
constexpr float GROUND_MARGIN = 1.25f;
constexpr float COS_60 = 0.50002f;  // cos(1.04718)
constexpr float NEAR_NODE_SQUARED = 1.0f;
constexpr float UNSAFE_DANGER_SQUARED = 56.25f;     // 7.5 m
constexpr float UNSAFE_EXPLOSION_SQUARED = 100.0f;  // 10 m
constexpr float UNSAFE_DAMAGE_SQUARED = 6.25f;      // 2.5 m
constexpr float UNSAFE_SOUND_SQUARED = 12.25f;      // 3.5 m
constexpr float UNSAFE_VEHICLE_SQUARED = 100.0f;    // 10 m
constexpr int CUSTOM_TRAPPED = 1;
constexpr int CUSTOM_JAILED = 2;
constexpr uint8_t BLOCK_REASON_FAILED_PATH = 2;
// The heavy-vehicle filter: flags 5 and 10, one of 12 and 19, not 6.
const ai_awareness_filter HEAVY_VEHICLE_FILTER = {(1u << 5) | (1u << 10), (1u << 12) | (1u << 19), 1u << 6};

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }

// A zero horizontal length gives the zero vector instead of a division by zero. Dot products with
// it are then 0, so a node straight above the NPC counts as neither ahead nor behind.
vector3 flat_unit(const vector3& v) {
  vector3 f{v.x, 0.0f, v.z};
  const float length = vector3_length(f);
  return length > 0.0f ? f * (1.0f / length) : vector3{0.0f, 0.0f, 0.0f};
}

const ai_action* action_of(const char* class_name) {
  const int index = ai_action_row_find(class_name);
  return index >= 0 ? ai_actions().actions[index] : nullptr;
}

// A name without a row in the action table suspends nothing. The AI record is used unchecked, so
// callers must have tested it first.
void suspend(npc* n, const char* class_name, int32_t ms) {
  if (const ai_action* a = action_of(class_name)) ai_planner_suspend_action(&n->ai_info->planner, a, ms);
}

// Soldiers say "voc_panic" unless a bomb reaction is pending and not yet due.
void panic_line(npc* n) {
  if (n->team == TEAM_CIVILIAN) return;
  const ai_reaction_request& r = n->ai_info->reaction;
  if ((r.reasons & REACTION_BIT_10) && ai_timer_running(r.expiry)) return;
  ai_say(n, "voc_panic");
}

// Without a current target the look state stays as it was; a caller that wants the look dropped
// has to clear it itself.
void look_at_current_target(npc* n) {
  ai_awareness* a = &n->ai_info->awareness;
  object* target = ai_awareness_current_target(a);
  if (!target) return;
  ai_look_at_object(a, target, false, -1.0f, true);
  ai_set_look_state(a, AI_LOOK_OBJECT, -1, -1);
}

// The NPC's foot cell, when one holds it or lies within 0.25 of it.
nav_cell* standing_cell(const vector3& position) {
  nav_handle handle = NAV_HANDLE_NONE;
  nav_cell* cell = nav_find_nearest_cell(position, NAV_MESH_FOOT, &handle, true, NAV_ALLOW_ALL, nullptr);
  if (!cell) return nullptr;
  if (nav_cell_contains_point_xz(cell, position.x, position.z)) return cell;
  // The edge distance is compared with 0.25 squared, 0.0625, so it must be a squared distance too.
  return nav_cell_edge_distance(position, cell) <= ON_MESH_EDGE * ON_MESH_EDGE ? cell : nullptr;
}

// The horizontal squared distance from the point to the object's box in its own frame.
float local_box_distance_squared(object* o, const vector3& point) {
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  // Dotting the offset with the object's three axes turns it into the object's own frame, where
  // the box is axis-aligned. This keeps the distance right for a rotated object.
  const vector3 d = point - o->position;
  const vector3 local{vector3_dot(d, o->orientation.right), vector3_dot(d, o->orientation.up),
                      vector3_dot(d, o->orientation.forward)};
  return bbox_distance_squared_xz(lo, hi, local);
}

bool building_with_navpoints(object* o) {
  // Type and subtype are both tested before the cast below, which is valid for a mover alone.
  if (!o || o->type != OBJECT_TYPE_MOVER || o->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return false;
  return (static_cast<zvk_mover*>(o)->ai_host_flags & AI_HOST_HAS_NAVPOINTS) != 0;
}

bool is_projectile(const object* o) { return o && o->type == OBJECT_TYPE_ITEM && o->subtype == SUBTYPE_PROJECTILE; }

// Starts the next leg's timer, and holds or pushes the catch-breath step.
void end_leg(npc* n) {
  npc_ai_info* info = n->ai_info;
  const bool in_place = (info->flee.flags & AI_FLEE_COWERING_IN_PLACE) != 0;
  // The next leg starts again at retreat candidate 0. Without this reset it would go on from the
  // candidate that ended the last one.
  info->flee.step_counter = 0;
  if (in_place)
    timestamp_set_random(info->combat.action_time, FLEE_COWER_LEG_MIN_MS, FLEE_COWER_LEG_MAX_MS);
  else
    timestamp_set_random(info->combat.action_time, FLEE_LEG_MIN_MS, FLEE_LEG_MAX_MS);
  // While the NPC cowers in place, or flees debris, the catch-breath time falls due at once; a
  // running NPC has it pushed ahead instead.
  if (in_place || ai_npc_current_goal_is(n, "flee_debris_goal"))
    timestamp_set(info->flee.catch_breath_time, 0);
  else
    ai_catch_breath_push(n);
}

// Nowhere to run: an armed NPC gives the flight up for 5000 ms; an unarmed one cowers facing the
// threat. 0 for the armed one, else -1 (go on to the leg's end).
int cower_in_place(npc* n, const vector3& away) {
  npc_ai_info* info = n->ai_info;
  ai_stop_moving(info);
  // The flag is set before the weapon test, so it stays set when an armed NPC gives up here. The
  // enter of the next flight clears it.
  info->flee.flags |= AI_FLEE_COWERING_IN_PLACE;
  const vector3 facing = away * -1.0f;
  const int slot =
      vector3_dot(n->orientation.right, away) > 0.0f ? TRANSITION_SLOT_TURN_RIGHT : TRANSITION_SLOT_TURN_LEFT;
  if (human_get_weapon(n)) {
    // Without the suspension the planner could choose the same flight again at once and end at the
    // same dead end.
    suspend(n, "flee_action", FLEE_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  n->cower_release = false;
  n->cowering = true;
  n->cower_reference = OBJECT_HANDLE_NONE;
  human_start_cowering(n, false);
  // missing: the animation controller's heading blend; the turn is a look.
  (void)slot;
  // The look point lies one unit from the NPC on the threat's side: with away (0, 0, 1) it is the
  // NPC's position plus (0, 0, -1).
  human_set_look_target(n->position + facing, n, false, 0.0f);
  return -1;
}

// A new leg over the retreat candidates: 2 while candidates are tried, 0 when the flight fails.
int new_leg(npc* n, const vector3& away, object* threat) {
  npc_ai_info* info = n->ai_info;
  // missing: the release of the vehicles' navigation detours here; the path search goes round a
  // vehicle the NPC flees from.
  (void)threat;
  vector3 direction, point;
  // The counter is the index of the candidate to try. Each call tries one and returns, which
  // spreads the probes over several updates; the leg timer is not restarted until a candidate is
  // taken or all have been refused.
  const int k = info->flee.step_counter;
  const int r = ai_retreat_candidate(n, away, k, FLEE_STEP, FLEE_REACH, &direction, &point, nullptr);
  if (r == PROBE_FAILED) {
    ++info->flee.step_counter;
    return AI_STATUS_RUNNING;
  }
  if (r == PROBE_FOUND) {
    // An NPC already moving at a run or faster refuses a direction more than 90 degrees off its
    // movement. Moving along (0, 0, 1), a candidate along (0, 0, -1) gives -1 and the next index
    // is tried.
    if (n->move_mode > 1 && vector3_dot(direction, n->move_direction) < 0.0f) {
      ++info->flee.step_counter;
      return AI_STATUS_RUNNING;
    }
    // A way out has been found, perhaps after a spell of cowering, so both the human's cowering
    // and the flee flag must go before it runs. With the flag left set, update would wait out the
    // timer without checking the run.
    human_clear_cowering(n);
    info->flee.flags &= static_cast<uint8_t>(~AI_FLEE_COWERING_IN_PLACE);
    info->flee.destination = point;
    ai_move_by_path(info, point, nullptr, MOVE_SPRINT, STANCE_STANDING);
  } else if (!(info->flee.flags & AI_FLEE_COWERING_IN_PLACE)) {
    // No candidate is left. An unarmed NPC starts to cower and goes on to the timer below; one
    // that cowers already skips this and only gets a new timer, so it tries all directions again
    // when that runs out.
    if (cower_in_place(n, away) == AI_STATUS_FAILED) return AI_STATUS_FAILED;
  }
  end_leg(n);
  return AI_STATUS_RUNNING;
}

}  // namespace

// ---- the shared steps ----

void ai_clear_look_target(npc* n) {
  if (!n) return;
  // The target handle and the look point are separate, and both are reset; clearing one would
  // leave the other in force.
  n->look_target = OBJECT_HANDLE_NONE;
  human_set_look_target(vector3{0.0f, 0.0f, 0.0f}, n, false, 0.0f);
}

bool heavy_vehicle_entry(uint32_t entry_flags) { return ai_awareness_filter_passes(HEAVY_VEHICLE_FILTER, entry_flags); }

void ai_watchful_posture(npc* n) {
  if (!info_of(n)) return;
  look_at_current_target(n);
}

void ai_rearm_weapon(npc* n) {
  // Applies to an empty-handed member of this team alone; without a remembered inventory entry it
  // stays empty-handed.
  if (!n || n->team != TEAM_VIZ || human_get_weapon(n)) return;
  if (n->previous_inventory_entry) human_select_inventory_entry(n, n->previous_inventory_entry);
}

void ai_catch_breath_push(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  timestamp& t = info->flee.catch_breath_time;
  // Called on each update of a running step, this keeps moving the time 1500 to 3000 ms ahead, so
  // it cannot pass while the calls go on. A time that had already passed when the step began is
  // left so for the first 2000 ms: at a step age of 500 ms it stays passed, at 2000 ms it is set
  // anew.
  const int32_t age = ai_npc_step_age_ms(n);
  // Not passed yet (an unset time never passes), or passed while the step has run 2000 ms or more.
  if (!timestamp_elapsed(t) || age >= CATCH_BREATH_STEP_AGE_MS)
    timestamp_set_random(t, CATCH_BREATH_MIN_MS, CATCH_BREATH_MAX_MS);
}

// ---- the threat and the way out ----

int flee_building_rule(bool dead, float box_distance_squared) {
  // A dead building has its own reach. The limit itself still counts as near: a squared distance
  // equal to the squared reach gives 2, go on fleeing, and anything beyond gives 1.
  const float reach = dead ? FLEE_DEAD_BUILDING_REACH : FLEE_BUILDING_REACH;
  return box_distance_squared <= reach * reach ? 2 : 1;
}

bool flee_ignores_projectile(bool civilian, bool projectile, uint32_t entry_flags) {
  // Civilians run from every projectile; the others do so only when the entry carries flag 12.
  return !civilian && projectile && !(entry_flags & ENTRY_FLAG_12);
}

// Returns 0 when there is no usable danger, 1 when there is one but it needs no flight, and 2 when
// the flight goes on. The point and the direction are written only for 2, so callers must test the
// result before reading them. The threat pointer may be null and is filled in for 1 as well.
int flee_threat_point(npc* n, vector3* point, vector3* away, object** threat) {
  npc_ai_info* info = info_of(n);
  if (threat) *threat = nullptr;
  if (!info) return 0;
  ai_awareness* a = &info->awareness;
  ai_awareness_entry* e = ai_awareness_current_entry(a);
  object* t = ai_awareness_current_target(a);
  if (threat) *threat = t;
  if (!e) return 0;
  if (!t) {
    // The entry has outlived its object. It is dropped here so that it cannot stay the current
    // danger and fail each later flight; the entry pointer must not be used after this.
    ai_awareness_forget_handle(a, e->handle);
    return 0;
  }
  if (building_with_navpoints(t)) {
    // Nearness is measured to the building's box, while the escape direction further down runs
    // from the building's position.
    if (flee_building_rule(t->is_dead(), object_box_distance_squared(n->position, t)) == 1) return 1;
    *point = t->position;
    *away = flat_unit(n->position - t->position);
    return 2;
  }
  if (flee_ignores_projectile(n->team == TEAM_CIVILIAN, is_projectile(t), e->flags)) return 1;
  vector3 closest;
  // Takes the point nearest to the NPC on the line from where the danger was noted to where it is
  // now. With the entry at (0, 0, 0), the object at (10, 0, 0) and the NPC at (4, 0, 3), the point
  // is (4, 0, 0) and away is (0, 0, 1): the NPC leaves the line sideways.
  segment_closest_point(closest, n->position, e->position, t->position);
  *point = closest;
  *away = flat_unit(n->position - closest);
  return 2;
}

navpoint* building_exit_navpoint(const ai_plan_node* node, npc* n, object* building) {
  // Walks from the given plan node up through its parents and takes the first step whose first
  // object is a navpoint of a crossing kind. Other steps keep other objects in that slot, which is
  // why a failed lookup just moves on. With no node, or no match, the building is asked for an
  // exit near the NPC.
  for (const ai_plan_node* p = node; p; p = p->parent) {
    // missing: the closing of navpoints (ai/navigation/nav_blocked_navpoints.h); every exit is open.
    navpoint* np = navpoint_from_handle(p->step.objects[0]);
    if (!np) continue;
    const int kind = np->navpoint_type;
    if (kind == NAVPOINT_TRANSITION || kind == NAVPOINT_LADDER_TRANSITION || kind == 21 ||
        kind == NAVPOINT_TRANSITION_JUMP || kind == NAVPOINT_TRANSITION_LEAP_OVER)
      return np;
  }
  return building && n ? object_find_exit_navpoint(building, n->position, true) : nullptr;
}

// ---- defensive cover ----

bool defensive_cover_filter(cover_node* node, const defensive_cover_filter_record& r) {
  // A node has to pass every test here; the distance tests apply only to those of entry and danger
  // that are given.
  if (!node || !r.n) return false;
  // A node reached over building navpoints stands for one inside a building.
  if (node->firing_flags & COVER_BY_NAVPOINTS) return false;
  if (node->state_flags & COVER_NODE_LOW) return false;
  // missing: the buildings' owning team; every node passes the civilians' team test.
  if (!cover_node_protects(node, r.n->handle, r.threat_point, true)) return false;
  if (r.entry && vector3_distance_squared(node->position, r.entry->position) < r.min_distance_squared) return false;
  if (r.danger) {
    // A building is measured to its box, since its position can be far from its walls. With a
    // minimum of 5 and a box reaching 10 each way, a node 12 out along one axis is 2 from the
    // wall: 4 is below 25 and the node is refused, though its distance to the position, 144, would
    // pass.
    const float d2 = r.danger->subtype == OBJECT_SUBTYPE_BUILDING_MOVER && r.danger->type == OBJECT_TYPE_MOVER
                         ? local_box_distance_squared(r.danger, node->position)
                         : vector3_distance_squared(node->position, r.danger->position);
    if (d2 < r.min_distance_squared) return false;
  }
  return !cover_node_spot_blocked(node);
}

// Either the entry or the danger may be null, but not both. Null comes back when no node passes.
cover_node* find_defensive_cover_node(npc* n, ai_awareness_entry* entry, object* danger, float min_distance,
                                      float radius) {
  if (!n || (!entry && !danger)) return nullptr;
  defensive_cover_filter_record r;
  r.n = n;
  r.entry = entry;
  r.danger = danger;
  r.min_distance_squared = min_distance * min_distance;
  // With both known, a node must protect from the point of the danger's line that is nearest to
  // the NPC, the same choice as in flee_threat_point.
  if (entry && danger)
    segment_closest_point(r.threat_point, n->position, entry->position, danger->position);
  else
    r.threat_point = entry ? entry->position : danger->position;
  if (danger) danger->get_local_bbox(&r.box_min, &r.box_max);
  cover_node* own = cover_node_from_object(human_get_cover_node(n));
  // The node the NPC already holds wins without any comparison, even if a nearer one exists. This
  // keeps it from changing nodes at each new plan.
  if (own && defensive_cover_filter(own, r)) return own;
  const vector3 extent{radius, radius, radius};
  object_handle found[COVER_NODE_QUERY_MAX];
  // The query covers a cube, whose corners lie beyond the radius, so the loop tests the true
  // distance again.
  const int count = cover_node_query_box(n->position - extent, n->position + extent, found, COVER_NODE_QUERY_MAX);
  const vector3 towards = flat_unit((entry ? entry->position : danger->position) - n->position);
  cover_node* best = nullptr;
  float best_d2 = 0.0f;
  int passed = 0;
  // The limit counts nodes that pass the filter, including those then dropped for their direction.
  // The search can therefore end before the whole list is seen, and the result is the nearest of
  // the nodes looked at.
  for (int i = 0; i < count && passed < DEFENSIVE_COVER_NODES_MAX; ++i) {
    cover_node* node = cover_node_from_handle(found[i]);
    if (!node) continue;
    const float d2 = vector3_distance_squared(node->position, n->position);
    if (d2 > radius * radius || !defensive_cover_filter(node, r)) continue;
    ++passed;
    // Drops nodes within about 60 degrees of the way to the danger, so the NPC does not run
    // towards it. With the danger along (1, 0, 0), a node along (0.8, 0, 0.6) gives 0.8 and is
    // dropped; one along (0, 0, 1) gives 0 and stays.
    if (vector3_dot(flat_unit(node->position - n->position), towards) > COS_60) continue;
    if (!best || d2 < best_d2) {
      best = node;
      best_d2 = d2;
    }
  }
  return best;
}

bool defensive_cover_still_safe(npc* n, object* danger, cover_node* node) {
  if (!n || !n->ai_info || !node) return false;
  const vector3& at = node->position;
  // From 7.5 m on the danger itself no longer matters; nearer than that the node must protect from
  // it.
  if (danger && vector3_distance_squared(danger->position, at) < UNSAFE_DANGER_SQUARED &&
      !cover_node_protects(node, n->handle, danger->position, false))
    return false;
  const ai_awareness* a = &n->ai_info->awareness;
  // Looks through one kind of awareness entry for one that spoils the node. Distances run from the
  // node, not from the NPC, and the limit itself is still fine: an explosion 9 m away gives 81,
  // below 100, and spoils it, one at exactly 10 m does not.
  auto any_within = [&](int kind, float limit_squared, bool (*excused)(cover_node*, const ai_awareness_entry*)) {
    for (ai_awareness_entry* e = ai_awareness_head(a, kind); e; e = ai_awareness_next_entry(a, e)) {
      if (vector3_distance_squared(e->position, at) >= limit_squared) continue;
      if (kind == AI_AW_VEHICLE && !ai_awareness_filter_passes(HEAVY_VEHICLE_FILTER, e->flags)) continue;
      if (excused && excused(node, e)) continue;
      return true;
    }
    return false;
  };
  // A usable node whose protection arc faces the sound or the unfriendly human still shields it.
  auto shielded = [](cover_node* c, const ai_awareness_entry* e) {
    return ai_timer_elapsed(c->available_from) && cover_node_in_defensive_arc(flat_unit(e->position - c->position), c);
  };
  // Sounds and unfriendly humans are excused when the node shields from them. Explosions, damage
  // taken and heavy vehicles are not: near enough, they rule the node out whichever way it faces.
  return !any_within(AI_AW_EXPLOSION, UNSAFE_EXPLOSION_SQUARED, nullptr) &&
         !any_within(AI_AW_LAST_DAMAGE_TAKEN, UNSAFE_DAMAGE_SQUARED, nullptr) &&
         !any_within(AI_AW_COMBAT_SOUND, UNSAFE_SOUND_SQUARED, shielded) &&
         !any_within(AI_AW_UNFRIENDLY, UNSAFE_SOUND_SQUARED, shielded) &&
         !any_within(AI_AW_VEHICLE, UNSAFE_VEHICLE_SQUARED, nullptr);
}

vector3 defensive_cover_step_point(const cover_node* node) {
  // The node's front point is where it meets the navigation mesh.
  const vector3 front = node->nav_cell >= 0 ? node->nav_position : node->position;
  const vector3 to_node = node->position - front;
  const float length = vector3_length(to_node);
  // A node without a mesh cell uses its own position as front, which makes the length 0; returning
  // here also keeps that case out of the division below. Otherwise the point lies one step length
  // from the front towards the node.
  if (length < DEFENSIVE_COVER_STEP) return node->position;
  return front + to_node * (DEFENSIVE_COVER_STEP / length);
}

// ---- flee! ----

flee_action::flee_action() : civilian_row_action("flee_action") {}

int flee_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // When a new plan continues with the same action, the current leg, its timer and its flags must
  // survive, and the flight must not be counted or voiced twice.
  if (previous == this) return AI_STATUS_DONE;
  info->flee.combat_active_time = timestamp{};
  // The timer is due at once, so the first update chooses a leg instead of waiting.
  timestamp_set(info->combat.action_time, 0);
  info->flee.step_counter = 0;
  info->flee.destination = n->position;
  info->flee.flags &= static_cast<uint8_t>(~(AI_FLEE_COWERING_IN_PLACE | AI_FLEE_OFF_MESH));
  if (n->team == TEAM_CIVILIAN) ai_behaviour_count_flight(n->handle);
  panic_line(n);
  ai_rearm_weapon(n);
  return AI_STATUS_DONE;
}

int flee_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  ai_awareness* a = &info->awareness;
  if (ai_npc_current_goal_is(n, "flee_debris_goal"))
    for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_EXISTS); e; e = ai_awareness_next_entry(a, e))
      e->flags |= 0x1 | 0x2;
  vector3 point, away;
  object* threat = nullptr;
  const int r = flee_threat_point(n, &point, &away, &threat);
  // The results 0 and 1 end the step and are handed on as its status.
  if (r != 2) return r;
  if (ai_timer_running(info->combat.action_time)) {
    if (threat) {
      human_refresh_alert_timer(n, 0, true);
      vector3 lo, hi;
      threat->get_local_bbox(&lo, &hi);
      // The diagonal is horizontal. A box of 3 by 4 gives 5, so the NPC looks back while the
      // squared distance is below 105, about 10.2 m.
      const float diagonal = std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.z - lo.z) * (hi.z - lo.z));
      // A squared distance compared with a length plus 100, as the look rule has it: it only
      // decides whether the runner looks back at the threat (about the first 10 m).
      if (vector3_distance_squared(point, n->position) < diagonal + LOOK_MARGIN) {
        look_at_current_target(n);
      } else {
        ai_clear_look_target(n);
        ai_set_look_state(a, AI_LOOK_NOTHING, -1, -1);
      }
    }
    const bool in_place = (info->flee.flags & AI_FLEE_COWERING_IN_PLACE) != 0;
    // A cowering NPC waits for its timer; the mesh and destination tests below are about movement
    // and would end its wait early.
    if (in_place) return AI_STATUS_RUNNING;
    const bool on_mesh = standing_cell(n->position) != nullptr;
    bool leg_over = false;
    // The flag makes leaving the mesh end a leg once. While it stays set the NPC may go on running
    // off the mesh, and stepping back on clears it for the next time.
    if ((info->flee.flags & AI_FLEE_OFF_MESH) && on_mesh) info->flee.flags &= static_cast<uint8_t>(~AI_FLEE_OFF_MESH);
    if (!(info->flee.flags & AI_FLEE_OFF_MESH) && !on_mesh) {
      info->flee.flags |= AI_FLEE_OFF_MESH;
      // The timer has to expire as well. If the first candidate fails, the next update finds the
      // flag set already and, with a running timer, would go back to the old leg instead of trying
      // the next candidate.
      timestamp_set(info->combat.action_time, 0);
      leg_over = true;
    }
    // The leg lasts while its destination lies ahead of the movement. Once the NPC has run past it
    // the product turns negative, and a new leg is sought even though time is left.
    if (!leg_over && vector3_dot(info->flee.destination - n->position, n->move_direction) > 0.0f)
      return AI_STATUS_RUNNING;
  }
  return new_leg(n, away, threat);
}

int flee_action::exit(npc* n, const ai_action* next) {
  // Going on with the same action keeps the posture; any other successor, or none, releases an NPC
  // that cowers.
  if (n && next != this && n->cowering) npc_release_cowering(n, next);
  return AI_STATUS_DONE;
}

// ---- flee building ----

flee_building_action::flee_building_action() : civilian_row_action("flee_building_action") {}

int flee_building_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                    const ai_plan_node* node) {
  npc_ai_info* info = info_of(n);
  if (!info) return -1;
  object* building = nullptr;
  if (!ai_target_mover_in_reach(n, &info->awareness, 0.0f, GROUND_MARGIN, &building) || !building) return -1;
  navpoint* exit = building_exit_navpoint(node, n, building);
  if (!exit) return -1;
  // Adoption reads the exit from the first slot and the target from the position;
  // building_exit_navpoint also looks for navpoints in the first slot of earlier steps.
  step.objects[0] = exit->handle;
  step.objects[1] = building->handle;
  step.position = exit->position;
  // With no plan node to build on, the target becomes a random point in the cell nearest to the
  // exit, so NPCs leaving by one exit can end up at different points. If no cell is found the
  // exit's own position stays.
  if (!node) {
    nav_handle handle = NAV_HANDLE_NONE;
    if (nav_cell* cell = nav_find_nearest_cell(exit->position, NAV_MESH_FOOT, &handle, true, NAV_ALLOW_ALL, nullptr))
      nav_cell_random_point(cell, &step.position);
  }
  return FLEE_BUILDING_COST;
}

// Costing runs for plans that may be discarded, so the flee record is written only here, once this
// plan has been chosen.
void flee_building_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  info->flee.destination = step.position;
  info->flee.exit_navpoint = step.objects[0];
}

int flee_building_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  object* exit = object_from_handle(info->flee.exit_navpoint);
  object* owner = exit ? object_from_handle(exit->parent_handle) : nullptr;
  // An NPC leaving the very building that threatens it does not look at it. In every other case,
  // also when the exit no longer exists, it watches its current target.
  if (owner && owner == ai_awareness_current_target(&info->awareness)) {
    ai_clear_look_target(n);
    ai_set_look_state(&info->awareness, AI_LOOK_NOTHING, -1, -1);
  } else {
    ai_watchful_posture(n);
  }
  panic_line(n);
  return AI_STATUS_DONE;
}

int flee_building_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (info->scripted_mode != CUSTOM_TRAPPED && info->scripted_mode != CUSTOM_JAILED) ai_catch_breath_push(n);
  const vector3& to = info->flee.destination;
  // A new move is requested only when the present one does not already lead near the destination;
  // otherwise each update would ask for a path again. A result of 3 or more means that the move
  // failed.
  if (!ai_move_destination_near(info, to, DESTINATION_NEAR_SQUARED, DESTINATION_HEIGHT) &&
      ai_move_to(info, to, MOVE_SPRINT, STANCE_STANDING, 1, nullptr) >= 3)
    return AI_STATUS_FAILED;
  // There are two ways to be finished: the building distance is no longer 0, or it is still 0 but
  // the NPC stands on navmesh ground.
  if (ai_building_distance(&info->awareness) != 0.0f) return AI_STATUS_DONE;
  return ai_object_on_navmesh_ground(n, GROUND_MARGIN, nullptr) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

// ---- flee to defensive cover ----

flee_to_defensive_cover_action::flee_to_defensive_cover_action()
    : civilian_row_action("flee_to_defensive_cover_action") {}

int flee_to_defensive_cover_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n,
                                              const ai_goal_context& goal, const ai_plan_node*) {
  npc_ai_info* info = info_of(n);
  if (!info) return -1;
  ai_awareness_entry* entry = ai_goal_context_find_entry(n, goal);
  object* danger = goal.target;
  if (!entry && !danger) return -1;
  nav_handle handle = NAV_HANDLE_NONE;
  nav_cell* cell = nav_find_nearest_cell(n->position, NAV_MESH_FOOT, &handle, true, NAV_AVOID_BLOCKED, nullptr);
  if (!cell || !nav_cell_contains_point_xz(cell, n->position.x, n->position.z)) return -1;
  float ground = 0.0f;
  // An NPC more than 1.25 above the terrain, as on an upper floor, gets no plan for this step.
  // With the ground at 10, a height of 11 passes and 12 does not. If no terrain height is found
  // the test is skipped.
  if (terrain_height_at(n->position.x, n->position.z, false, &ground, nullptr) &&
      n->position.y - ground > GROUND_MARGIN)
    return -1;
  cover_node* own = cover_node_from_object(human_get_cover_node(n));
  // An NPC already in cover only has its own node judged again, with no search. A node still good
  // costs 0; a spoilt one suspends the covering step, so the NPC has to do something else.
  if (own && ai_npc_current_step(n) == action_of("take_defensive_cover_action")) {
    if (defensive_cover_still_safe(n, danger, own)) return 0;
    suspend(n, "take_defensive_cover_action", DEFENSIVE_COVER_SUSPEND_MS);
    return -1;
  }
  cover_node* node = find_defensive_cover_node(n, entry, danger, DEFENSIVE_COVER_MIN_DISTANCE, DEFENSIVE_COVER_RADIUS);
  if (!node) return -1;
  // The search does not look at nearby explosions, sounds or vehicles, so its result is tested
  // again here. If it fails, no second-best node is tried.
  if (!defensive_cover_still_safe(n, danger, node)) {
    suspend(n, "take_defensive_cover_action", DEFENSIVE_COVER_SUSPEND_MS);
    return -1;
  }
  step.objects[0] = node->handle;
  step.position = defensive_cover_step_point(node);
  // Already standing at its own node, the NPC pays nothing for the way there.
  if (vector3_distance_squared(n->position, step.position) <= DEFENSIVE_COVER_AT_NODE_SQUARED && node == own) return 0;
  return (info->personality & AI_TRAIT_FLEES_TO_COVER) ? DEFENSIVE_COVER_COST_PREFERRED : DEFENSIVE_COVER_COST;
}

void flee_to_defensive_cover_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  info->flee.defensive_cover_point = step.position;
  // Keeping the same node must not release it, and its cover time goes on. For a new one the old
  // node is left first, then the handle is set that update will look up.
  if (step.objects[0] == n->status.cover_node) return;
  human_leave_cover(n);
  n->status.cover_node = step.objects[0];
  info->flee.node_cover_time = timestamp{};
}

int flee_to_defensive_cover_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  human_refresh_alert_timer(n, 0, false);
  look_at_current_target(n);
  // The alert timer and the look are renewed on each entry, as the target may have changed; the
  // cry and the weapon belong to the start alone.
  if (previous != this) {
    ai_say(n, "voc_panic");
    ai_rearm_weapon(n);
  }
  return AI_STATUS_DONE;
}

int flee_to_defensive_cover_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  cover_node* node = cover_node_from_object(human_get_cover_node(n));
  if (!node) return AI_STATUS_FAILED;
  ai_catch_breath_push(n);
  const vector3& point = info->flee.defensive_cover_point;
  if (vector3_distance_squared(n->position, point) <= DEFENSIVE_COVER_AT_NODE_SQUARED) {
    ai_stop_moving(info);
    return AI_STATUS_DONE;
  }
  // Within 1 m of the node the NPC steers straight at it and asks for no path. The arrival test
  // above must come first, or it would push on past its stopping point.
  if (vector3_distance_squared(n->position, node->position) < NEAR_NODE_SQUARED) {
    ai_move_direct(flat_unit(node->position - n->position), info, MOVE_SPRINT, -1, -1.0f);
    return AI_STATUS_RUNNING;
  }
  if (ai_move_destination_near(info, point, DESTINATION_NEAR_SQUARED, DESTINATION_HEIGHT)) return AI_STATUS_RUNNING;
  const bool inside = (node->firing_flags & COVER_BY_NAVPOINTS) != 0;
  if (!inside && node->nav_cell < 0) {
    suspend(n, "flee_to_defensive_cover_action", FLEE_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  if (ai_move_to(info, point, MOVE_SPRINT, STANCE_STANDING, 1, nullptr) < 3) return AI_STATUS_RUNNING;
  human_leave_cover(n);
  // No path led to the node, so it is closed for a while. A block with more time left is kept,
  // never shortened, and the reason bits are replaced without touching the other state flags.
  if (ai_timer_elapsed(node->available_from) ||
      (timestamp_valid(node->available_from) && timestamp_time_left(node->available_from) < DEFENSIVE_COVER_BLOCK_MS)) {
    timestamp_set(node->available_from, DEFENSIVE_COVER_BLOCK_MS);
    node->state_flags = static_cast<uint8_t>((node->state_flags & ~COVER_NODE_REASON_MASK) | BLOCK_REASON_FAILED_PATH);
  }
  return AI_STATUS_FAILED;
}

// ---- take defensive cover ----

take_defensive_cover_action::take_defensive_cover_action() : civilian_row_action("take_defensive_cover_action") {}

int take_defensive_cover_action::base_cost(npc* n, const ai_goal_context&) {
  const npc_ai_info* info = info_of(n);
  // In this kind of mission the step is open only to NPCs with the trait of fleeing to cover.
  if (ai_mission_is_sniper_hunter() && !(info && (info->personality & AI_TRAIT_FLEES_TO_COVER))) return -1;
  return 200;
}

int take_defensive_cover_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  ai_stop_moving(info);
  cover_node* node = cover_node_from_object(human_get_cover_node(n));
  // A low node asks for the other form of cowering; if the node is gone the ordinary one is used,
  // and the next update fails.
  human_start_cowering(n, node && (node->state_flags & COVER_NODE_LOW));
  timestamp_set(info->flee.catch_breath_time, 0);
  n->cowering = true;
  n->cower_release = false;
  n->cower_reference = OBJECT_HANDLE_NONE;
  return AI_STATUS_DONE;
}

int take_defensive_cover_action::update(npc* n) {
  cover_node* node = info_of(n) ? cover_node_from_object(human_get_cover_node(n)) : nullptr;
  if (!node) return AI_STATUS_FAILED;
  // The NPC faces against the node's forward direction. This is set on each update, and losing the
  // node ends the step.
  n->move_direction = node->orientation.forward * -1.0f;
  return AI_STATUS_RUNNING;
}

int take_defensive_cover_action::exit(npc* n, const ai_action* next) {
  if (n && next != this) npc_release_cowering(n, next);
  return AI_STATUS_DONE;
}

// ---- fall back to human ----

fall_back_to_human_action::fall_back_to_human_action() : civilian_row_action("fall_back_to_human_action") {}

int fall_back_to_human_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  combat_engage_target(n, false);
  // The flag marks the whole fall-back: it survives a new plan with the same action, and exit
  // clears it when another one follows.
  if (previous != this) n->ai_info->flee.flags |= AI_FLEE_FALLING_BACK;
  return AI_STATUS_DONE;
}

int fall_back_to_human_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  human* protected_human = info ? human_from_handle(info->goal_memory.follow) : nullptr;
  if (!protected_human) return AI_STATUS_FAILED;
  combat_engage_target(n, false);
  const float d2 = vector3_distance_squared(protected_human->position, n->position);
  // There are two rings around the human. In the inner one the NPC stops; between the two it gets
  // no new order, so a move under way goes on, and small steps of the human do not set it off
  // again.
  if (d2 < FALL_BACK_NEAR_SQUARED) {
    if (d2 < FALL_BACK_STOP_SQUARED) ai_stop_moving(info);
    return AI_STATUS_RUNNING;
  }
  if (ai_move_destination_near(info, protected_human->position, FALL_BACK_STOP_SQUARED, DESTINATION_HEIGHT))
    return AI_STATUS_RUNNING;
  // After a move request the retry timer must run out before the next one, or a human who keeps
  // moving would cause a path search on each update.
  if (!ai_timer_elapsed(info->move_retry_timer)) return AI_STATUS_RUNNING;
  if (ai_move_to_object(protected_human, info, MOVE_RUN, -1, 1, nullptr) >= 3) {
    suspend(n, "fall_back_to_human_action", FLEE_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

int fall_back_to_human_action::exit(npc* n, const ai_action* next) {
  if (info_of(n) && next != this) n->ai_info->flee.flags &= static_cast<uint8_t>(~AI_FLEE_FALLING_BACK);
  return AI_STATUS_DONE;
}
