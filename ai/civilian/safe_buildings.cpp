/*
 * Sends a frightened civilian into a nearby building to cower, or walks one to a safehouse.
 * Planning finds a building entrance, searches the building's navpoints for a roomy spot deep
 * inside, and checks that spot against the dangers the NPC knows of. The plan step carries the
 * choice, on_plan_adopted copies it into the NPC's flee record, and enter and update work from
 * that record. The flee and hide actions share the stored navpoint, so hiding fails at enter when
 * no spot is stored. The safehouse action keeps its own handle and destination in the same record.
 */
#include "ai/civilian/safe_buildings.h"

#include <cmath>

#include "ai/ai_world_queries.h"
#include "ai/behaviour_hooks.h"
#include "ai/civilian/danger_reactions.h"
#include "ai/civilian/flee_on_foot.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/navpoint_graph.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "base/bounded_array.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human_cowering.h"
#include "characters/npc.h"
#include "characters/player_squads.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "services/audio_services.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/safehouse.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int MOVE_SPRINT = 3;
constexpr int MOVE_RUN = 2;
constexpr int STANCE_STANDING = 0;
constexpr float NEAR_SQUARED = 0.25f;  // already following a path there: 0.5 m
constexpr float NEAR_HEIGHT = 1.0f;
constexpr float IN_BUILDING_MARGIN = 1.25f;
constexpr float DANGER_SQUARED = 100.0f;         // 10 m
constexpr float EXPLOSION_SQUARED = 400.0f;      // 20 m
constexpr float CLOSE_SQUARED = 25.0f;           // 5 m
constexpr float HEAVY_VEHICLE_SQUARED = 900.0f;  // 30 m
constexpr uint8_t STEP_NEW_HIDE_OFFSET = 0x4;
constexpr int PATH_GUARD = NODE_HEAP_MAX + HIDE_SPOT_SEEDS;
constexpr const char* THANKS_LINE = "act_ha_00A_thanks";

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }

// Looks the action up by its class name, and a name without a row does nothing. The NPC's AI info
// is used unchecked, so callers test it first.
void suspend(npc* n, const char* class_name, int32_t ms) {
  const int index = ai_action_row_find(class_name);
  if (index >= 0) ai_planner_suspend_action(&n->ai_info->planner, ai_actions().actions[index], ms);
}

bool is_building(const object* o) {
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_BUILDING_MOVER;
}

// missing: the buildings' "excluded from refuge" flag; none is excluded.
bool excluded_from_refuge(const object*) { return false; }

// The type test must come first: the cast to a mover is valid just for objects that pass it.
bool enterable(object* building) {
  return is_building(building) && (static_cast<zvk_mover*>(building)->ai_host_flags & AI_HOST_MANY_NAVPOINTS) != 0;
}

// Drops the height and scales to length 1. A purely vertical or zero vector gives the zero vector
// instead of a division by zero, and its dot product with anything is then 0.
vector3 flat_unit(const vector3& v) {
  vector3 f{v.x, 0.0f, v.z};
  const float length = vector3_length(f);
  return length > 0.0f ? f * (1.0f / length) : vector3{0.0f, 0.0f, 0.0f};
}

// The seed the search reached the navpoint from (the seeds have no predecessor).
const navpoint* origin_of(const navpoint* v) {
  // The guard bounds the walk, so a chain of predecessors that looped could not hang the search.
  int guard = 0;
  while (v && v->route_prev && guard++ < PATH_GUARD) v = v->route_prev;
  return v;
}

struct hide_candidate {
  navpoint* point;
  float score;
};

// Kept in descending order of score: before the first entry whose score is not above it; a full
// list drops its lowest, and a score below all of a full list is dropped.
void insert_candidate(hide_candidate* list, int* count, navpoint* point, float score) {
  // With scores 9, 7, 4 held, a new 7 passes the 9 and stops at index 1, ahead of the equal score.
  int at = 0;
  while (at < *count && list[at].score > score) ++at;
  if (at >= HIDE_SPOT_CANDIDATES) return;
  // In a full list the last slot is the one overwritten, which is how the lowest score drops out.
  // The shift runs from the end downwards so that no entry is copied over before it has moved.
  const int last = *count < HIDE_SPOT_CANDIDATES ? *count : HIDE_SPOT_CANDIDATES - 1;
  for (int i = last; i > at; --i) list[i] = list[i - 1];
  list[at] = {point, score};
  if (*count < HIDE_SPOT_CANDIDATES) ++*count;
}

// State of one search. The stamp marks the navpoints this search has touched, so marks left on
// them by earlier searches count as unseen and need no clearing.
struct hide_search {
  object* building = nullptr;
  int32_t stamp = 0;
  bool overflowed = false;
};

// Records a cheaper way to a navpoint and queues it. The cost is written before the push or sift
// because the heap orders by it, and the zero heuristic leaves path cost alone to decide. A
// navpoint already queued can only have become cheaper, so sifting up is enough.
void open(hide_search& s, navpoint* w, navpoint* from, float cost) {
  w->search_cost = cost;
  w->route_prev = from;
  w->search_heuristic = 0.0f;
  if (w->search_id != static_cast<uint32_t>(s.stamp) || !(w->search_flags & NODE_HEAP_OPEN)) {
    w->search_id = static_cast<uint32_t>(s.stamp);
    w->search_flags = NODE_HEAP_OPEN;
    if (!node_heap_push(w)) {
      // A full heap: the search answers from what it holds.
      w->search_flags = 0;
      if (!s.overflowed) msg_set("hide-spot search: the navpoint heap is full (%d)", NODE_HEAP_MAX);
      s.overflowed = true;
    }
    return;
  }
  node_heap_sift_up(w->heap_index);
}

// The override switch opens the link whatever its detour mark or the usability of the navpoint
// behind it.
bool link_open(const navpoint* v, int i) {
  if (nav_override_switch()) return true;
  return !(v->link_flags[i] & NAV_LINK_DETOUR_BLOCKED) && navpoint_usable(v->links[i]);
}

// Tries to extend the search from a navpoint just popped. Links leading out of the building are
// skipped, which keeps the search indoors.
void relax_links(hide_search& s, navpoint* v) {
  for (int i = 0; i < v->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    navpoint* w = v->links[i];
    if (!w || !link_open(v, i)) continue;
    if (!object_is_self_or_ancestor(w, s.building)) continue;
    const bool seen = w->search_id == static_cast<uint32_t>(s.stamp);
    if (seen && !(w->search_flags & NODE_HEAP_OPEN)) continue;  // closed by this search
    // An unseen navpoint starts with a limit in place of infinity: it is opened only when the
    // whole path to it is shorter than the current navpoint's radius plus the slack. This bounds
    // how far the search spreads. For a queued one the limit is its present cost, so just a
    // shorter path replaces it.
    const float start = seen ? w->search_cost : v->outer_radius + HIDE_SPOT_PATH_SLACK;
    const float g = v->search_cost + vector3_distance(v->position, w->position);
    if (start > g) open(s, w, v, g);
  }
}

// The user pointer must be a 16-bit network id, as the caller passes it.
bool filter_same_group(object* o, int, void* user) {
  navpoint* p = navpoint_from_object(o);
  return p && p->network_id == *static_cast<uint16_t*>(user);
}

// A building's entrance: a transition, also one whose partner the foot mesh made (a door off the
// mesh is retyped so when its partner is placed at the mesh's border).
bool entrance_kind(int kind) { return kind == NAVPOINT_TRANSITION || kind == NAVPOINT_TRANSITION_PLACED; }

bool filter_entrance(object* o, int, void*) {
  navpoint* p = navpoint_from_object(o);
  return p && entrance_kind(p->navpoint_type) && navpoint_usable(p);
}

// The search proper, with the heap held.
navpoint* search_hide_spot(navpoint* start, object* building) {
  hide_search s;
  s.building = building;
  s.stamp = node_heap_begin();
  // The start goes in first, followed by the building's navpoints on the same network. Seeding
  // them at cost 0 makes the search cost of a spot its path length from the nearest seed, not from
  // the door alone.
  navpoint* seeds_storage[HIDE_SPOT_SEEDS];
  fixed_array<navpoint*> seeds{seeds_storage, HIDE_SPOT_SEEDS, 0};
  bounded_array_push(&seeds, start);
  uint16_t group = start->network_id;
  object_collect_attached_navpoints(building, &seeds, false, filter_same_group, &group);
  for (int i = 0; i < seeds.count; ++i) {
    navpoint* seed = seeds.items[i];
    // The collection can return the start again, which is already queued as seed 0.
    if (i > 0 && seed == start) continue;
    open(s, seed, nullptr, 0.0f);
  }
  hide_candidate list[HIDE_SPOT_CANDIDATES];
  int count = 0;
  while (navpoint* v = node_heap_pop()) {
    if (v->navpoint_type == NAVPOINT_PATH &&
        vector3_distance_squared(v->position, start->position) <= HIDE_SPOT_REACH_SQUARED) {
      const navpoint* origin = origin_of(v);
      // The height may match either the start or the seed the path came from, so a spot on another
      // floor still counts when it was reached from a seed on that floor.
      if (std::fabs(v->position.y - start->position.y) <= HIDE_SPOT_HEIGHT ||
          (origin && std::fabs(v->position.y - origin->position.y) <= HIDE_SPOT_HEIGHT))
        insert_candidate(list, &count, v, v->search_cost + 3.0f * v->outer_radius);
    }
    relax_links(s, v);
  }
  if (count == 0) return nullptr;
  // The draw covers the sum of the weights. With 3 candidates that is 1 to 6.
  const int pick = hide_spot_weighted_pick(count, random_int_range(1, count * (count + 1) / 2));
  return pick >= 0 ? list[pick].point : nullptr;
}

// The null test keeps a missing curfew goal from matching a context that has no goal.
bool curfew_goal(const ai_goal_context& goal) {
  const ai_goal* curfew = ai_goal_of_class("high_alert_curfew_goal");
  return curfew && goal.goal == curfew;
}

}  // namespace

// ---- flags ----

bool npc_refuge_flag(const npc* n, uint8_t flag) { return n && n->ai_info && (n->ai_info->flee.refuge_flags & flag); }

void npc_refuge_flag_set(npc* n, uint8_t flag, bool on) {
  if (!n || !n->ai_info) return;
  uint8_t& f = n->ai_info->flee.refuge_flags;
  f = on ? static_cast<uint8_t>(f | flag) : static_cast<uint8_t>(f & ~flag);
}

// ---- the building and the spot ----

navpoint* building_nearest_entrance_navpoint(object* building, const vector3& point) {
  navpoint* storage[HIDE_SPOT_SEEDS];
  fixed_array<navpoint*> entrances{storage, HIDE_SPOT_SEEDS, 0};
  if (!building) return nullptr;
  object_collect_attached_navpoints(building, &entrances, false, filter_entrance, nullptr);
  navpoint* best = nullptr;
  float best_d2 = 0.0f;
  for (int i = 0; i < entrances.count; ++i) {
    const float d2 = vector3_distance_squared(entrances.items[i]->position, point);
    if (!best || d2 < best_d2) {
      best = entrances.items[i];
      best_d2 = d2;
    }
  }
  return best;
}

// Takes the first building in awareness order that passes, not the nearest one. With a danger
// given, the building must also lie roughly in the direction away from it, judged on the ground
// plane. The answer is the entrance closest to the NPC.
navpoint* find_safe_building(npc* n, object* danger) {
  npc_ai_info* info = info_of(n);
  if (!info) return nullptr;
  const ai_awareness* a = &info->awareness;
  const vector3 away = danger ? flat_unit(n->position - danger->position) : vector3{0.0f, 0.0f, 0.0f};
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_BUILDING); e; e = ai_awareness_next_entry(a, e)) {
    object* b = object_from_handle(e->handle);
    if (!enterable(b) || !ai_building_fact_matches(b, a, false) || excluded_from_refuge(b)) continue;
    if (danger && vector3_dot(flat_unit(b->position - n->position), away) < SAFE_BUILDING_COS) continue;
    if (navpoint* entrance = building_nearest_entrance_navpoint(b, n->position)) return entrance;
  }
  return nullptr;
}

// Linear weights: the best candidate weighs count, the last weighs 1. For count 3, draws 1 to 3
// give index 0, 4 and 5 give index 1, and 6 gives index 2. A draw outside the range gives -1.
int hide_spot_weighted_pick(int count, int draw) {
  if (count <= 0 || draw < 1 || draw > count * (count + 1) / 2) return -1;
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += count - i;
    if (sum >= draw) return i;
  }
  return count - 1;
}

// Accepts just an entrance that belongs to a building, and searches the mover that hosts its
// navigation.
navpoint* safe_building_find_hide_spot(navpoint* start) {
  if (!start || !entrance_kind(start->navpoint_type)) return nullptr;
  object* building = object_from_handle(start->parent_handle);
  if (!is_building(building)) return nullptr;
  building = mover_navigation_host(building);
  if (!building) return nullptr;
  // The heap is shared, so it is claimed for the whole search. The release stays here, after the
  // call, so that every return inside the search is covered.
  if (!node_heap_claim("hide-spot search")) return nullptr;
  navpoint* spot = search_hide_spot(start, building);
  node_heap_release();
  return spot;
}

// Measures from the spot, not from the NPC. A spot 15 m away (225 squared) passes the 10 m test
// against the danger itself but fails the 20 m test against a known explosion. Vehicles count only
// when their entry is marked heavy.
bool safe_spot_clear_of_danger(npc* n, object* danger, const navpoint* spot) {
  npc_ai_info* info = info_of(n);
  if (!info || !spot) return false;
  const vector3& at = spot->position;
  if (danger && vector3_distance_squared(danger->position, at) < DANGER_SQUARED) return false;
  const ai_awareness* a = &info->awareness;
  auto any_within = [&](int kind, float limit_squared) {
    for (ai_awareness_entry* e = ai_awareness_head(a, kind); e; e = ai_awareness_next_entry(a, e)) {
      if (vector3_distance_squared(e->position, at) >= limit_squared) continue;
      if (kind == AI_AW_VEHICLE && !heavy_vehicle_entry(e->flags)) continue;
      return true;
    }
    return false;
  };
  return !any_within(AI_AW_EXPLOSION, EXPLOSION_SQUARED) && !any_within(AI_AW_LAST_DAMAGE_TAKEN, CLOSE_SQUARED) &&
         !any_within(AI_AW_BULLET_IMPACT, CLOSE_SQUARED) && !any_within(AI_AW_COMBAT_SOUND, CLOSE_SQUARED) &&
         !any_within(AI_AW_UNFRIENDLY, CLOSE_SQUARED) && !any_within(AI_AW_VEHICLE, HEAVY_VEHICLE_SQUARED);
}

// The offset lies in the unit disc, so the point stays within the navpoint's radius at its height.
// With offset (0.6, -0.8) and radius 2 it lies 1.2 along x and -1.6 along z from the centre.
vector3 hide_point(const navpoint* spot, const float offset[2]) {
  return spot->position + vector3{offset[0], 0.0f, offset[1]} * spot->outer_radius;
}

// ---- flee to safe building ----

flee_to_safe_building_action::flee_to_safe_building_action() : civilian_row_action("flee_to_safe_building_action") {}

// Chooses the spot while planning and answers -1 when there is none. The NPC's flee record is left
// alone here, but a spot too close to danger does suspend the action, so the search is not
// repeated at once.
int flee_to_safe_building_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                            const ai_plan_node*) {
  npc_ai_info* info = info_of(n);
  if (!info) return -1;
  object* danger = nullptr;
  // A curfew has no danger object. The danger then stays null, which skips the direction test and
  // the distance test against it.
  if (!curfew_goal(goal)) {
    ai_awareness_entry* e = ai_goal_context_find_entry(n, goal);
    danger = e ? object_from_handle(e->handle) : nullptr;
    if (!danger) return -1;
  }
  navpoint* start = nullptr;
  object* inside = nullptr;
  // An NPC already in or at a building considers that one alone: if it is unsuitable the plan
  // fails rather than look for another.
  if (ai_target_mover_in_reach(n, &info->awareness, 0.0f, IN_BUILDING_MARGIN, &inside) && inside) {
    if (!ai_building_fact_matches(inside, &info->awareness, false) || excluded_from_refuge(inside)) return -1;
    float d2 = 0.0f;
    start = object_find_nearest_attached_navpoint(inside, n->position, false, &d2);
  } else {
    start = find_safe_building(n, danger);
  }
  if (!start) return -1;
  bool new_offset = false;
  navpoint* spot = ai_safe_building_navpoint(info);
  // A remembered spot on the same network is kept, and its offset with it, so replanning does not
  // shift the destination. It is still checked again, as new dangers may have come near.
  if (spot && spot->network_id == start->network_id) {
    if (!safe_spot_clear_of_danger(n, danger, spot)) {
      suspend(n, "flee_to_safe_building_action", SAFE_SPOT_SUSPEND_MS);
      return -1;
    }
    // Already standing at the hide point, so the action costs nothing.
    if (vector3_distance_squared(n->position, hide_point(spot, info->flee.hide_offset)) < HIDE_POINT_NEAR_SQUARED)
      return 0;
  } else {
    spot = safe_building_find_hide_spot(start);
    if (!spot) return -1;
    if (!safe_spot_clear_of_danger(n, danger, spot)) {
      suspend(n, "flee_to_safe_building_action", SAFE_SPOT_SUSPEND_MS);
      return -1;
    }
    new_offset = true;
  }
  step.word = new_offset ? STEP_NEW_HIDE_OFFSET : 0;
  step.objects[0] = spot->handle;
  return (info->personality & AI_TRAIT_FLEES_TO_BUILDING) ? SAFE_BUILDING_COST_PREFERRED : SAFE_BUILDING_COST;
}

void flee_to_safe_building_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  info->safe_building_navpoint = step.objects[0];
  // Without the mark the old offset must stay, or the hide point would jump on each adopted plan.
  if (!(step.word & STEP_NEW_HIDE_OFFSET)) return;
  // A uniform point of the unit disc.
  const float r = std::sqrt(random_unit_float());
  // The square root above evens out the density: a draw of 0.25 gives radius 0.5, and a quarter of
  // the disc's area lies within that. Using the draw directly would crowd the points at the
  // centre.
  const float angle = 2.0f * 3.14159265f * random_unit_float();
  info->flee.hide_offset[0] = r * std::cos(angle);
  info->flee.hide_offset[1] = r * std::sin(angle);
}

int flee_to_safe_building_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info || !ai_safe_building_navpoint(info)) return AI_STATUS_FAILED;
  // Continuing the same action skips the set-up below, so the panic cry is not repeated.
  if (previous == this) return AI_STATUS_DONE;
  ai_awareness* a = &info->awareness;
  const ai_goal* goal = info->planner.current_goal;
  // When the goal is hiding itself, there is no threat to watch and the target is cleared. Under
  // other goals the NPC must still have a current entry and target, or the action fails.
  if (goal && ai_world_state_has(goal->desired, WS_HIDING_IN_SAFE_BUILDING)) {
    ai_awareness_set_target(a, OBJECT_HANDLE_NONE, -1, AI_LOOK_NOTHING, AI_AIM_LOOK, -1);
    ai_clear_look_target(n);
  } else {
    if (!ai_awareness_current_entry(a) || !ai_awareness_current_target(a)) return AI_STATUS_FAILED;
    ai_watchful_posture(n);
  }
  ai_say(n, "voc_panic");
  ai_rearm_weapon(n);
  return AI_STATUS_DONE;
}

int flee_to_safe_building_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  navpoint* spot = info ? ai_safe_building_navpoint(info) : nullptr;
  if (!spot) return AI_STATUS_FAILED;
  const vector3 to = hide_point(spot, info->flee.hide_offset);
  if (vector3_distance_squared(n->position, to) < HIDE_POINT_NEAR_SQUARED) return AI_STATUS_DONE;
  // A path already leading there is left to run; asking again on each update would restart the
  // movement request.
  if (ai_move_destination_near(info, to, NEAR_SQUARED, NEAR_HEIGHT)) return AI_STATUS_RUNNING;
  // Results of 3 and above count as failure to move. The suspension keeps the planner from
  // choosing the same unreachable spot straight away.
  if (ai_move_to(info, to, MOVE_SPRINT, STANCE_STANDING, 1, nullptr) >= 3) {
    suspend(n, "flee_to_safe_building_action", SAFE_PATH_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

// ---- hide in safe building ----

hide_in_safe_building_action::hide_in_safe_building_action() : civilian_row_action("hide_in_safe_building_action") {}

// During a sniper-hunter mission, hiding is left to those whose personality has the
// flee-to-building trait.
int hide_in_safe_building_action::base_cost(npc* n, const ai_goal_context&) {
  if (npc_refuge_flag(n, AI_REFUGE_NEVER_FLEES)) return -1;
  const npc_ai_info* info = n ? n->ai_info : nullptr;
  if (ai_mission_is_sniper_hunter() && !(info && (info->personality & AI_TRAIT_FLEES_TO_BUILDING))) return -1;
  return HIDE_COST;
}

// Stops the movement before cowering starts. Re-entry from the same action returns early, matching
// exit, which leaves the cowering in place when the next action is this one.
int hide_in_safe_building_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  if (!ai_safe_building_navpoint(info)) return AI_STATUS_FAILED;
  ai_stop_moving(info);
  human_start_cowering(n, false);
  timestamp_set(info->flee.catch_breath_time, 0);
  n->cowering = true;
  n->cower_release = false;
  n->cower_reference = OBJECT_HANDLE_NONE;
  return AI_STATUS_DONE;
}

// Has no end of its own: it runs for as long as the stored navpoint resolves, and ends otherwise
// by failing or by being replaced.
int hide_in_safe_building_action::update(npc* n) {
  return info_of(n) && ai_safe_building_navpoint(n->ai_info) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

int hide_in_safe_building_action::exit(npc* n, const ai_action* next) {
  if (n && next != this) npc_release_cowering(n, next);
  return AI_STATUS_DONE;
}

// ---- go into safehouse ----

go_into_safehouse_action::go_into_safehouse_action() : civilian_row_action("go_into_safehouse_action") {}

// The current safehouse takes precedence. The nearest one is looked up just for NPCs flagged as
// seekers.
int go_into_safehouse_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                        const ai_plan_node*) {
  if (!info_of(n)) return -1;
  object_safehouse* house = safehouse_from_handle(safehouse_current());
  if (!house && ai_npc_flag_get(n, AI_NF_SAFEHOUSE_SEEKER)) house = safehouse_nearest(n->position);
  if (!house) return -1;
  step.objects[0] = house->handle;
  step.position = house->position;
  return SAFEHOUSE_COST;
}

void go_into_safehouse_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  info->flee.safehouse = step.objects[0];
  info->flee.destination = step.position;
}

// The conditions are tested on each update, so the walk fails as soon as the house gets any
// disable reason or the seeker flag is lost.
int go_into_safehouse_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  const object_safehouse* house = safehouse_from_handle(info->flee.safehouse);
  if (!house || house->disable_reasons != 0 || !ai_npc_flag_get(n, AI_NF_SAFEHOUSE_SEEKER)) return AI_STATUS_FAILED;
  n->posture = STANCE_STANDING;
  ai_set_look_state(&info->awareness, AI_LOOK_ALERT, AI_AIM_LOOK, -1);
  if (n->npc_flags[0] & NPC_F0_IN_PLAYER_SQUAD) behaviour_hooks_get().npc_leave_player_squad(n);
  // The flag set with the line limits the thanks to one, although this code runs on each update.
  if (n->team != TEAM_VURUREDO && !npc_refuge_flag(n, AI_REFUGE_THANKED)) {
    audio_services_get().radio_line_from_character(THANKS_LINE, n->handle, 2);
    npc_refuge_flag_set(n, AI_REFUGE_THANKED, true);
    // missing: the voice banks' per-line hold; the greeting and morale lines of the persona are not
    // held for SAFEHOUSE_LINES_HOLD_MS.
  }
  const vector3& to = info->flee.destination;
  if (!ai_move_destination_near(info, to, NEAR_SQUARED, NEAR_HEIGHT) &&
      ai_move_to(info, to, MOVE_RUN, STANCE_STANDING, 2, nullptr) >= 3)
    return AI_STATUS_FAILED;
  // Arrival ignores height. Clearing the seeker flag ends the errand, since update refuses to run
  // without it, and the NPC is marked as an ambient pedestrian from then on.
  if (vector3_distance_squared_xz(n->position, to) <= SAFEHOUSE_ARRIVED_SQUARED) {
    ai_npc_flag_set(n, AI_NF_SAFEHOUSE_SEEKER, false);
    npc_refuge_flag_set(n, AI_REFUGE_AMBIENT_PEDESTRIAN, true);
    return AI_STATUS_DONE;
  }
  return AI_STATUS_RUNNING;
}
