/*
 * Moves NPCs through the level without a fixed aim: on foot from navpoint to navpoint, in the wake
 * of an allied stroller, or at the wheel along roads. The three planner actions at the end call
 * the functions above them, and these keep their progress in the NPC's ai_roam_state, its
 * ped_route and the vehicle's ai_drive record. The walk takes one route point at a time and builds
 * a new route when the old one gives out. The cruise picks a road node, drives part of the way and
 * picks again. While the car is blocked it waits, may shout and honks, and a honk alerts
 * pedestrians ahead.
 */
#include "ai/civilian/roaming.h"

#include <cmath>

#include "ai/behaviour_hooks.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/follow_groups.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/population/navpoint_regions.h"
#include "ai/population/ped_routes.h"
#include "ai/vehicle_use_rules.h"
#include "app/gameflow.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "services/multiplayer_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/vehicle.h"
#include "world/ambient_population.h"
#include "world/district_control.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/restricted_area.h"
#include "world/world.h"

namespace {

// NA is the cost of an action that does not apply now; the other three are results of enter,
// update and exit.
constexpr int NA = -1;
constexpr int FAILED = 0;
constexpr int DONE = 1;
constexpr int RUNNING = 2;

// Null for a missing NPC or one without ai_info, so a caller that gets a state may use n->ai_info
// without a further test.
ai_roam_state* roam_of(const npc* n) { return n && n->ai_info ? &n->ai_info->roam : nullptr; }

// A zero vector stands for "no target" in the roam state, so a target exactly at the origin would
// count as none.
bool is_zero(const vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The vehicle the NPC is in, whatever its seat; driven_vehicle also asks for the wheel.
vehicle* vehicle_of(const npc* n) { return n ? vehicle_from_handle(n->vehicle_handle) : nullptr; }

// The NPC sits in the driver's seat of a vehicle.
vehicle* driven_vehicle(const npc* n) {
  vehicle* v = vehicle_of(n);
  return v && v->driver_handle == n->handle ? v : nullptr;
}

// True in single player and in the team modes of multiplayer. Without teams, allied leaders and
// the free pass into restricted areas do not apply.
bool team_mode_ok() { return !game_is_multiplayer() || multiplayer_services_get().multi_mode_is_team_mode(); }

// The distance of the point from the segment a-b (horizontal).
float distance_to_segment_xz(const vector3& p, const vector3& a, const vector3& b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  const float len = dx * dx + dz * dz;
  // t is the foot of the perpendicular as a fraction of a-b; a segment of no length gives 0, which
  // avoids the division and measures to a. With a (0,0), b (10,0) and p (13,4), t is 1.3, clamped
  // to 1, and the distance is 5.
  float t = len > 0.0f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len : 0.0f;
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  const float ex = p.x - (a.x + dx * t);
  const float ez = p.z - (a.z + dz * t);
  return std::sqrt(ex * ex + ez * ez);
}

// Tells whether the stroll is the first action of the NPC's current plan. The follow action uses
// it both to find a leader and to notice that the leader has stopped strolling.
bool strolling(npc* n) {
  static const ai_action* stroll = nullptr;
  if (!n || !n->ai_info || n->is_dead()) return false;
  const ai_action* head = ai_plan_action_at(&n->ai_info->planner, 0);
  // The row is looked up until it is found and then kept for later calls. Until then stroll is
  // null, which is why the return also tests head: an empty plan must not match a missing row.
  if (!stroll) {
    const int index = ai_action_row_find("look_for_trouble_on_foot_action");
    stroll = index >= 0 ? ai_actions().actions[index] : nullptr;
  }
  return head && head == stroll;
}

// A candidate of the road destination pick.
struct road_candidate {
  object_handle link_road;
  vector3 position;
  int32_t node;
};

// Step 2: the road's usable links; `accept` chooses which node indices to keep.
// A link at the node the car stands on (within the arrival radius) is where it is already: not a
// destination, or a car that reached a junction would choose it again and stop there.
bool link_usable(const npc* n, const object_path_road* road, const path_road_junction& j, const vector3& car) {
  const object_path_road* other = path_road_from_handle(j.road);
  if (!other || !(other->flags & ROAD_FLAG_AMBIENT)) return false;
  // On a one-way road a link that joins at the last node leaves nothing to drive. With 5 nodes,
  // node_b 4 is refused and node_b 3 is kept.
  if ((other->flags & ROAD_FLAG_RESTRICTED_DIRECTION) && j.node_b + 1 >= other->node_count) return false;
  const path_road_node* here = path_road_get_node(road, j.node_a);
  return here && roam_point_allowed(n, here->position) &&
         vector3_distance_xz(here->position, car) > ROAM_ARRIVAL_RADIUS;
}

// The road the pick starts from: the road linked at the node the car has reached, else the
// nearest within the search radius.
object_path_road* start_road(const ai_roam_state* s, const vector3& car, vector3* nearest, float* p) {
  object_path_road* linked = path_road_from_handle(s->link_road);
  // s->target is still the previous pick here, so this must run before the new target is stored.
  // Being close to it means the car has reached the junction and may change to the road linked
  // there.
  if (linked && !is_zero(s->target) && vector3_distance_xz(car, s->target) <= ROAM_ARRIVAL_RADIUS) {
    *p = path_road_find_nearest_param(linked, car, nearest, false);
    // A negative parameter means no point was found. A linked road that does not pass within the
    // search radius is dropped in favour of the general search.
    if (*p >= 0.0f && vector3_distance_squared(*nearest, car) <= ROAM_ROAD_SEARCH_RADIUS * ROAM_ROAD_SEARCH_RADIUS)
      return linked;
  }
  // missing: the NPC's may-use-special-roads flag in this search; special roads are not searched.
  return path_road_find_near(car, false, nearest, p, ROAM_ROAD_SEARCH_RADIUS, false, nullptr, nullptr, false);
}

// Call only for a link that passed link_usable, which has checked that node_a exists; the node is
// dereferenced without a test.
road_candidate candidate_of(const object_path_road* road, const path_road_junction& j) {
  return {j.road, path_road_get_node(road, j.node_a)->position, static_cast<int32_t>(j.node_a)};
}

// Step 6: an end of the road and a link at it.
bool road_end(const npc* n, const object_path_road* road, const vector3& car, road_candidate* out) {
  if (road->node_count < 1) return false;
  const int last = road->node_count - 1;
  const vector3 first_at = road->nodes[0].position;
  const vector3 last_at = road->nodes[last].position;
  const bool first_ok = roam_point_allowed(n, first_at);
  const bool last_ok = roam_point_allowed(n, last_at);
  const bool two_way = !(road->flags & ROAD_FLAG_RESTRICTED_DIRECTION);
  const int end = roam_road_end_pick(first_ok, last_ok, two_way, vector3_distance_squared(first_at, car),
                                     vector3_distance_squared(last_at, car));
  if (end < 0) return false;
  const int node = end == 0 ? 0 : last;
  // The link stays OBJECT_HANDLE_NONE at a dead end; where several roads join at this end, the
  // last in the junction list is taken.
  object_handle link = OBJECT_HANDLE_NONE;
  for (int i = 0; i < road->junction_count; ++i)
    if (road->junctions[i].node_a == node) link = road->junctions[i].road;
  *out = {link, road->nodes[node].position, node};
  return true;
}

// Needs at least one entry, as list[0] is read even for a count of 0; the callers test their
// counts first.
road_candidate pick(const road_candidate* list, int count) {
  return list[count > 1 ? random_int_range(0, count - 1) : 0];
}

}  // namespace

bool npc_is_ambient_pedestrian(const npc* n) { return n && (n->npc_flags[0] & NPC_F0_AMBIENT_PEDESTRIAN); }

// Returns 1 for reply A, 2 for reply B and 0 for none. A wins if both flags are set, though
// roam_scare_pedestrians sets just one.
int npc_honk_reply(const npc* n) {
  if (!n) return 0;
  if (n->npc_flags[0] & NPC_F0_HONK_REPLY_A) return 1;
  return (n->npc_flags[0] & NPC_F0_HONK_REPLY_B) ? 2 : 0;
}

// ---- on-foot stroll ----

bool roam_region_near(const npc* n) {
  if (!n) return false;
  // The search box is a cube around the NPC, so height counts as much as horizontal distance.
  const vector3 h{ROAM_REGION_HALF_SIZE, ROAM_REGION_HALF_SIZE, ROAM_REGION_HALF_SIZE};
  return navpoint_regions_any(n->position - h, n->position + h);
}

// Starts a walk, keeping the present route when the NPC still stands near its first leg and
// building one of the given kind otherwise. False means there is no point to walk to.
bool roam_route_begin(npc* n, int kind) {
  ai_roam_state* s = roam_of(n);
  if (!s) return false;
  // Clearing the navpoint first keeps roam_next_point from popping the first point of the route as
  // already visited.
  s->navpoint = OBJECT_HANDLE_NONE;
  s->target = vector3{0.0f, 0.0f, 0.0f};
  ambient_route& route = n->ai_info->ped_route;
  bool kept = false;
  if (route.count >= 2) {
    const object* a = object_from_handle(route.points[0]);
    const object* b = object_from_handle(route.points[1]);
    kept = a && b && distance_to_segment_xz(n->position, a->position, b->position) <= ROAM_ROUTE_KEEP_DISTANCE;
  }
  if (!kept && !ped_route_build(n, &route, kind)) return false;
  return roam_next_point(n) != nullptr;
}

// Advances the route and sets the walk target. The first point is popped only if it is the one
// handed out last, so a fresh route starts with its own first point.
object* roam_next_point(npc* n) {
  ai_roam_state* s = roam_of(n);
  if (!s) return nullptr;
  ambient_route& route = n->ai_info->ped_route;
  if (s->navpoint != OBJECT_HANDLE_NONE && route.count > 0 && route.points[0] == s->navpoint)
    ambient_route_pop_to_visited(&route);
  navpoint* next = route.count > 0 ? navpoint_from_handle(route.points[0]) : nullptr;
  // A point that is gone or is no pedestrian navpoint ends the route; the callers take null as the
  // sign to build a new one or give up.
  if (!next || next->navpoint_type != NAVPOINT_PEDESTRIAN) return nullptr;
  s->navpoint = next->handle;
  // 1 m forward and 1 m right in the level frame that looks from the NPC to the navpoint.
  vector3 forward{next->position.x - n->position.x, 0.0f, next->position.z - n->position.z};
  const float len = vector3_length(forward);
  // An NPC exactly above or below the navpoint has no horizontal direction, so +z stands in and
  // the division by zero is avoided.
  forward = len > 0.0f ? forward * (1.0f / len) : vector3{0.0f, 0.0f, 1.0f};
  const vector3 right{forward.z, 0.0f, -forward.x};
  // From (0,0,0) to a navpoint at (0,0,10) the target is (1,0,11); from (0,0,20) it is (-1,0,9).
  // Walkers from opposite sides thus pass each other instead of meeting on the point.
  s->target = next->position + forward + right;
  return next;
}

// One think of the stroll: takes the next point once the target is reached, then renews the move
// request. It needs a target from roam_route_begin and fails at once without one.
bool roam_on_foot_step(npc* n, int pace, int kind) {
  ai_roam_state* s = roam_of(n);
  if (!s || is_zero(s->target)) return false;
  if (vector3_distance_squared_xz(n->position, s->target) < ROAM_AT_TARGET_SQUARED ||
      s->navpoint == OBJECT_HANDLE_NONE) {
    // An exhausted route is replaced on the spot, so the walk goes on without leaving the action.
    // If that fails too, the target has been cleared and later steps fail as well.
    if (!roam_next_point(n) && !roam_route_begin(n, kind)) return false;
  }
  // missing: the hand-on of the navpoint's navigation cell; the path request finds its own.
  return ai_move_to(n->ai_info, s->target, pace, -1, 0, nullptr) < 3;
}

npc* roam_find_leader(npc* n) {
  const ai_roam_state* s = roam_of(n);
  if (!s || !team_mode_ok()) return nullptr;
  world& w = world_main();
  // Only objects listed before the NPC can lead it. Of two strollers just the later one can follow
  // the other, so they never form a ring.
  for (int i = 0; i < w.object_count && i < n->array_index; ++i) {
    npc* other = ai_npc_of(w.objects[i]);
    if (!other || other == n || !teams_are_allied(n->team, other->team) || !strolling(other)) continue;
    // The leader already followed is measured with its own reach, apart from that for a new one.
    // The first match in list order wins, not the nearest.
    const float reach = other->handle == s->follow ? ROAM_LEADER_KEEP_SQUARED : ROAM_LEADER_FIND_SQUARED;
    if (vector3_distance_squared(other->position, n->position) <= reach) return other;
  }
  return nullptr;
}

// ---- car cruise ----

int roam_road_end_pick(bool first_allowed, bool last_allowed, bool two_way, float first_distance_sq,
                       float last_distance_sq) {
  // Returns 0 for the first node, 1 for the last and -1 for neither. With both allowed on a
  // two-way road the farther end wins: squared distances 900 and 400 give 0, while 400 and 900
  // give 1. A one-way road can only be driven to its last node.
  if (first_allowed && two_way && (!last_allowed || last_distance_sq < first_distance_sq)) return 0;
  return last_allowed ? 1 : -1;
}

bool roam_point_allowed(const npc* n, const vector3& point) {
  if (!n) return false;
  // Teams 0 to 3 with an attitude above 2 toward team 1 may go everywhere; the rest only to points
  // outside restricted areas. The range test comes first, so the attitude is not asked for other
  // teams.
  if (n->team >= 0 && n->team <= 3 && team_get_attitude(n->team, 1) > 2 && team_mode_ok()) return true;
  return restricted_area_find_containing(point, false) == nullptr;
}

// Picks the next node for the car and a nearer drive target on the way to it. It collects usable
// links, chooses a side and draws one at random, or takes a road end if there are none. The roam
// state is written only after a choice is made, so a false return leaves it unchanged.
bool roam_road_destination_pick(npc* n) {
  ai_roam_state* s = roam_of(n);
  vehicle* car = vehicle_of(n);
  if (!s || !car) return false;
  vector3 nearest;
  float p = -1.0f;
  object_path_road* road = start_road(s, car->position, &nearest, &p);
  if (!road || p < 0.0f) return false;
  const bool one_way = (road->flags & ROAD_FLAG_RESTRICTED_DIRECTION) != 0;
  road_candidate ahead[ROAM_CANDIDATES_MAX];
  road_candidate behind[ROAM_CANDIDATES_MAX];
  int ahead_count = 0;
  int behind_count = 0;
  road_candidate chosen{};
  bool have = false;
  // Away from the road the car has no direction along it yet, so links on both sides share one
  // list; on a one-way road those before the nearest point are left out.
  if (vector3_distance_squared(car->position, nearest) > ROAM_JOIN_ROAD_SQUARED) {
    for (int i = 0; i < road->junction_count && ahead_count < ROAM_CANDIDATES_MAX; ++i) {
      const path_road_junction& j = road->junctions[i];
      if (!link_usable(n, road, j, car->position) || (one_way && j.node_a < p)) continue;
      ahead[ahead_count++] = candidate_of(road, j);
    }
    if (ahead_count > 0) {
      chosen = pick(ahead, ahead_count);
      have = true;
    }
  } else {
    for (int i = 0; i < road->junction_count; ++i) {
      // Each pass adds to one list at most, so stopping when either is full keeps both within
      // their bounds.
      if (ahead_count >= ROAM_CANDIDATES_MAX || behind_count >= ROAM_CANDIDATES_MAX) break;
      const path_road_junction& j = road->junctions[i];
      if (!link_usable(n, road, j, car->position)) continue;
      if (j.node_a >= p)
        ahead[ahead_count++] = candidate_of(road, j);
      else if (!one_way)
        behind[behind_count++] = candidate_of(road, j);
    }
    // With links on both sides the car keeps its direction. At the last node it can only go back
    // and at the first only on; in between its heading decides.
    if (ahead_count > 0 && behind_count > 0) {
      const float last = static_cast<float>(road->node_count - 1);
      bool use_behind = false;
      if (std::fabs(p - last) <= 0.05f) {
        use_behind = true;
      } else if (std::fabs(p) > 0.05f) {
        int below = static_cast<int>(std::floor(p));
        // At exactly p 3.0 the floor is the node the car is at, which gives no direction, so node
        // 2 is used; at p 3.4 node 3 already lies behind.
        if (static_cast<float>(below) == p && below > 0) --below;
        const vector3 to = road->nodes[below].position - car->position;
        const float len = vector3_length(to);
        const vector3 dir = len > 0.0f ? to * (1.0f / len) : vector3{0.0f, 0.0f, 1.0f};
        // A positive dot product means the car faces the lower nodes, so the links behind p are
        // the ones in front of its bonnet.
        use_behind = vector3_dot(car->orientation.forward, dir) > 0.0f;
      }
      chosen = use_behind ? pick(behind, behind_count) : pick(ahead, ahead_count);
      have = true;
    } else if (ahead_count + behind_count > 0) {
      chosen = ahead_count > 0 ? pick(ahead, ahead_count) : pick(behind, behind_count);
      have = true;
    }
  }
  if (!have && !road_end(n, road, car->position, &chosen)) return false;
  s->target = chosen.position;
  s->road = road->handle;
  s->link_road = chosen.link_road;
  s->node = chosen.node;
  // The drive target lies halfway in node units: from p 2 to node 6 it is the point at 4. On
  // arrival the action picks again from there.
  s->drive_target = path_road_get_point_at(road, (p + static_cast<float>(chosen.node)) * 0.5f);
  // Halving alone would never arrive at the node, so a drive target close enough to it becomes the
  // node itself.
  if (vector3_distance_squared_xz(s->drive_target, chosen.position) <= ROAM_DRIVE_NODE_SQUARED)
    s->drive_target = chosen.position;
  // The drive request plans a route for a car whose driving is off: a new target is planned afresh.
  ai_drive_set_mode(&car->ai_drive, AI_DRIVE_MODE_OFF);
  return true;
}

// One think of the cruise. A valid blocked_timer means the car waits; without one it drives on
// toward drive_target. False comes from a missing state or car, or a failed drive request.
bool roam_car_step(npc* n, vehicle* car) {
  ai_roam_state* s = roam_of(n);
  if (!s || !car) return false;
  ai_drive_record& r = car->ai_drive;
  // Once the wait is over, the blockers and the reaction mark are cleared together, so the car
  // drives on in this same call and a later blockage can be shouted at again.
  if (timestamp_valid(r.blocked_timer) && timestamp_elapsed(r.blocked_timer)) {
    s->reacted_to_blocking = false;
    r.blocked_timer = timestamp{};
    r.blockers[0] = r.blockers[1] = OBJECT_HANDLE_NONE;
  }
  if (!timestamp_valid(r.blocked_timer)) {
    npc_drive_options drive;
    drive.use_road = true;
    drive.arrival_radius = ROAM_ARRIVAL_RADIUS;
    return npc_vehicle_drive_to(n, car, s->drive_target, drive) != DRIVE_REQUEST_FAILED;
  }
  if (!s->reacted_to_blocking && !ai_current_goal_intersects(&n->ai_info->planner, ai_world_state_of({131}))) {
    object* blocker = object_from_handle(r.blockers[0]);
    vehicle* blocking_car = vehicle_from_object(blocker);
    human* blocking_human = human_from_handle(r.blockers[0]);
    // For a car in the way the shout is meant for its driver; an empty one gives no human and so
    // no shout.
    if (blocking_car && !blocking_car->is_dead()) blocking_human = human_from_handle(blocking_car->driver_handle);
    if (roam_may_shout_at_blocker(blocking_car, blocking_human)) ai_say(n, "amb_veh_stuck");
    // Set even when the shout was refused, so the chance is drawn once per blockage and not at
    // each think.
    s->reacted_to_blocking = true;
  }
  // No drive request is made while waiting, so the controls must be set here: default input for an
  // automobile, zero throttle for other vehicles.
  if (automobile* a = automobile_from_handle(car->handle))
    automobile_update_default_input(a);
  else
    r.flyer_throttle = 0.0f;
  roam_horn_step(n, true);
  return true;
}

// Steps the horn's cycle and tells the caller what to do; the horn itself is not touched. An unset
// timer allows a new honk, and a running one, be it honk or cooldown, changes nothing.
roam_horn_command roam_horn_schedule(timestamp* timer, bool sounding) {
  if (!timer) return ROAM_HORN_NOTHING;
  const ai_tweaks& t = ai_tweaks_get();
  if (timestamp_valid(*timer) && !timestamp_elapsed(*timer)) return ROAM_HORN_NOTHING;
  // A draw above horn_honk_prob falls through to the cooldown below, so the next try waits for
  // that period instead of coming at the next think.
  if (!timestamp_valid(*timer) && random_unit_float() <= t.horn_honk_prob) {
    timestamp_set_random(*timer, t.horn_honk_period_min_ms, t.horn_honk_period_max_ms);
    return ROAM_HORN_HONK;
  }
  // An elapsed timer with a silent horn was a cooldown: it is cleared and the next call may honk.
  // With the horn sounding it was the honk, which now stops and starts the cooldown.
  if (timestamp_valid(*timer) && !sounding) {
    *timer = timestamp{};
    return ROAM_HORN_NOTHING;
  }
  timestamp_set_random(*timer, t.horn_cooldown_period_min_ms, t.horn_cooldown_period_max_ms);
  return ROAM_HORN_STOP;
}

void roam_horn_step(npc* n, bool active) {
  ai_roam_state* s = roam_of(n);
  vehicle* car = vehicle_of(n);
  if (!active || !s || !car) return;
  // Read from the vehicle rather than remembered, so the schedule follows the real state of the
  // horn.
  const bool sounding = (car->veh_flags & VEH_F_HORN) != 0;
  switch (roam_horn_schedule(&s->horn_timer, sounding)) {
    case ROAM_HORN_HONK:
      automobile_honk_horn(car->handle);
      roam_scare_pedestrians(n);
      break;
    case ROAM_HORN_STOP: automobile_stop_horn(car->handle); break;
    case ROAM_HORN_NOTHING: break;
  }
}

// Writes the indexes of on-road pedestrians within reach and inside the forward cone to out, which
// needs room for ROAM_SCARED_MAX. *ahead is the one most directly in front, as an index into peds
// and not into out, or -1.
int roam_scare_select(const vector3& car, const vector3& forward, float reach, const roam_pedestrian* peds, int count,
                      int* out, int* ahead) {
  int found = 0;
  float best = -2.0f;
  *ahead = -1;
  for (int i = 0; i < count && found < ROAM_SCARED_MAX; ++i) {
    const vector3 to = peds[i].position - car;
    const float len = vector3_length(to);
    if (len > reach || !peds[i].on_road) continue;
    // A pedestrian at the car's very position has no direction and counts as straight ahead.
    const float dot = len > 0.0f ? vector3_dot(forward, to * (1.0f / len)) : 1.0f;
    if (dot < ROAM_SCARE_COS) continue;
    out[found++] = i;
    if (dot > best) {
      best = dot;
      *ahead = i;
    }
  }
  return found;
}

void roam_scare_pedestrians(npc* n) {
  vehicle* car = vehicle_of(n);
  if (!car) return;
  vector3 lo, hi;
  car->get_local_bbox(&lo, &hi);
  // A car 4.5 m long reaches 14.5 m, measured from its position.
  const float reach = (hi.z - lo.z) + 10.0f;  // the car's length + 10
  // Written as a negated comparison so that a NaN from the box is turned away along with an
  // inverted box.
  if (!(reach >= 10.0f)) return;
  npc* found[ROAM_SCARED_MAX];
  roam_pedestrian peds[ROAM_SCARED_MAX];
  int count = 0;
  world& w = world_main();
  for (int i = 0; i < w.object_count && count < ROAM_SCARED_MAX; ++i) {
    npc* p = ai_npc_of(w.objects[i]);
    if (!p || p == n || p->is_dead() || !npc_is_ambient_pedestrian(p) || p->vehicle_handle != OBJECT_HANDLE_NONE)
      continue;
    if (vector3_distance_squared(p->position, car->position) > reach * reach) continue;
    // found and peds are filled in step, so an index chosen from peds leads back to its NPC.
    found[count] = p;
    peds[count++] = {p->position, path_road_find_under(p->position) != nullptr};
  }
  int chosen[ROAM_SCARED_MAX];
  int ahead = -1;
  const int scared = roam_scare_select(car->position, car->orientation.forward, reach, peds, count, chosen, &ahead);
  for (int i = 0; i < scared; ++i) {
    npc* p = found[chosen[i]];
    ai_npc_flag_set(p, AI_NF_HONK_HEARD, true);
    // Without a new plan the pedestrian would carry on with its current one and take up the honk
    // flag only later.
    if (p->ai_info) ai_planner_request_replan(&p->ai_info->planner);
  }
  if (ahead < 0) return;
  npc* p = found[ahead];
  // Only the pedestrian most directly ahead gets a reply: always A if friendly to the driver's
  // team, else A or B at even odds. Both bits are cleared first so an earlier reply cannot remain
  // beside the new one.
  const bool a = teams_are_friendly(p->team, n->team) || random_chance(0.5f);
  p->npc_flags[0] &= ~(NPC_F0_HONK_REPLY_A | NPC_F0_HONK_REPLY_B);
  p->npc_flags[0] |= a ? NPC_F0_HONK_REPLY_A : NPC_F0_HONK_REPLY_B;
}

// A player moving fast in their own car is never shouted at. Otherwise morale decides: at 0.5 the
// chance is (0.8 - 0.5) / 0.4 = 0.75, at 0.6 it is 0.5.
bool roam_shout_at_player(bool in_own_car, float car_speed, float morale) {
  if (in_own_car && car_speed > ROAM_SHOUT_PLAYER_SPEED) return false;
  if (morale < 0.4f) return true;
  if (morale > 0.8f) return false;
  // Left open: the chance falls linearly from 1 at morale 0.4 to 0 at 0.8.
  return random_chance((0.8f - morale) / 0.4f);
}

// Any living human other than the local player may be shouted at; speed and morale count for the
// local player alone.
bool roam_may_shout_at_blocker(object* blocking_car, human* blocking_human) {
  if (!blocking_human || blocking_human->is_dead()) return false;
  if (!object_is_local_player(blocking_human)) return true;
  vehicle* car = vehicle_from_object(blocking_car);
  // True only if the player sits in the very car that blocks. On foot there is no car, the
  // velocity stays zero and morale alone decides.
  const bool own = car && car->handle == blocking_human->vehicle_handle;
  vector3 velocity{0.0f, 0.0f, 0.0f};
  if (car) vehicle_get_chassis_velocity(car, &velocity);
  return roam_shout_at_player(own, vector3_length(velocity), morale_get_fraction());
}

// ---- the actions ----

look_for_trouble_on_foot_action::look_for_trouble_on_foot_action()
    : civilian_row_action("look_for_trouble_on_foot_action") {}

int look_for_trouble_on_foot_action::base_cost(npc* n, const ai_goal_context&) {
  return roam_region_near(n) ? ROAM_COST_ON_FOOT : NA;
}

int look_for_trouble_on_foot_action::enter(npc* n, const ai_action* previous) {
  if (!n || !n->ai_info) return FAILED;
  n->ai_info->move_retry_timer = timestamp{};
  // When the stroll follows itself the route and target are kept; only the move retry timer starts
  // afresh.
  if (previous == this) return DONE;
  // missing: the wander movement mode; the stroll walks with plain path requests.
  return roam_route_begin(n, PED_ROUTE_RANDOM) ? DONE : FAILED;
}

int look_for_trouble_on_foot_action::update(npc* n) {
  return roam_on_foot_step(n, 1, PED_ROUTE_RANDOM) ? RUNNING : FAILED;
}

look_for_trouble_follow_action::look_for_trouble_follow_action()
    : civilian_row_action("look_for_trouble_follow_action") {}

// The leader goes into the plan step and not into the roam state, since this plan may not be the
// one adopted. on_plan_adopted copies it to s->follow, which enter and update read.
int look_for_trouble_follow_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                              const ai_plan_node*) {
  npc* leader = roam_find_leader(n);
  if (!leader) return NA;
  step.objects[0] = leader->handle;
  return ROAM_COST_FOLLOW;
}

void look_for_trouble_follow_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (ai_roam_state* s = roam_of(n)) s->follow = step.objects[0];
}

int look_for_trouble_follow_action::enter(npc* n, const ai_action*) {
  ai_roam_state* s = roam_of(n);
  if (!s) return FAILED;
  n->ai_info->move_retry_timer = timestamp{};
  npc* leader = npc_from_handle(s->follow);
  // The leader is resolved again because it may have died or vanished since the plan was made.
  if (!leader || leader->is_dead()) return FAILED;
  return ai_follow_group_join(n, leader, AI_FOLLOW_MODE_STROLL) ? DONE : FAILED;
}

int look_for_trouble_follow_action::update(npc* n) {
  const ai_roam_state* s = roam_of(n);
  npc* leader = s ? npc_from_handle(s->follow) : nullptr;
  // Following ends as soon as the leader's plan no longer starts with the stroll.
  if (!leader || !strolling(leader)) return FAILED;
  return ai_follow_group_keep_up(n) ? RUNNING : FAILED;
}

int look_for_trouble_follow_action::exit(npc* n, const ai_action* next) {
  // Leaves the group only when another action takes over; following on from itself keeps the
  // place.
  if (next != this) ai_follow_group_leave(n);
  return DONE;
}

look_for_trouble_in_vehicle_action::look_for_trouble_in_vehicle_action()
    : civilian_row_action("look_for_trouble_in_vehicle_action") {}

// Applies only to the driver of a usable vehicle with a road nearby. It does not look for a
// destination, so enter can still fail.
int look_for_trouble_in_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* car = driven_vehicle(n);
  if (!car || !npc_can_use_vehicle(car, n, 0)) return NA;
  return path_road_find_nearest(car->position, false, ROAM_VEHICLE_ROAD_RADIUS) ? ROAM_COST_VEHICLE : NA;
}

int look_for_trouble_in_vehicle_action::enter(npc* n, const ai_action* previous) {
  ai_roam_state* s = roam_of(n);
  vehicle* car = vehicle_of(n);
  if (!s || !car) return FAILED;
  // Continuing from itself keeps the destination, the horn's cycle and the reaction mark.
  if (previous == this) return DONE;
  s->horn_timer = timestamp{};
  s->road = OBJECT_HANDLE_NONE;
  if (!roam_road_destination_pick(n)) return FAILED;
  vehicle_ai_set_max_speed(car, -1.0f);
  s->reacted_to_blocking = false;
  return DONE;
}

// Asks for the driver's seat at each think, so an NPC that loses the wheel fails here. A new
// destination is sought only while the car is not blocked.
int look_for_trouble_in_vehicle_action::update(npc* n) {
  vehicle* car = driven_vehicle(n);
  ai_roam_state* s = roam_of(n);
  if (!car || !s) return FAILED;
  if (!roam_car_step(n, car)) return FAILED;
  // The cruise goes on: once the drive target is reached a new destination is picked.
  if (!timestamp_valid(car->ai_drive.blocked_timer) &&
      vector3_distance_xz(car->position, s->drive_target) <= ROAM_ARRIVAL_RADIUS && !roam_road_destination_pick(n))
    return FAILED;
  return RUNNING;
}

int look_for_trouble_in_vehicle_action::exit(npc* n, const ai_action* next) {
  vehicle* car = vehicle_of(n);
  // A horn left sounding is silenced when a different action follows, as the horn's schedule is
  // stepped only from this action's update.
  if (car && next != this && (car->veh_flags & VEH_F_HORN)) automobile_stop_horn(car->handle);
  return DONE;
}
