/*
 * Moves a human along an array of waypoints, one step per human_update_path call. A request plans
 * through the AI service table, and human_set_path then copies the waypoints in, fills their
 * directions and starts them. The live path is the range from first up to count in h->path:
 * passing a waypoint raises first, and the path is over when the two meet. The first step picks a
 * phase: walking on the mesh with short cuts, cell anchoring and arcs, or direct walking without
 * them. A step that returns false tells its caller that the move has ended.
 */
#include "characters/path_following.h"

#include <algorithm>
#include <cmath>

#include "base/matrix.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "world/ladder.h"
#include "world/world.h"

namespace {

// In radians, compared with the heading error left after a turn.
constexpr float TURNED_ENOUGH = 0.0005f;
constexpr float STILL_SPEED = 0.01f;
constexpr float STEER_SAME = 0.001f;
// Both arc limits are squared distances: 0.2 units away from the start and 0.1 units from the end.
constexpr float ARC_LEFT_START_SQUARED = 0.04f;
constexpr float ARC_END_SQUARED = 0.01f;
constexpr float LADDER_AHEAD = 1.0f;
constexpr float LADDER_NEAR = 1.0f;
constexpr int LADDER_LOOK_AHEAD = 3;
// Squared as well: a detour point more than 5 units away is forgotten at the next plan.
constexpr float DETOUR_REPLAN_SQUARED = 25.0f;
constexpr int32_t ANCHOR_MIN_MS = 150;
constexpr int32_t ANCHOR_MAX_MS = 300;

float ground_distance(const human* h, const vector3& p) { return vector3_distance_xz(h->position, p); }

// Height is dropped before normalising, so a waypoint up a slope gives the same direction as one
// on level ground.
vector3 ground_direction(const vector3& from, const vector3& to) {
  vector3 d{to.x - from.x, 0.0f, to.z - from.z};
  vector3_normalize_xz_safe(d);
  return d;
}

bool arcs_suppressed(const human* h) { return (h->human_flags[2] & HUMAN_F2_NO_ARCS) != 0; }

// The flag follows the service's answer both ways, so a refused arc also clears the flag of an
// earlier one.
void lay_arc(human* h) {
  if (character_ai_services_get().nav_lay_arc_turn(h))
    h->path.path_flags |= PATH_FLAG_ARC;
  else
    h->path.path_flags &= ~PATH_FLAG_ARC;
}

// The stored direction of each waypoint: from the one before it, the first from the human.
void fill_directions(human* h) {
  // With the human at x 0, z 0 and waypoints at (0, 4) and (3, 4), the directions become (0, 1)
  // and (1, 0). The pass tests compare them with the direction from the human to the waypoint.
  human_path_state& p = h->path;
  vector3 from = h->position;
  for (int i = p.first; i < p.count; ++i) {
    p.points[i].direction = ground_direction(from, p.points[i].position);
    from = p.points[i].position;
  }
}

bool has_next_after(const human_path_state& p) { return p.first + 1 < p.count; }

// Only the index moves. The passed waypoint's slot stays in the array, and anchor_cell can reuse
// it.
void drop_first(human_path_state& p) {
  if (p.first < p.count) ++p.first;
}

bool waypoint_at_target(const human* h, const path_waypoint& w) {
  return vector3_distance_squared_xz(w.position, h->move_target) < 1e-6f;
}

// Step 2: a ladder link among the next three waypoints whose ladder is in use stops the human.
bool ladder_ahead_in_use(human* h) {
  const human_path_state& p = h->path;
  // The first ladder link in the window decides alone. The ladder is looked for one unit ahead of
  // the human, not at the waypoint, so a link whose ladder is still far off does not stop it.
  for (int i = p.first; i < std::min(p.count, p.first + LADDER_LOOK_AHEAD); ++i) {
    if (!(p.points[i].flags & WAYPOINT_LADDER)) continue;
    object_handle found;
    if (!find_ladder_near(h->position + h->orientation.forward * LADDER_AHEAD, LADDER_NEAR, &found)) return false;
    const ladder* l = ladder_from_handle(found);
    return l && l->users > 0;
  }
  return false;
}

void stop_here(human* h) {
  vector3_zero(h->move_direction);
  human_set_action_state(h, HUMAN_ACTION_ON_FOOT, HUMAN_SUB_STILL, -1.0f);
}

bool wait_action_playing(const human* h) {
  // A slot that is already ending no longer counts, so the human walks on while the wait action
  // fades.
  const anim_controller* c = human_anim_controller(h);
  return c && anim_controller_get_play(HUMAN_GROUP_PATH_WAIT, c) >= 0 &&
         !anim_controller_slot_ending(HUMAN_GROUP_PATH_WAIT, c);
}

// Step 5: a short cut past the next waypoint every 150 ms.
bool replan_ahead(human* h) {
  human_path_state& p = h->path;
  // An unset timer counts as due. The start phase clears it, so the first walking step tries a
  // short cut at once.
  if (timestamp_valid(h->replan_timer) && !timestamp_elapsed(h->replan_timer)) return false;
  timestamp_set(h->replan_timer, PATH_REPLAN_MS);
  if (!has_next_after(p)) return false;
  const path_waypoint& after = p.points[p.first + 1];
  vector3 side;
  // The waypoint after the next must need no detour and be reachable in a straight line; otherwise
  // the path stays as it is until the timer runs out again.
  if (character_ai_services_get().nav_detour_at(h, after, &side) ||
      !character_ai_services_get().nav_straight_reachable(h, h->position, after.position))
    return false;
  // Read before drop_first, which makes points[first] the following waypoint.
  p.current_link = p.points[p.first].link_value;
  drop_first(p);
  // The old arc belonged to the dropped waypoint. It is cleared here because lay_arc does not run
  // when arcs are suppressed.
  p.path_flags &= ~PATH_FLAG_ARC;
  if (!arcs_suppressed(h)) lay_arc(h);
  return true;
}

// Step 6: keeps the current cell and puts a waypoint of it in front of the path.
void anchor_cell(human* h) {
  human_path_state& p = h->path;
  if (timestamp_valid(p.reposition_timer) && !timestamp_elapsed(p.reposition_timer)) return;
  timestamp_set_random(p.reposition_timer, ANCHOR_MIN_MS, ANCHOR_MAX_MS);
  nav_cell_handle cell;
  if (!character_ai_services_get().nav_find_cell(h->position, p.current_cell, &cell)) return;
  // Still in the same cell: nothing to put in front.
  if (cell.words[0] == p.current_cell.words[0] && cell.words[1] == p.current_cell.words[1]) return;
  p.current_cell = cell;
  if (p.first == 0) return;  // no room in front
  // Steps back into the slot of a passed waypoint: with first at 2, the new one takes index 1 and
  // index 2 follows it.
  path_waypoint& w = p.points[--p.first];
  w = path_waypoint{};
  w.position = h->position;
  w.cell = cell;
  w.direction = p.points[p.first + 1].direction;
  // A failed check takes the new waypoint out again by raising first; current_cell keeps the new
  // cell.
  if (!character_ai_services_get().nav_path_check(h)) ++p.first;
}

// Step 7: steering towards the goal; false when the body still turns on the spot.
bool steer_towards(human* h, const vector3& goal, bool replanned) {
  human_path_state& p = h->path;
  p.steer_goal = character_ai_services_get().nav_steer(h, goal, replanned);
  // The turn runs on every step, as it also orients the body. Only a human slower than STILL_SPEED
  // waits for it to finish; a moving one turns as it walks.
  if (!human_turn_towards(h, p.steer_goal) && h->current_speed < STILL_SPEED) return false;
  // A steering point on top of the human gives no usable direction, so the goal itself is used
  // then, as it is when both points coincide.
  const bool same = vector3_distance_xz(p.steer_goal, goal) < STEER_SAME ||
                    vector3_distance_xz(p.steer_goal, h->position) < STEER_SAME;
  h->move_direction = ground_direction(h->position, same ? goal : p.steer_goal);
  return true;
}

// Step 8: the arc travelled; the arc ends near its end point or past its length.
void measure_arc(human* h) {
  human_path_state& p = h->path;
  const path_arc_turn& a = p.arc_turn;
  float travelled = 0.0f;
  // Close to the start the distance stays 0, and a radius of 0 is kept out of the division below.
  if (vector3_distance_squared_xz(h->position, a.start) > ARC_LEFT_START_SQUARED && a.radius > 0.0f) {
    const vector3 from_start{a.start.x - a.centre.x, 0.0f, a.start.z - a.centre.z};
    const vector3 from_here{h->position.x - a.centre.x, 0.0f, h->position.z - a.centre.z};
    // The human may stand slightly outside the circle, which pushes the quotient past 1, where
    // acos would give NaN.
    const float c = std::clamp(vector3_dot(from_start, from_here) / (a.radius * a.radius), -1.0f, 1.0f);
    float angle = std::acos(c);
    // acos covers only half a circle, and the side vector tells the halves apart. With radius 2
    // and a dot product of 0 the angle is a quarter turn, 3.14 units travelled; on the negative
    // side it is three quarters, 9.42 units.
    if (vector3_dot(from_here, a.side) < 0.0f) angle = 2.0f * 3.14159265f - angle;
    travelled = a.radius * angle;
  }
  p.arc_travelled = travelled;
  // Once the flag is gone, the next step heads for the waypoint itself and may pass it.
  if (vector3_distance_squared(h->position, a.end) < ARC_END_SQUARED || travelled > a.length)
    p.path_flags &= ~PATH_FLAG_ARC;
}

bool passes(const human* h, const path_waypoint& w, float d, float radius, bool near, bool last) {
  // The arrival radius counts only while the waypoint still lies ahead along its stored direction.
  // At speed 5 the radius is 0.4, so a waypoint 0.35 ahead passes. With the human beyond it, 0.35
  // passes only through a near detour, and not for the last waypoint.
  const vector3 to_w = ground_direction(h->position, w.position);
  if (vector3_dot(to_w, w.direction) > 0.0f && d <= radius) return true;
  return d <= PATH_PASS_ALWAYS || (near && !last);
}

// The end of the path: the ended-near bit, and a new request when the last waypoint had no cell.
bool end_of_path(human* h, bool near, const path_waypoint& last) {
  if (near) h->human_flags[1] |= HUMAN_F1_ENDED_NEAR;
  // The new request's answer becomes the step's answer, so the move goes on when it succeeds.
  if (!last.cell.valid()) return human_start_path_move(h, h->move_target, -1, -1, 0, 0);
  return false;
}

// Steps 9 to 11: waypoints passed in a loop.
bool pass_waypoints(human* h) {
  human_path_state& p = h->path;
  const float r = human_path_arrival_radius(h);
  bool passed_any = false;
  // Several close waypoints can be passed in one step, all judged with the radius read above.
  while (p.first < p.count) {
    const path_waypoint& w = p.points[p.first];
    const bool last = p.first + 1 == p.count;
    const float d = ground_distance(h, w.position);
    const bool near = human_path_needs_detour(h);
    if (!passes(h, w, d, r, near, last)) break;
    // missing: ladders along paths; a ladder link is passed as a plain waypoint (no climb starts
    // here).
    if (w.flags2 & WAYPOINT_MUST_JUMP)
      h->human_flags[2] |= HUMAN_F2_JUMP_LINK_PENDING;
    else
      h->human_flags[2] &= ~HUMAN_F2_JUMP_LINK_PENDING;
    p.current_link = w.link_value;
    // A copy, because w refers into p.points, which a new path would overwrite.
    const path_waypoint passed = w;
    drop_first(p);
    passed_any = true;
    if (p.first >= p.count) return end_of_path(h, near, passed);
  }
  // One arc after the loop, towards the waypoint that is now next, rather than one for each
  // passed.
  if (passed_any && !arcs_suppressed(h)) lay_arc(h);
  return true;
}

bool walk_path(human* h) {
  human_path_state& p = h->path;
  if (ladder_ahead_in_use(h)) {
    stop_here(h);
    return true;
  }
  if (wait_action_playing(h)) return true;
  const bool no_mesh = (h->human_flags[1] & HUMAN_F1_NO_NAV_MESH) != 0;
  // The short cut comes before the repair, so that the repair works on the shortened path.
  const bool replanned = !no_mesh && replan_ahead(h);
  // The repair tick: the path is bent round detour groups that formed after it was planned.
  if (!no_mesh && p.first < p.count) character_ai_services_get().nav_path_check(h);
  // Checked again because the two calls above may have changed the path.
  if (p.first >= p.count) return false;
  const vector3 goal =
      (p.path_flags & PATH_FLAG_ARC) ? character_ai_services_get().nav_arc_steer_point(h) : p.points[p.first].position;
  p.goal = goal;
  if (!no_mesh) anchor_cell(h);
  if (!steer_towards(h, goal, replanned)) return true;
  // On an arc no waypoint is passed; the arc has to end first.
  if (p.path_flags & PATH_FLAG_ARC) {
    measure_arc(h);
    return true;
  }
  return pass_waypoints(h);
}

// Direct movement without the mesh: no short cuts or anchoring, a radius without its floor, and
// jump links taken as jumps.
bool walk_direct(human* h) {
  human_path_state& p = h->path;
  // Needs a waypoint left; human_update_path checks that before it calls.
  const path_waypoint& w = p.points[p.first];
  p.goal = w.position;
  if (!steer_towards(h, w.position, false)) return true;
  const float d = ground_distance(h, w.position);
  // An animated jump has to start at its link, so a nearby detour must not pass it early.
  const bool near = !(w.flags & WAYPOINT_JUMP_ANIMATED) && human_path_needs_detour(h);
  const vector3 to_w = ground_direction(h->position, w.position);
  // At speed 5 the radius is 0.4. At speed 1 it is only 0.08, but PATH_MIN_ARRIVAL then passes the
  // waypoint at 0.3 from any side. A near detour does not pass the move target itself.
  const bool pass = (vector3_dot(to_w, w.direction) > 0.0f && d <= h->current_speed * PATH_ARRIVAL_PER_SPEED) ||
                    d <= PATH_MIN_ARRIVAL || (near && !waypoint_at_target(h, w));
  if (!pass) return true;
  if (w.flags & (WAYPOINT_JUMP_ANIMATED | WAYPOINT_JUMP_LEAP))
    human_start_jump(h, (w.flags & WAYPOINT_JUMP_ANIMATED) != 0, (w.flags & WAYPOINT_JUMP_LEAP) != 0);
  p.current_link = -1;
  const path_waypoint passed = w;
  drop_first(p);
  if (p.first < p.count) return true;
  if (h->human_flags[1] & HUMAN_F1_PARTIAL_PATH) {
    // The new plan towards move_target starts with the cell just reached as the current one.
    if (passed.cell.valid()) p.current_cell = passed.cell;
    return human_start_path_move(h, h->move_target, -1, -1, 0, 0);
  }
  return false;
}

}  // namespace

// Steers straight at the arc's end instead of following its curve.
vector3 human_ai_stand_in_arc_steer_point(const human* h) { return h->path.arc_turn.end; }

bool human_has_path(const human* h) { return h && h->path.first < h->path.count; }

// The pointer goes into h->path.points, so it must not be kept across a new path.
const path_waypoint* human_path_next(const human* h) {
  return human_has_path(h) ? &h->path.points[h->path.first] : nullptr;
}

void human_path_release(human* h) {
  if (!h) return;
  h->path.first = h->path.count = 0;
  h->path.path_flags &= ~PATH_FLAG_ARC;
}

float human_path_arrival_radius(const human* h) {
  // Up to speed 3.75 the floor of 0.3 holds; speed 5 gives 0.4.
  return h ? std::max(PATH_MIN_ARRIVAL, h->current_speed * PATH_ARRIVAL_PER_SPEED) : PATH_MIN_ARRIVAL;
}

bool human_path_has_jump_link(const human* h) {
  const path_waypoint* w = human_path_next(h);
  return w && (w->flags & (WAYPOINT_JUMP_ANIMATED | WAYPOINT_JUMP_LEAP));
}

void human_move_to_point(human* h, const vector3& point, int sub_state, const nav_cell_handle& cell) {
  if (!h) return;
  path_waypoint w;
  w.position = point;
  w.cell = cell;
  // A point within 0.3 units is released at once by human_start_path, yet the action state and
  // move mode are still set. move_target is not changed here.
  human_set_path(h, &w, 1);
  human_set_action_state(h, HUMAN_ACTION_ON_FOOT, sub_state, -1.0f);
  human_set_move_mode(h, HUMAN_MODE_PATH, HUMAN_KIND_PLAIN);
}

bool human_request_path_move(human* h, const vector3& point, int option_a, int option_b) {
  if (!h) return false;
  // Cleared before planning, so it stays clear even when the plan fails.
  h->human_flags[1] &= ~HUMAN_F1_ENDED_NEAR;
  if (!human_plan_path(h, h->position, point, option_a, option_b)) return false;
  h->move_target = point;
  return true;
}

bool human_plan_path(human* h, const vector3& from, const vector3& to, int option_a, int option_b) {
  if (!h) return false;
  human_path_state& p = h->path;
  character_ai_services_get().nav_detour_release(h);
  if (p.detour_count > 0 && vector3_distance_squared(p.detour_point, h->position) > DETOUR_REPLAN_SQUARED)
    p.detour_count = 0;
  // Planned into a local state, so a failed or empty plan does not reach human_set_path.
  human_path_state planned;
  if (!character_ai_services_get().nav_plan_path(h, from, to, option_a, option_b, &planned) || planned.count <= 0)
    return false;
  human_set_path(h, planned.points, std::min(planned.count, HUMAN_PATH_MAX));
  h->move_target = to;
  return true;
}

void human_set_path(human* h, const path_waypoint* points, int count) {
  if (!h || !points) return;
  human_path_state& p = h->path;
  count = std::clamp(count, 0, HUMAN_PATH_MAX);
  std::copy(points, points + count, p.points);
  p.first = 0;
  p.count = count;
  // Directions come first and the arc last: human_start_path may release the path, and then no arc
  // is laid.
  fill_directions(h);
  human_start_path(h);
  p.path_flags &= ~PATH_FLAG_ARC;
  // HUMAN_F2_SKIP_ARC holds for one path and is used up here, while HUMAN_F2_NO_ARCS stays set.
  if (h->human_flags[2] & (HUMAN_F2_SKIP_ARC | HUMAN_F2_NO_ARCS))
    h->human_flags[2] &= ~HUMAN_F2_SKIP_ARC;
  else if (human_has_path(h))
    lay_arc(h);
}

void human_start_path(human* h) {
  if (!h) return;
  human_path_state& p = h->path;
  // A single waypoint within 0.3 units on the ground is already reached. A longer path starts even
  // when its first waypoint is that close.
  if (p.count - p.first == 1 &&
      vector3_distance_squared_xz(p.points[p.first].position, h->position) < PATH_FINISH_RADIUS_SQUARED) {
    human_path_release(h);
    return;
  }
  p.phase = PATH_PHASE_START;
  h->path_node = -1;
  if (!(h->human_flags[1] & HUMAN_F1_NO_NAV_MESH) && p.first < p.count && p.points[p.first].cell.valid())
    p.current_cell = p.points[p.first].cell;
}

void human_face_point(human* h, const vector3& point) {
  if (!h) return;
  h->face_point = point;
  // Only a stopped human changes mode; one on a path keeps walking it.
  if (h->move_mode == HUMAN_MODE_STOPPED) human_set_move_mode(h, HUMAN_MODE_DIRECT, HUMAN_KIND_PLAIN);
}

bool human_turn_towards(human* h, const vector3& point) {
  if (!h) return false;
  const vector3 d = ground_direction(h->position, point);
  h->move_direction = d;
  // Standing on the point leaves no direction to turn to, so the turn counts as done.
  if (vector3_is_zero(d)) return true;
  const float wanted = std::atan2(d.x, d.z);
  // missing: the body's turning on a path; a walker's body faces the point at once.
  vector3 forward{0.0f, 0.0f, 1.0f};
  // The offset is taken off for the body and added back when reading it. With wanted 1.0 and an
  // offset of 0.25 the body faces 0.75, and facing_heading is 1.0 again.
  vector3_rotate_y(forward, wanted - h->heading_request.heading_offset);
  matrix33_from_forward(h->orientation, forward);
  const float facing_heading = matrix33_get_heading(h->orientation) + h->heading_request.heading_offset;
  return std::fabs(angle_difference(wanted, facing_heading)) <= TURNED_ENOUGH;
}

bool human_path_needs_detour(human* h) {
  if (!h) return false;
  human_path_state& p = h->path;
  const path_waypoint* w = human_path_next(h);
  if (!w) return false;
  // Within 200 ms the last answer is given again without asking the service.
  if (timestamp_valid(p.detour_timer) && !timestamp_elapsed(p.detour_timer)) return p.near;
  timestamp_set(p.detour_timer, PATH_DETOUR_MS);
  vector3 side;
  // The side point takes the human's height, so only the ground distance counts, up to 2 units.
  p.near = character_ai_services_get().nav_detour_at(h, *w, &side) &&
           vector3_distance_squared_xz(vector3{side.x, h->position.y, side.z}, h->position) <= PATH_DETOUR_NEAR_SQUARED;
  return p.near;
}

bool human_update_path(human* h) {
  if (!h) return false;
  human_path_state& p = h->path;
  // missing: ladders along paths; a climber without a path does not keep climbing here.
  if (p.first >= p.count) return false;
  if (human_update_wait(h)) return true;
  switch (p.phase) {
    case PATH_PHASE_START:
      p.goal = p.points[p.first].position;
      if (h->human_flags[1] & HUMAN_F1_NO_NAV_MESH) {
        p.phase = PATH_PHASE_DIRECT;
        return walk_direct(h);
      }
      p.phase = PATH_PHASE_WALK;
      // Cleared timers count as due, so the short cut, detour and anchoring checks can run on this
      // first step.
      h->replan_timer = timestamp{};
      p.detour_timer = timestamp{};
      p.reposition_timer = timestamp{};
      return walk_path(h);
    case PATH_PHASE_DIRECT: return walk_direct(h);
    default: return walk_path(h);
  }
}

bool find_ladder_near(const vector3& point, float radius, object_handle* out) {
  if (!out) return false;
  world& w = world_main();
  if (!w.objects || OBJECT_TYPE_LADDER >= WORLD_TYPE_LISTS) return false;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_LADDER];
  for (int i = 0; i < list.count; ++i) {
    object* obj = w.objects[list.items[i]];
    if (!obj || obj->type != OBJECT_TYPE_LADDER) continue;
    vector3 lo, hi;
    obj->get_world_bbox(&lo, &hi);
    // Clamping each axis gives the box point nearest to the sphere's centre; a centre inside the
    // box has distance 0. With a box from x 0 to 1 and a point at x 1.5, level on the other axes,
    // the squared distance is 0.25, a hit for radius 1.
    const vector3 nearest{std::clamp(point.x, lo.x, hi.x), std::clamp(point.y, lo.y, hi.y),
                          std::clamp(point.z, lo.z, hi.z)};
    if (vector3_distance_squared(nearest, point) <= radius * radius) {
      *out = obj->handle;
      // The first hit in list order wins, even when another ladder is nearer.
      return true;
    }
  }
  return false;
}
