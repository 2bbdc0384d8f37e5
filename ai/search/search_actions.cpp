/*
 * Makes an npc look for an enemy it knows of but does not see: alone, behind a searching partner,
 * or from a guard node on a building. Each goal has three hooks: evaluate gives a priority or -1,
 * before fills the goal context, and found copies that context into the npc's search state. The
 * actions then work on that state. One finds a spot and the next walks there and looks round;
 * others tour a building's navpoints, step out of cover or wait for an ally. Progress is reported
 * to the search group under the participant id.
 */
#include "ai/search/search_actions.h"

#include <cmath>

#include "ai/combat/cover_calls.h"
#include "ai/follow_groups.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_budgets.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/search/search_groups.h"
#include "ai/search/search_helpers.h"
#include "ai/squads/follow_groups.h"
#include "ai/squads/follower_movement.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/queries.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/world.h"

namespace {

constexpr float SPOT_REACHED = 1.0f;  // horizontal metres from a spot that count as there
// Counted in update calls that pass without progress, not in time.
constexpr int SPOT_STILL_FRAMES = 30;
constexpr float SPOT_STALL_REACH = 0.3f;        // he has not got on while within this of where he stood
constexpr float RUN_BEYOND = 10.0f;             // farther from where he looks next he hurries there; nearer he walks
constexpr float LOOK_ABOUT_ANGLE = 1.2217305f;  // 70 degrees either side of the way he came
// The whole look round lasts 1400 + 1400 + 700 = 3500 ms.
constexpr int32_t LOOK_ABOUT_SIDE_MS = 1400;
constexpr int32_t LOOK_ABOUT_BACK_MS = 700;
constexpr float LOOK_ABOUT_REACH = 10.0f;
constexpr float LOOK_ABOUT_EYE = 1.6f;
constexpr float PATH_NEAR_SQUARED = 0.25f;
constexpr float PATH_NEAR_HEIGHT = 1.0f;
constexpr float PROBE_SIDE = 0.05f;
constexpr float NAVPOINT_KEEP_SQUARED = 1.0f;
constexpr int BUILDING_NAVPOINTS_MAX = 100;
constexpr float STEPOUT_NEAR_SQUARED = 0.25f;
constexpr int32_t WAIT_LOOK_MIN_MS = 1000;
constexpr int32_t WAIT_LOOK_MAX_MS = 2000;
constexpr int32_t FROM_COVER_MIN_MS = 500;
constexpr int32_t FROM_COVER_MAX_MS = 700;
constexpr int STEPOUT_KEY = 1007;
constexpr int WATCH_NODES_MAX = 10;
constexpr float WATCH_NEAR = 10.0f;
constexpr float WATCH_HEIGHT = 2.0f;
constexpr float WATCH_ABOVE_TERRAIN = 2.0f;
constexpr float WATCH_BUILDING_RANGE = 1.0f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
constexpr int ACTION_STATE_TURRET = 9;
constexpr uint8_t COVER_FLAG_OPEN_RIGHT = 0x1;
constexpr uint8_t COVER_FLAG_OPEN_LEFT = 0x2;
constexpr uint8_t COVER_FLAG_MIDDLE = 0x4;
constexpr uint8_t COVER_FLAG_WIDE = 0x8;
constexpr uint8_t GUARD_DISABLED = GUARD_NODE_UNUSABLE | GUARD_NODE_DESTROYED;

npc_ai_info* ai_of(npc* n) { return n ? n->ai_info : nullptr; }

// ---- shared conditions ----

const ai_awareness_entry* searched_entry(const npc* n) {
  // Head of the AI_AW_ENEMY_EXISTS list; null without an npc, its AI or such an entry. The three
  // goals here all turn on this one enemy.
  return n && n->ai_info ? ai_awareness_head(&n->ai_info->awareness, AI_AW_ENEMY_EXISTS) : nullptr;
}

bool target_in_sight(const npc* n) {
  return n->ai_info && n->status.target != OBJECT_HANDLE_NONE &&
         ai_awareness_has_target(&n->ai_info->awareness, n->status.target);
}

// No squad bound to a target object, or the position within its leash.
bool leash_holds(const npc* n, const ai_awareness_entry* e) {
  return !ai_get_squad_target_object(n->ai_info) || !ai_position_clear_of_squad_target(n->ai_info, e->position, 0.0f);
}

human* living_human(object_handle handle) {
  human* h = human_from_handle(handle);
  return h && !h->is_dead() ? h : nullptr;
}

bool rides_turret(const npc* n) {
  // missing: the vehicle's usable-turret test; riding in the turret state counts.
  return n->vehicle_handle != OBJECT_HANDLE_NONE && n->movement_state == ACTION_STATE_TURRET;
}

// Reads ai_info unchecked, so callers must have tested ai_of first.
bool list_empty(const npc* n, int kind) { return ai_awareness_count(&n->ai_info->awareness, kind) == 0; }

const search_point* point_of(int32_t participant) { return search_participant_point(participant); }

bool location_point(int32_t participant) {
  // The kind of point splits the actions: location points go to the spot, cover and waiting
  // actions, building points to search_building_action.
  const search_point* p = point_of(participant);
  return p && p->kind == SEARCH_POINT_LOCATION;
}

int32_t participant_of(const npc* n) { return n && n->ai_info ? n->ai_info->search.participant_id : -1; }

bool has_spot(int32_t participant) { return search_get_spot(participant, nullptr, nullptr, nullptr, nullptr); }

// The alert timer at least 1500 ms ahead (unset while the human uses a vehicle).
void alert_guard(npc* n) { human_refresh_alert_timer(n, 0, true); }

void search_stance(npc* n) {
  ai_awareness* a = &n->ai_info->awareness;
  ai_set_look_state(a, AI_LOOK_SWEEP_45, AI_AIM_WEAPON, -1);
}

float flat_distance(const vector3& a, const vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// A searcher runs to a place farther than 10 m off and walks the last of the way, looking about.
int search_gait(const npc* n, const vector3& destination) {
  return flat_distance(n->position, destination) > RUN_BEYOND ? GAIT_RUN : GAIT_WALK;
}

// The look round at a search point: he stands with his weapon raised and turns to one side of the
// way he faced on arrival, then to the other, then back (an aiming character's body follows his
// look); true once done, with the walking stance back.
bool look_about(npc* n) {
  ai_search_state& s = n->ai_info->search;
  // look_phase is 0 when idle and 1 to 3 during the look round, and the callers test it to come
  // back here on each update even if the character has drifted off the place.
  if (s.look_phase == 0) {
    ai_stop_moving(n->ai_info);
    ai_set_look_state(&n->ai_info->awareness, AI_LOOK_READY, AI_AIM_WEAPON, -1);
    vector3 base{n->orientation.forward.x, 0.0f, n->orientation.forward.z};
    const float l = vector3_length(base);
    // A character facing straight up or down has no horizontal heading, so the z axis stands in.
    s.look_base = l > 0.0f ? base * (1.0f / l) : vector3{0.0f, 0.0f, 1.0f};
    s.look_phase = 1;
    timestamp_set(s.arrival_timer, LOOK_ABOUT_SIDE_MS);
  } else if (ai_timer_elapsed(s.arrival_timer)) {
    // Phases 1 and 2 last a side's time each, phase 3 the shorter way back. After it the state is
    // reset for the next place.
    if (++s.look_phase > 3) {
      s.look_phase = 0;
      s.arrival_timer = timestamp{};
      search_stance(n);
      return true;
    }
    timestamp_set(s.arrival_timer, s.look_phase == 3 ? LOOK_ABOUT_BACK_MS : LOOK_ABOUT_SIDE_MS);
  }
  // Indexed by phase; entry 0 is not reached, since the phase is at least 1 here.
  const float angles[] = {0.0f, LOOK_ABOUT_ANGLE, -LOOK_ABOUT_ANGLE, 0.0f};
  vector3 way = s.look_base;
  vector3_rotate_y(way, angles[s.look_phase]);
  // Set again on each call, as the point is relative to where he stands now.
  const vector3 point = n->position + way * LOOK_ABOUT_REACH + vector3{0.0f, LOOK_ABOUT_EYE, 0.0f};
  human_set_look_target(point, n, true, 0.0f);
  return false;
}

human* focus_human(npc* n) {
  object* o = ai_awareness_current_target(&n->ai_info->awareness);
  return o ? human_from_handle(o->handle) : nullptr;
}

// By the flag it tests, this means carrying a riot shield, which rules out both cover actions.
bool holds_hand_object(const npc* n) { return (n->human_flags[0] & HUMAN_F0_RIOT_SHIELD) != 0; }

// The npc's cell and its position moved into it: a character pressed against a building stands
// a little off the mesh's cut, and a walk from outside the mesh reaches nothing.
nav_cell* npc_cell(const npc* n, vector3* inside) {
  *inside = n->position;
  return nav_find_nearest_cell(n->position, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, inside);
}

bool reaches(const vector3& from, nav_cell* cell, const vector3& to, vector3* stopped) {
  nav_cell* end_cell = nullptr;
  // No cell means no walkable start, which counts as not reached.
  return cell && nav_mesh_raycast(from, cell, to, stopped, &end_cell, false, nullptr);
}

// The view point is in straight walkable line from the npc, or from a probe 0.05 m to either side.
bool view_in_line(const npc* n, const vector3& view) {
  vector3 from;
  nav_cell* cell = npc_cell(n, &from);
  vector3 stopped = from;
  if (reaches(from, cell, view, &stopped)) return true;
  // The direction comes from how far the first ray got. If it did not move at all there is no side
  // to step to, and the view is out of line.
  vector3 d{stopped.x - from.x, 0.0f, stopped.z - from.z};
  const float l = vector3_length(d);
  if (l <= 0.0f) return false;
  // Perpendicular to that direction in the plane: heading (0, 0, 1) gives an offset of (-0.05, 0,
  // 0).
  const vector3 side{-d.z / l * PROBE_SIDE, 0.0f, d.x / l * PROBE_SIDE};
  vector3 ignored;
  return reaches(from + side, cell, view, &ignored) || reaches(from - side, cell, view, &ignored);
}

// The side (0 right, 1 left; 2 and 3 the same for low cover; -1 none) to step out of the node
// towards the point, from the node's side flags and the point's side of its right vector.
int step_out_side(const vector3& point, const cover_node* node) {
  // A point straight ahead has a dot product of 0 and counts as right. If the node cannot be fired
  // from on the point's own side the result is -1; the other side is not tried. A point to the
  // right of a low node open on the right gives 0 + 2 = 2.
  const bool right = vector3_dot(point - node->position, node->orientation.right) >= 0.0f;
  const uint8_t sides = node->firing_flags & (COVER_FIRE_LEFT | COVER_FIRE_RIGHT);
  int side = -1;
  if (right && (sides & COVER_FIRE_RIGHT)) side = 0;
  if (!right && (sides & COVER_FIRE_LEFT)) side = 1;
  if (side >= 0 && (node->state_flags & COVER_NODE_LOW)) side += 2;
  return side;
}

vector3 stepout_position(const cover_node* node, int side) {
  // Half a metre along the node's right vector. Any side but 0 means left, so callers pass 0 or 1
  // only.
  const vector3 half = node->orientation.right * 0.5f;
  return side == 0 ? node->position + half : node->position - half;
}

bool speaker_still_searching(human* h, void*) {
  // The subtype is checked before the cast, because the callback is given a plain human.
  npc* n = h && h->subtype == OBJECT_SUBTYPE_NPC ? static_cast<npc*>(h) : nullptr;
  const ai_goal* g = n && n->ai_info ? n->ai_info->planner.current_goal : nullptr;
  // True while his current goal still wants the search done or accompanied; a change to another
  // goal makes it false.
  return g && (ai_world_state_has(g->desired, WS_SEARCHED) || ai_world_state_has(g->desired, WS_SEARCH_ACCOMPANIED));
}

void order_search(npc* n) {
  // An order needs someone to hear it and a voice to say it.
  if (list_empty(n, AI_AW_CLOSEST_ALLY) || !n->voice.persona) return;
  // MINIMAL: the activities subsystem: the raid activities; no squad orders target a raid's
  // objects.
  human_play_voice_line(SEARCH_ORDER_LINE, n, speaker_still_searching, nullptr, 3, false, false);
}

object* targeted_building(const npc* n) {
  object* b = object_from_handle(ai_awareness_head(&n->ai_info->awareness, AI_AW_BUILDING)
                                     ? ai_awareness_head(&n->ai_info->awareness, AI_AW_BUILDING)->handle
                                     : OBJECT_HANDLE_NONE);
  return b && b->type == OBJECT_TYPE_MOVER ? b : nullptr;
}

// ---- the goals ----

int search_evaluate(npc* n, const ai_world_state&) {
  if (!ai_of(n) || n->team == TEAM_CIVILIAN || n->team == TEAM_VURUREDO || rides_turret(n)) return -1;
  const ai_awareness_entry* e = searched_entry(n);
  // A result of -1 rules the goal out. An enemy already in sight does so too, as there is nothing
  // left to search for.
  if (!e || target_in_sight(n) || !search_entry_usable(n) || !leash_holds(n, e)) return -1;
  human* h = living_human(e->handle);
  if (!h) return -1;
  // missing: the awareness's pursuit check; an enemy that is not a player is searched for as a
  // player is.
  return SEARCH_GOAL_PRIORITY;
}

bool search_before(ai_goal_context& c, npc* n) {
  const ai_awareness_entry* e = ai_of(n) ? searched_entry(n) : nullptr;
  // The conditions are tested again, so this does not rely on evaluate having just run.
  if (!e || target_in_sight(n) || !search_entry_usable(n)) return false;
  human* h = human_from_handle(e->handle);
  if (!h) return false;
  c.target = h;
  c.awareness_kind = AI_AW_ENEMY_EXISTS;
  c.awareness_key = -1;
  // search_join gives the participant id. It travels in goal_data during planning and reaches the
  // npc's state only in search_found, so plan costs must read it from the goal.
  c.goal_data = search_join(n, h);
  return c.goal_data != -1;
}

void search_found(npc* n, const ai_goal_context& c) {
  if (!ai_of(n)) return;
  n->ai_info->search.participant_id = c.goal_data;
  ai_apply_goal_target(n, c);
  order_search(n);
}

int accompany_evaluate(npc* n, const ai_world_state&) {
  if (!ai_of(n) || n->team == TEAM_VURUREDO || !list_empty(n, AI_AW_ENEMY_LOCATION)) return -1;
  const ai_awareness_entry* e = searched_entry(n);
  if (!e || !search_entry_usable(n) || !leash_holds(n, e)) return -1;
  human* h = human_from_handle(e->handle);
  if (!h || !search_group_exists(h->handle)) return -1;
  const search_point* own = point_of(participant_of(n));
  // An npc that holds a building point keeps to it; one with a location point, or with none, may
  // go along with a partner instead.
  if (own && own->kind != SEARCH_POINT_LOCATION) return -1;
  if (follow_group_find(n->handle) != -1 || !search_find_partner(n)) return -1;
  return ACCOMPANY_SEARCH_PRIORITY;
}

bool accompany_before(ai_goal_context& c, npc* n) {
  if (!ai_of(n) || !list_empty(n, AI_AW_ENEMY_LOCATION)) return false;
  const ai_awareness_entry* e = searched_entry(n);
  if (!e || !search_entry_usable(n)) return false;
  human* h = human_from_handle(e->handle);
  if (!h || !search_group_exists(h->handle)) return false;
  const search_point* own = point_of(participant_of(n));
  if (own && own->kind != SEARCH_POINT_LOCATION) return false;
  if (follow_group_find(n->handle) != -1) return false;
  npc* partner = search_find_partner(n);
  if (!partner) return false;
  c.target = h;
  // The partner is kept as the second object, and accompany_found turns it into the handle that
  // the action's enter looks up.
  c.second_object = partner;
  c.awareness_kind = AI_AW_ENEMY_EXISTS;
  c.awareness_key = -1;
  return true;
}

void accompany_found(npc* n, const ai_goal_context& c) {
  if (!ai_of(n)) return;
  n->ai_info->search.partner = c.second_object ? c.second_object->handle : OBJECT_HANDLE_NONE;
  ai_apply_goal_target(n, c);
  order_search(n);
}

float distance_to_building(const npc* n) {
  object* b = targeted_building(n);
  // -1 stands for no building, which watch_evaluate tests before the range.
  if (!b) return -1.0f;
  return std::sqrt(object_box_distance_squared(n->position, b));
}

int watch_evaluate(npc* n, const ai_world_state&) {
  if (!ai_of(n) || n->team == TEAM_CIVILIAN || n->team == TEAM_VURUREDO) return -1;
  if (!list_empty(n, AI_AW_ENEMY_LOCATION) || !searched_entry(n)) return -1;
  const float d = distance_to_building(n);
  if (d < 0.0f || d > WATCH_BUILDING_RANGE) return -1;
  // An npc on the ground mesh is refused; what is left is one within 1 m of the building but off
  // the ground.
  if (ai_object_on_navmesh_ground(n, AI_GROUND_TOLERANCE, nullptr)) return -1;
  return WATCH_AREA_PRIORITY;
}

bool watch_before(ai_goal_context& c, npc* n) {
  if (!ai_of(n) || !list_empty(n, AI_AW_ENEMY_LOCATION)) return false;
  const ai_awareness_entry* e = searched_entry(n);
  human* h = e ? human_from_handle(e->handle) : nullptr;
  if (!h) return false;
  c.target = h;
  c.awareness_kind = AI_AW_ENEMY_EXISTS;
  c.awareness_key = -1;
  object* building = nullptr;
  if (!ai_target_mover_in_reach(n, &n->ai_info->awareness, WATCH_BUILDING_RANGE, AI_GROUND_TOLERANCE, &building))
    return false;
  c.building = building;
  // The pick can be random, so the node is stored in the context and watch_found claims that same
  // one instead of choosing again.
  guard_node* node = search_watch_node(n, e->position, building);
  c.guard_node = node;
  return node != nullptr;
}

void watch_found(npc* n, const ai_goal_context& c) {
  if (!ai_of(n)) return;
  // A watcher takes no search point, so the id of an earlier search is dropped.
  n->ai_info->search.participant_id = -1;
  ai_apply_goal_target(n, c);
  if (guard_node* g = guard_node_from_object(c.guard_node)) ai_claim_guard_node(g, n->ai_info, AI_GUARD_FACING_KEEP);
}

bool watch_node_suits(npc* n, const vector3& believed, guard_node* g) {
  if (!g || !guard_node_is_available(n->handle, g)) return false;
  const float dx = g->position.x - n->position.x, dz = g->position.z - n->position.z;
  // Within 10 m on the flat and 2 m in height: a node 6 m along x and 8 m along z is exactly 10 m
  // off and still passes.
  if (dx * dx + dz * dz > WATCH_NEAR * WATCH_NEAR || std::fabs(g->position.y - n->position.y) > WATCH_HEIGHT)
    return false;
  float ground = 0.0f;
  vector3 normal;
  // Nodes less than 2 m above the terrain are refused. Where there is no terrain height the test
  // is passed over.
  if (terrain_height_at(g->position.x, g->position.z, false, &ground, &normal) &&
      g->position.y - ground < WATCH_ABOVE_TERRAIN)
    return false;
  vector3 d = believed - g->position;
  const float l = vector3_length(d);
  if (l <= 0.0f) return true;
  d = d * (1.0f / l);
  // The node has its own limit in degrees on each side. With angle_right at 60 the cosine limit is
  // 0.5, so a point 45 degrees to the right, at 0.707, is covered.
  const float angle = vector3_dot(d, g->orientation.right) > 0.0f ? g->angle_right : g->angle_left;
  return vector3_dot(d, g->orientation.forward) >= std::cos(angle * DEGREES_TO_RADIANS);
}

// ---- shared steps of the actions ----

void keep_alive(npc* n) { search_report(participant_of(n), SEARCH_REPORT_ALIVE); }

bool follows(const npc* follower, const npc* leader) { return ai_follow_group_leader(follower) == leader; }

bool building_navpoint_filter(object* o, int32_t, void*) {
  return static_cast<const navpoint*>(o)->navpoint_type == NAVPOINT_PATH;
}

// The navpoint was looked round at in this round of the building.
bool navpoint_seen(const ai_search_state& s, object_handle handle) {
  for (int i = 0; i < s.building_seen; ++i)
    if (s.building_seen_navpoints[i] == handle) return true;
  return false;
}

// The navpoint to walk to in the building: the current one while more than 1 m away, else the
// nearest of the building's path navpoints he has not looked round at since the point's round
// began; none once he has seen every one (or 16), and the building is searched.
navpoint* choose_building_navpoint(npc* n, object* building, object_handle current, int32_t point) {
  navpoint* kept = navpoint_from_handle(current);
  // Keeping the current one while it is over 1 m away stops him from changing course whenever
  // another navpoint happens to be nearer.
  if (kept && vector3_distance_squared(n->position, kept->position) > NAVPOINT_KEEP_SQUARED) return kept;
  object* found[BUILDING_NAVPOINTS_MAX] = {};
  navpoint_list list{found, BUILDING_NAVPOINTS_MAX, 0};
  attached_navpoints_collect(building, &list, building_navpoint_filter, nullptr);
  ai_search_state& s = n->ai_info->search;
  // A new search point starts a fresh round, even in the same building.
  if (s.building_point != point) {
    s.building_point = point;
    s.building_seen = 0;
  }
  if (s.building_seen >= AI_BUILDING_NAVPOINTS_TOURED) return nullptr;
  navpoint* nearest = nullptr;
  float nearest_d2 = 0.0f;
  for (int i = 0; i < list.count; ++i) {
    navpoint* p = navpoint_from_object(found[i]);
    if (!p || navpoint_seen(s, p->handle)) continue;
    const float d2 = vector3_distance_squared(n->position, p->position);
    if (!nearest || d2 < nearest_d2) {
      nearest = p;
      nearest_d2 = d2;
    }
  }
  return nearest;
}

// The navpoint reached is looked round at: the round goes on to another.
void note_navpoint_seen(ai_search_state& s) {
  // Checked for room and for repeats, so a navpoint takes one entry and the array is not overrun.
  if (s.building_seen < AI_BUILDING_NAVPOINTS_TOURED && !navpoint_seen(s, s.building_navpoint))
    s.building_seen_navpoints[s.building_seen++] = s.building_navpoint;
}

// The building navpoint he walks to is reached (within 1 m).
bool at_building_navpoint(const npc* n) {
  const navpoint* p = navpoint_from_handle(n->ai_info->search.building_navpoint);
  return p && vector3_distance_squared(n->position, p->position) <= NAVPOINT_KEEP_SQUARED;
}

}  // namespace

bool search_entry_usable(const npc* n) {
  const ai_awareness_entry* e = searched_entry(n);
  // An entry with a value of 12 is usable only with the flag; one of 10 is usable either way.
  return e && (e->value <= 10.0f || (e->flags & AI_AW_F_SKIP_RECENT));
}

guard_node* search_watch_node(npc* n, const vector3& believed, object* building) {
  if (!ai_of(n)) return nullptr;
  guard_node* current = ai_current_guard_node(n->ai_info);
  // A current node that still suits is kept, so repeated planning does not send him from node to
  // node at random.
  if (current && watch_node_suits(n, believed, current)) return current;
  if (!building) return nullptr;
  guard_node* suitable[WATCH_NODES_MAX];
  int count = 0;
  object* child = building->first_child;
  // Only the first 10 suitable children enter the draw.
  for (int left = object_child_count(building); left > 0 && child && count < WATCH_NODES_MAX;
       --left, child = child->next_sibling) {
    guard_node* g = guard_node_from_object(child);
    if (g && !(g->guard_flags & GUARD_DISABLED) && watch_node_suits(n, believed, g)) suitable[count++] = g;
  }
  return count ? suitable[random_int_range(0, count - 1)] : nullptr;
}

bool search_goals_install() {
  struct entry {
    const char* class_name;
    ai_goal_hooks hooks;
  };
  const entry goals[] = {
      {"search_goal", {search_evaluate, search_before, search_found}},
      {"accompany_search_goal", {accompany_evaluate, accompany_before, accompany_found}},
      {"watch_area_goal", {watch_evaluate, watch_before, watch_found}},
  };
  bool all = true;
  // The hook call stands before && all, so the remaining goals are still installed after one has
  // failed.
  for (const entry& g : goals) all = ai_goal_hooks_set(ai_goal_row_find(g.class_name), g.hooks) && all;
  return all;
}

// ---- search get ext location ----

search_get_external_location::search_get_external_location()
    : ai_action(
          "search get ext location",
          ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_OUTSIDE_BUILDING, WS_LOOKED_AT_DISTURBANCE,
                             WS_ON_FOOT, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
          ai_world_state_of({WS_SEARCHED})) {}

int search_get_external_location::base_cost(npc*, const ai_goal_context& goal) {
  // Open only while the point has no spot; search_external_area_action is open only once it has
  // one. Both promise WS_SEARCHED, so the stored spot decides which of the two the planner can
  // use.
  if (!location_point(goal.goal_data) || has_spot(goal.goal_data)) return -1;
  return SEARCH_GET_LOCATION_COST;
}

int search_get_external_location::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  search_stance(n);
  const int32_t id = participant_of(n);
  human* target = focus_human(n);
  if (!location_point(id) || !target) return AI_STATUS_FAILED;
  if (has_spot(id)) return AI_STATUS_DONE;
  // Finding a spot is paid for from the combat budget. Without a share he stays in this step for
  // another turn and still reports himself alive.
  if (!ai_budget_take(ai_budget(AI_BUDGET_COMBAT))) {
    keep_alive(n);
    return AI_STATUS_RUNNING;
  }
  vector3 view, spot;
  nav_cell* cell = nullptr;
  // With no spot to be found, the point itself is reported as searched.
  if (!search_find_spot(n, target, &view, &spot, &cell)) {
    search_report(id, SEARCH_REPORT_SEARCHED);
    return AI_STATUS_FAILED;
  }
  // The cover may be null; search_from_cover_action and the step-out then refuse.
  cover_node* cover = search_choose_cover(n, view, spot, cell);
  search_set_spot(id, view, spot, cell, cover);
  keep_alive(n);
  return AI_STATUS_DONE;
}

// ---- search area ----

search_external_area_action::search_external_area_action()
    : ai_action("search area",
                ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_OUTSIDE_BUILDING, WS_ON_FOOT, WS_OUT_OF_COVER,
                                   WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_SEARCHED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int search_external_area_action::base_cost(npc*, const ai_goal_context& goal) {
  return location_point(goal.goal_data) && has_spot(goal.goal_data) ? SEARCH_AREA_COST : -1;
}

int search_external_area_action::enter(npc* n, const ai_action* previous) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  search_stance(n);
  // When the action follows itself, the look round and the stall count go on where they were; a
  // replan halfway through would otherwise start the 3.5 seconds again.
  if (previous != this) {
    n->ai_info->search.arrival_timer = timestamp{};
    n->ai_info->search.look_phase = 0;
    n->ai_info->search.retries = 0;
    n->ai_info->search.stall_position = n->position;
  }
  const int32_t id = participant_of(n);
  vector3 view, spot;
  // The spot walk places a corner's view point round the corner, out of the searcher's straight
  // line by its own rule; the spot on the corner's entry edge is in line. Either will do, or no
  // searcher would ever walk to a corner spot.
  if (location_point(id) && search_get_spot(id, &spot, &view, nullptr, nullptr) &&
      (search_spot_round_centre(id) || view_in_line(n, view) || view_in_line(n, spot)))
    return AI_STATUS_DONE;
  // Dropping the spot reopens search_get_external_location, which can then pick another.
  search_drop_spot(id);
  return AI_STATUS_FAILED;
}

int search_external_area_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  const int32_t id = participant_of(n);
  vector3 spot;
  if (!location_point(id) || !focus_human(n) || !search_get_spot(id, &spot, nullptr, nullptr, nullptr))
    return AI_STATUS_FAILED;
  keep_alive(n);
  alert_guard(n);
  npc_ai_info* ai = n->ai_info;
  // There: within 1 m of the spot (or where the path to it ended, below). He looks round before
  // the spot goes on his trail and counts as searched.
  if (ai->search.look_phase > 0 || flat_distance(n->position, spot) <= SPOT_REACHED) {
    // An unfinished look round takes this branch whatever the distance, so a push away from the
    // spot does not send him walking again.
    if (!look_about(n)) return AI_STATUS_RUNNING;
    // Cleared at the place where he stands, which can be short of the spot when the path ended
    // early.
    search_clear_spot(id, n->position);
    search_note_visit(id);
    timestamp_set(ai->search.last_arrival, 0);
    return AI_STATUS_DONE;
  }
  // He runs or walks as far as the spot is (a gait kept from an earlier step is changed).
  // A second without getting on (the path ended short of the spot, or he cannot make his way
  // there): as near as he gets, he looks round there.
  if (flat_distance(n->position, ai->search.stall_position) > SPOT_STALL_REACH) {
    // Progress is measured from the last marked place, so slow steps add up: 0.2 m twice in one
    // direction counts as moving and restarts the count.
    ai->search.stall_position = n->position;
    ai->search.retries = 0;
  } else if (++ai->search.retries >= SPOT_STILL_FRAMES) {
    // This call sets look_phase to 1, so from the next update on the branch above carries the look
    // round through.
    look_about(n);
    return AI_STATUS_RUNNING;
  }
  const int gait = search_gait(n, spot);
  const int other = gait == GAIT_RUN ? HUMAN_SUB_WALK : HUMAN_SUB_RUN;
  // A path that already leads to the spot is left to run, unless he moves at the other gait:
  // crossing the 10 m line from run to walk needs a new request.
  if (n->action_sub_state != other && ai_move_destination_near(ai, spot, PATH_NEAR_SQUARED, PATH_NEAR_HEIGHT))
    return AI_STATUS_RUNNING;
  const int status = ai_move_result_to_status(ai_move_by_path(ai, spot, nullptr, gait, -1));
  if (status == AI_STATUS_FAILED) {
    // A spot he cannot get to goes on the trail before it is dropped, which leaves the point open
    // for a new one.
    search_trail_push(id, spot);
    search_drop_spot(id);
  }
  return status;
}

// ---- wait for backup ----

namespace {

bool waits_for(const npc* n, const npc* member, bool running) {
  const bool far = vector3_distance_squared(n->position, member->position) > SEARCH_WAIT_NEAR * SEARCH_WAIT_NEAR;
  const bool moving = member->action_sub_state != 0;
  // Starting to wait takes an ally who is both far and on the move; once waiting, either is enough
  // to go on. An ally standing still far away does not start a wait, and one who has come near but
  // still walks does not end it.
  return running ? far || moving : far && moving;
}

npc* living_follower(const npc* n, object_handle handle) {
  npc* m = npc_from_handle(handle);
  // The leader is checked as well, so an ally who has left the group stops being waited for.
  return m && !m->is_dead() && m->ai_info && follows(m, n) ? m : nullptr;
}

}  // namespace

search_wait_for_ally_action::search_wait_for_ally_action()
    : ai_action("search wait for backup",
                ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_OUTSIDE_BUILDING, WS_ON_FOOT, WS_OUT_OF_COVER,
                                   WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_SEARCHED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int search_wait_for_ally_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                           const ai_plan_node*) {
  if (!ai_of(n) || !location_point(goal.goal_data)) return -1;
  // Asked of the planner's current step, because waits_for uses looser terms for a wait already
  // under way.
  const bool running = ai_npc_current_step(n) == this;
  const int group = follow_group_find(n->handle);
  const follow_group* g = follow_group_from_handle(group);
  if (!g) return -1;
  for (int i = 0; i < g->count; ++i) {
    npc* m = npc_from_handle(g->members[i]->object);
    if (!m || m == n || m->is_dead() || !objects_are_allied(n, m) || !waits_for(n, m, running)) continue;
    // The first ally in group order that fits is taken; the handle reaches the npc only when the
    // plan is adopted.
    step.objects[0] = m->handle;
    return SEARCH_WAIT_COST;
  }
  return -1;
}

void search_wait_for_ally_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  // The same partner field serves accompany_search_action, so each writes it when its own plan or
  // goal is taken up.
  if (ai_of(n)) n->ai_info->search.partner = step.objects[0];
}

int search_wait_for_ally_action::enter(npc* n, const ai_action*) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  ai_stop_moving(n->ai_info);
  human_refresh_alert_timer(n, 0, false);
  if (!living_follower(n, n->ai_info->search.partner)) return AI_STATUS_FAILED;
  search_stance(n);
  // For 1 to 2 seconds he sweeps the area; after that update turns his look to the partner.
  timestamp_set_random(n->ai_info->search.action_timer, WAIT_LOOK_MIN_MS, WAIT_LOOK_MAX_MS);
  return AI_STATUS_DONE;
}

int search_wait_for_ally_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  keep_alive(n);
  npc* partner = living_follower(n, n->ai_info->search.partner);
  if (!partner) return AI_STATUS_FAILED;
  // Near and standing still, the opposite of what keeps a running wait going in waits_for.
  if (vector3_distance_squared(n->position, partner->position) < SEARCH_WAIT_NEAR * SEARCH_WAIT_NEAR &&
      partner->action_sub_state == 0)
    return AI_STATUS_DONE;
  timestamp& t = n->ai_info->search.action_timer;
  if (ai_timer_elapsed(t)) {
    t = timestamp{};
    ai_awareness* a = &n->ai_info->awareness;
    ai_set_look_state(a, AI_LOOK_NOTHING, AI_AIM_LOOK, -1);
    human_set_look_target_object(partner->handle, n, vector3{0.0f, SEARCH_PARTNER_HEAD, 0.0f}, false, 0.0f);
  }
  return AI_STATUS_RUNNING;
}

// ---- accompany search ----

accompany_search_action::accompany_search_action()
    : ai_action(
          "accompany search",
          ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_LOOKED_AT_DISTURBANCE, WS_ON_FOOT, WS_OUT_OF_COVER,
                             WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
          ai_world_state_of({WS_SEARCH_ACCOMPANIED})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int accompany_search_action::base_cost(npc*, const ai_goal_context&) { return ACCOMPANY_SEARCH_COST; }

int accompany_search_action::enter(npc* n, const ai_action*) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  npc* partner = npc_from_handle(n->ai_info->search.partner);
  if (!partner || partner->is_dead()) return AI_STATUS_FAILED;
  // A partner takes one companion: if someone else already follows him this npc is refused, while
  // a repeat entry by the same follower passes.
  if (!follows(n, partner) && follow_group_follower_count(partner->handle) > 0) return AI_STATUS_FAILED;
  if (!ai_follow_group_join(n, partner, FOLLOW_KIND_CONVOY)) return AI_STATUS_FAILED;
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_SWEEP_90, AI_AIM_LOOK, -1);
  alert_guard(n);
  return AI_STATUS_DONE;
}

int accompany_search_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  npc* leader = ai_follow_group_leader(n);
  const search_point* point = leader && leader->ai_info ? point_of(leader->ai_info->search.participant_id) : nullptr;
  // This action does not finish by itself. It ends in failure when the leader has no location
  // point any more, for instance because he went on to a building, or when the follow step fails.
  if (!point || point->kind != SEARCH_POINT_LOCATION || !follow_step_on_foot(ai_follow_group_of(n), n))
    return AI_STATUS_FAILED;
  alert_guard(n);
  return AI_STATUS_RUNNING;
}

int accompany_search_action::exit(npc* n, const ai_action* next) {
  // Leaving is skipped when the action follows itself, so the group is not broken up and joined
  // anew.
  if (next != this && n) ai_follow_group_leave(n);
  return AI_STATUS_DONE;
}

// ---- search building ----

search_building_action::search_building_action()
    : ai_action(
          "search building",
          ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_LOOKED_AT_DISTURBANCE, WS_ON_FOOT, WS_OUT_OF_COVER,
                             WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
          ai_world_state_of({WS_SEARCHED})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int search_building_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                      const ai_plan_node*) {
  const search_point* point = point_of(goal.goal_data);
  if (!ai_of(n) || !point || point->kind != SEARCH_POINT_BUILDING) return -1;
  object* building = object_from_handle(point->building);
  if (!building || building->type != OBJECT_TYPE_MOVER) {
    // A building that is gone cannot be toured, so its point is reported as searched already
    // during planning.
    search_report(goal.goal_data, SEARCH_REPORT_SEARCHED);
    return -1;
  }
  navpoint* p = choose_building_navpoint(n, building, n->ai_info->search.building_navpoint, point->id);
  if (!p) return -1;
  step.objects[0] = building->handle;
  // Carried in the step until on_plan_adopted, because a plan that is only being weighed must not
  // change the navpoint he is walking to.
  step.objects[1] = p->handle;
  step.position = p->position;
  return SEARCH_BUILDING_COST;
}

void search_building_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (ai_of(n)) n->ai_info->search.building_navpoint = step.objects[1];
}

int search_building_action::enter(npc* n, const ai_action* previous) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  // A repeat entry keeps the retries and a look round in progress.
  if (previous != this) {
    search_stance(n);
    n->ai_info->search.retries = 0;
    n->ai_info->search.look_phase = 0;
  }
  return AI_STATUS_DONE;
}

int search_building_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  npc_ai_info* ai = n->ai_info;
  const int32_t id = participant_of(n);
  const search_point* point = point_of(id);
  if (!point) return AI_STATUS_FAILED;
  object* building = object_from_handle(point->building);
  // At a navpoint he looks round before he goes on to the next.
  if (building && building->type == OBJECT_TYPE_MOVER && (ai->search.look_phase > 0 || at_building_navpoint(n))) {
    if (!look_about(n)) {
      search_report(id, SEARCH_REPORT_ALIVE);
      return AI_STATUS_RUNNING;
    }
    search_note_visit(id);
    // Must come before the choice below: he stands within 1 m of this navpoint, so while unseen it
    // could be chosen again as the nearest.
    note_navpoint_seen(ai->search);
  }
  int status = AI_STATUS_RUNNING;
  if (!building || building->type != OBJECT_TYPE_MOVER) {
    status = AI_STATUS_FAILED;
  } else if (navpoint* p = choose_building_navpoint(n, building, ai->search.building_navpoint, point->id); !p) {
    status = AI_STATUS_DONE;
  } else if (ai_move_result_to_status(ai_move_to(ai, p->position, search_gait(n, p->position), -1, 1, nullptr)) !=
             AI_STATUS_FAILED) {
    ai->search.building_navpoint = p->handle;
  } else {
    // The navpoint is forgotten, so the next update chooses from the whole building. Retries add
    // up over the whole action, not per navpoint.
    ai->search.building_navpoint = OBJECT_HANDLE_NONE;
    if (++ai->search.retries >= SEARCH_BUILDING_RETRIES) status = AI_STATUS_FAILED;
  }
  // Giving up reports the point as searched, a completed round as finished, and a step still under
  // way as alive.
  const int outcome = status == AI_STATUS_FAILED ? SEARCH_REPORT_SEARCHED
                      : status == AI_STATUS_DONE ? SEARCH_REPORT_FINISHED
                                                 : SEARCH_REPORT_ALIVE;
  search_report(id, outcome);
  return status;
}

int search_building_action::exit(npc* n, const ai_action* next) {
  if (next != this && ai_of(n)) n->ai_info->search.building_navpoint = OBJECT_HANDLE_NONE;
  return AI_STATUS_DONE;
}

// ---- search from cover ----

search_from_cover_action::search_from_cover_action()
    : ai_action("search from cover", ai_world_state_of({WS_COVER_SEARCH_READY}), ai_world_state_of({WS_SEARCHED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int search_from_cover_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                        const ai_plan_node*) {
  if (!ai_of(n) || holds_hand_object(n) || !location_point(goal.goal_data)) return -1;
  vector3 spot, view;
  cover_node* node = nullptr;
  if (!search_get_spot(goal.goal_data, &spot, &view, nullptr, &node) || !node) return -1;
  // An unset time counts as not available, not as free.
  const bool available = timestamp_valid(node->available_from) && timestamp_elapsed(node->available_from);
  // Cover is of no use if his path already leads to the spot or another holds the node. Clearing
  // it lets later planning drop out at the node test above.
  if (!available || ai_move_destination_near(n->ai_info, spot, PATH_NEAR_SQUARED, PATH_NEAR_HEIGHT) ||
      cover_node_find_other_user(node, n->handle) != OBJECT_HANDLE_NONE) {
    search_clear_cover(goal.goal_data);
    return -1;
  }
  const int side = step_out_side(view, node);
  if (side < 0) {
    search_clear_cover(goal.goal_data);
    // The node is blocked for SEARCH_COVER_BLOCK_MS, but a longer block already running is not cut
    // short.
    if (!timestamp_valid(node->available_from) || timestamp_elapsed(node->available_from) ||
        timestamp_time_left(node->available_from) < SEARCH_COVER_BLOCK_MS) {
      timestamp_set(node->available_from, SEARCH_COVER_BLOCK_MS);
      node->state_flags = static_cast<uint8_t>((node->state_flags | COVER_FLAG_OPEN_RIGHT | COVER_FLAG_MIDDLE) &
                                               ~(COVER_FLAG_OPEN_LEFT | COVER_FLAG_WIDE));
    }
    return -1;
  }
  // Sides 2 and 3 belong to low nodes, and the step-out plays standing animations only.
  if (side > 1) return -1;
  step.objects[0] = node->handle;
  step.words[0] = side;
  return SEARCH_FROM_COVER_COST;
}

void search_from_cover_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!ai_of(n)) return;
  object* current = human_get_cover_node(n);
  if (!current || current->handle != step.objects[0]) combat_cover_adopt(n, step.objects[0], step.words[0]);
  // search_cover_stepout_action reads this side in its enter, so it must be set when the plan is
  // adopted, before the step-out runs.
  n->ai_info->search.cover_side = step.words[0];
}

int search_from_cover_action::enter(npc* n, const ai_action* previous) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  // He waits 500 to 700 ms with his weapon ready before he walks on; a repeat entry does not
  // restart the wait.
  if (previous != this) timestamp_set_random(n->ai_info->search.action_timer, FROM_COVER_MIN_MS, FROM_COVER_MAX_MS);
  ai_stop_moving(n->ai_info);
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_READY, AI_AIM_WEAPON, -1);
  alert_guard(n);
  keep_alive(n);
  ai_planner_set_lock(&n->ai_info->planner, true);
  return AI_STATUS_DONE;
}

int search_from_cover_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  keep_alive(n);
  const int32_t id = participant_of(n);
  // A hazard or a located enemy ends the wait at once: he gives up the cover and the step counts
  // as done.
  if (!list_empty(n, AI_AW_HAZARD) || !list_empty(n, AI_AW_ENEMY_LOCATION)) {
    search_clear_cover(id);
    human_leave_cover(n);
    return AI_STATUS_DONE;
  }
  if (!ai_timer_elapsed(n->ai_info->search.action_timer)) return AI_STATUS_RUNNING;
  // Only the cover is cleared. The spot stays and he sets off for it here, which leaves
  // search_external_area_action able to finish the walk.
  search_clear_cover(id);
  human_leave_cover(n);
  vector3 spot;
  if (!search_get_spot(id, &spot, nullptr, nullptr, nullptr)) return AI_STATUS_FAILED;
  return ai_move_result_to_status(ai_move_by_path(n->ai_info, spot, nullptr, search_gait(n, spot), -1));
}

// ---- the cover step-out ----

search_cover_stepout_action::search_cover_stepout_action()
    : ai_action("search cover stepout", ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_IN_COVER}),
                ai_world_state_of({WS_COVER_SEARCH_READY})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int search_cover_stepout_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n,
                                           const ai_goal_context& goal, const ai_plan_node*) {
  if (!ai_of(n) || holds_hand_object(n)) return -1;
  vector3 view;
  cover_node* node = nullptr;
  if (!search_get_spot(goal.goal_data, nullptr, &view, nullptr, &node) || !node) return -1;
  const int side = step_out_side(view, node);
  if (side != 0 && side != 1) return -1;
  // Already within half a metre of the stepped-out place, the step is free and needs no cover. For
  // a node at x = 0 with its right along x, side 0 puts that place at 0.5; standing at 0.9 leaves
  // 0.4, squared 0.16, under 0.25.
  if (vector3_distance_squared(n->position, stepout_position(node, side)) <= STEPOUT_NEAR_SQUARED) {
    ai_world_state_clear_bit(needed, WS_IN_COVER);
    return 0;
  }
  object* current = human_get_cover_node(n);
  // Holding some other node, he must first get to the right one.
  if (current && current != node) ai_world_state_set(needed, WS_AT_COVER);
  return SEARCH_STEPOUT_COST;
}

int search_cover_stepout_action::enter(npc* n, const ai_action*) {
  if (!ai_of(n) || !cover_node_from_object(human_get_cover_node(n))) return AI_STATUS_FAILED;
  ai_stop_moving(n->ai_info);
  alert_guard(n);
  keep_alive(n);
  n->posture = 0;
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_READY, AI_AIM_WEAPON, -1);
  const int side = n->ai_info->search.cover_side;
  if (side != 0 && side != 1) return AI_STATUS_FAILED;
  ai_planner_set_lock(&n->ai_info->planner, true);
  // Left only now that the side is known to be valid, so a refused entry keeps him in cover.
  human_leave_cover(n);
  if (anim_controller* c = human_anim_controller(n)) {
    const int action = anim_action_from_name(side == 0 ? "cover stand right stepout" : "cover stand left stepout");
    // An unknown animation gives 0, and update then reports the step as done at once.
    n->ai_info->search.stepout_play = action >= 0 ? anim_play_action(c, action, STEPOUT_KEY, 0, 1.0f, 1.0f) : 0;
  }
  n->move_direction = vector3{0.0f, 0.0f, 0.0f};
  return AI_STATUS_DONE;
}

int search_cover_stepout_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  alert_guard(n);
  keep_alive(n);
  anim_controller* c = human_anim_controller(n);
  const int play = n->ai_info->search.stepout_play;
  // Runs as long as the controller still holds the animation; a missing controller counts as done
  // too.
  return c && play > 0 && anim_controller_find_slot(play, c) >= 0 ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// ---- watch area ----

watch_area_action::watch_area_action()
    : ai_action("watch area",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_LOOKED_AT_DISTURBANCE,
                                   WS_AT_GUARD_POST, WS_ON_FOOT, WS_OUT_OF_COVER}),
                ai_world_state_of({WS_AREA_WATCHED})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int watch_area_action::plan_cost(ai_step_context&, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                                 const ai_plan_node*) {
  guard_node* g = guard_node_from_object(goal.guard_node);
  if (!ai_of(n) || !goal.target || !g) return -1;
  // The enemy must still be in the awareness list the goal was built from.
  if (!ai_awareness_find_entry(&n->ai_info->awareness, goal.target->handle, goal.awareness_kind)) return -1;
  guard_node* held = ai_current_guard_node(n->ai_info);
  // Holding a different post does not count as being at this one, so the condition is set as still
  // needed.
  if (held && held != g) ai_world_state_set(needed, WS_AT_GUARD_POST);
  return WATCH_AREA_COST;
}

int watch_area_action::enter(npc* n, const ai_action*) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  guard_node* g = ai_current_guard_node(n->ai_info);
  // Claimed on entry and again on each update; losing the claim ends the action.
  if (!g || !ai_claim_guard_node(g, n->ai_info, AI_GUARD_FACING_KEEP)) return AI_STATUS_FAILED;
  ai_stop_moving(n->ai_info);
  n->posture = 0;
  alert_guard(n);
  search_stance(n);
  return AI_STATUS_DONE;
}

int watch_area_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  guard_node* g = ai_current_guard_node(n->ai_info);
  // The watch has no end of its own: it runs until the node, the claim or the current awareness
  // entry is lost, and then fails.
  if (!g || !ai_claim_guard_node(g, n->ai_info, AI_GUARD_FACING_KEEP) ||
      !ai_awareness_current_entry(&n->ai_info->awareness))
    return AI_STATUS_FAILED;
  alert_guard(n);
  return AI_STATUS_RUNNING;
}
