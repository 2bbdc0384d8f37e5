/*
 * Picks navpoints by distance for nearest lookups, arrival points and patrols, and builds vehicle
 * routes out of several legs. A patrol hands its two chosen navpoints to the graph search, while
 * each leg of a multi-leg request goes to the cell search or the two-point builder. Legs are
 * worked in order: each ring is smoothed alone, then its waypoints are moved, not copied, into the
 * joined ring. A returned ring passes to the caller.
 */
#include "ai/navigation/nav_route_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/navigation/nav_cell_search.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_path_request.h"
#include "ai/navigation/nav_path_smooth.h"
#include "ai/navigation/nav_route_planning.h"
#include "ai/navigation/navpoint_graph.h"
#include "base/geometry.h"
#include "base/matrix.h"
#include "base/message.h"
#include "base/random.h"
#include "world/level_objects/navpoint.h"
#include "world/world.h"

namespace {

// Compared with a squared distance, so waypoints closer than 0.01 count as the same place.
constexpr float JOIN_SQUARED = 1e-4f;    // a leg's first waypoint repeating the previous leg's last
constexpr int CHILDREN_WALK_MAX = 4096;  // a guard against a damaged child ring

// A transition or ladder transition with exactly one link is refused, while one with no links
// still passes.
bool usable_kind(const navpoint* n) {
  switch (n->navpoint_type) {
    case NAVPOINT_PATH:
    case NAVPOINT_LADDER:
    case NAVPOINT_STAIRS:
    case NAVPOINT_TRANSITION_JUMP:
    case NAVPOINT_TRANSITION_LEAP_OVER:
    case NAVPOINT_TRANSITION_PLACED: return true;
    case NAVPOINT_TRANSITION:
    case NAVPOINT_LADDER_TRANSITION: return n->link_count != 1;
    default: return false;
  }
}

// For a navpoint at height 10 the point's y may run from 7.5 to 13, both ends included.
bool within_height(const vector3& point, const navpoint* n) {
  return point.y >= n->position.y - NAV_NEAREST_NAVPOINT_BELOW && point.y <= n->position.y + NAV_NEAREST_NAVPOINT_ABOVE;
}

// Appends the leg's ring to the joined ring, dropping a first waypoint that repeats the join.
void splice(nav_path_point** joined, nav_path_point** leg) {
  if (!*leg) return;
  // The ring is circular, so the head's previous is its last waypoint. A leg of one waypoint is
  // kept even if it repeats the join.
  if (*joined && vector3_distance_squared((*joined)->previous->position, (*leg)->position) < JOIN_SQUARED &&
      (*leg)->next != *leg)
    nav_path_point_free(*leg, leg);
  while (*leg) {
    nav_path_point* w = *leg;
    // Each waypoint is unlinked from the leg before it is appended, so it is never in two rings;
    // the last one, whose next is itself, leaves the leg null.
    w->next->previous = w->previous;
    w->previous->next = w->next;
    *leg = w->next == w ? nullptr : w->next;
    w->next = w->previous = nullptr;
    nav_path_append(joined, w);
  }
}

bool loaded_cell(nav_handle cell) { return cell != NAV_HANDLE_NONE && nav_cell_from_handle(cell) != nullptr; }

// One leg from a to b: its ring (null) and status.
nav_path_point* leg_path(const nav_leg_point& a, const nav_leg_point& b, const nav_multi_leg_request& rq,
                         int32_t* status) {
  if (a.direct || !(rq.options[0] & NAV_MULTI_LEG_SEARCH)) {
    nav_cell_search_record direct;
    nav_path_direct(a.position, &direct, b.position);
    *status = direct.ring ? NAV_REQUEST_FOUND : NAV_REQUEST_FAILED;
    return direct.ring;
  }
  uint8_t options[3] = {rq.options[0], rq.options[1], rq.options[2]};
  // An end without a loaded cell widens the request to a direct route with no ground test. The
  // bits go into the local copy, so the next leg starts again from the caller's options.
  if (!loaded_cell(a.cell) || !loaded_cell(b.cell))
    options[0] |= static_cast<uint8_t>(NAV_REQUEST_ALLOW_DIRECT | NAV_REQUEST_NO_GROUND_TEST);
  nav_route_record route;
  nav_route_endpoint_init(&route.start, a.position, a.cell);
  nav_route_endpoint_init(&route.goal, b.position, b.cell);
  nav_path_request request;
  nav_path_request_init(&request, options, &route, 0, 0, 0, false, OBJECT_HANDLE_NONE);
  nav_path_result result;
  // A direct answer that carries a ring counts as found; without a ring it keeps its own status.
  nav_cell_path_request(&result, request);
  *status = result.status == NAV_REQUEST_DIRECT && result.ring ? NAV_REQUEST_FOUND : result.status;
  return result.ring;
}

template <typename visit_fn>
void for_each_navpoint(visit_fn visit) {
  const world& w = world_main();
  if (!w.objects) return;
  const world_object_list& list = w.type_lists[NAVPOINT_TYPE];
  for (int i = 0; i < list.count; ++i)
    if (navpoint* n = navpoint_from_object(w.objects[list.items[i]])) visit(n);
}

}  // namespace

// Only the pointer tells whether something was found: the squared distance is 0 for a miss as well
// as inside the radius.
navpoint* navpoint_find_nearest(const vector3& point, float* out_distance_squared) {
  if (out_distance_squared) *out_distance_squared = 0.0f;
  object_handle found[NAV_NEAREST_NAVPOINT_CANDIDATES];
  matrix33 identity;
  matrix33_identity(identity);
  const vector3 half{NAV_NEAREST_NAVPOINT_REACH, NAV_NEAREST_NAVPOINT_REACH, NAV_NEAREST_NAVPOINT_REACH};
  const int count = navpoints_in_box(point, half, vector3{} - half, identity, found, NAV_NEAREST_NAVPOINT_CANDIDATES,
                                     nullptr, nullptr);
  navpoint* best = nullptr;
  float best_score = NAV_NEAREST_NAVPOINT_SCORE;
  for (int i = 0; i < count; ++i) {
    navpoint* n = navpoint_from_handle(found[i]);
    if (!n || !usable_kind(n) || !within_height(point, n)) continue;
    // Distance is taken to the navpoint's rim, so a wide one can beat a closer centre: distance 4
    // with radius 3 scores 1, ahead of distance 2 with radius 0.5, which scores 1.5.
    const float score = vector3_distance(point, n->position) - n->outer_radius;
    if (score < best_score) {
      best_score = score;
      best = n;
    }
  }
  if (best && out_distance_squared) {
    // Clamped before squaring, because a score of -1 inside the radius would otherwise come out as
    // 1.
    const float score = std::max(best_score, 0.0f);
    *out_distance_squared = score * score;
  }
  return best;
}

// A null or empty leg is not smoothed but still gets its end behaviour; null flags read as zero,
// which means stop.
uint8_t nav_path_leg_finish(nav_path_point** leg, const uint8_t* flags) {
  const uint8_t first = flags ? flags[0] : 0, second = flags ? flags[1] : 0;
  nav_path_options options;
  options.bytes[0] = first;
  options.bytes[1] = static_cast<uint8_t>(second | NAV_PATH_OPT_IGNORE_DETOURS);
  if (leg && *leg) nav_path_smooth(leg, options);
  // Loop is tested first, so it wins when both bits are set.
  if (second & NAV_LEG_END_LOOP) return VEHICLE_PATH_END_LOOP;
  if (second & NAV_LEG_END_CONTINUE) return VEHICLE_PATH_END_CONTINUE;
  return VEHICLE_PATH_END_STOP;
}

// NAV_MULTI_LEG_OK can come with a null ring, when no leg added a waypoint, so callers need to
// test both.
nav_path_point* nav_multi_leg_path(nav_multi_leg_request* request, int32_t* out_code) {
  int32_t ignored = 0;
  if (!out_code) out_code = &ignored;
  const int count = request ? std::clamp(request->count, 0, NAV_MULTI_LEG_POINTS_MAX) : 0;
  if (count < 2) {
    msg_set("multi-leg path: fewer than two points");
    *out_code = NAV_MULTI_LEG_TOO_FEW;
    return nullptr;
  }
  nav_path_point* joined = nullptr;
  for (int i = 0; i + 1 < count; ++i) {
    const nav_leg_point& a = request->points[i];
    int32_t status = NAV_REQUEST_FAILED;
    nav_path_point* leg = leg_path(a, request->points[i + 1], *request, &status);
    // A leg whose ends coincide adds nothing, and end_behaviour stays as the last joined leg set
    // it.
    if (status == NAV_REQUEST_SAME_POINT) continue;
    if (status != NAV_REQUEST_FOUND) {
      nav_path_clear(&leg);
      // Partial forgives only NAV_REQUEST_FAILED; another bad status frees the joined ring too.
      if (status == NAV_REQUEST_FAILED && request->partial) break;
      nav_path_clear(&joined);
      *out_code = status;
      return nullptr;
    }
    // Finished while still a separate ring, so this leg's options do not touch the legs already
    // joined.
    request->end_behaviour = nav_path_leg_finish(&leg, a.flags);
    splice(&joined, &leg);
  }
  *out_code = NAV_MULTI_LEG_OK;
  return joined;
}

bool reinforcement_arrival_point(const vector3& box_min, const vector3& box_max, const vector3& target, vector3* out) {
  if (!out) return false;
  *out = vector3{};
  navpoint* chosen = nullptr;
  vector3 box_point;
  float best = std::numeric_limits<float>::max();
  for_each_navpoint([&](navpoint* n) {
    if (n->navpoint_type != NAVPOINT_ROAD) return;
    vector3 inside;
    if (bbox_closest_point(inside, box_min, box_max, n->position) <= 0.0f) return;
    const float d = vector3_distance_squared(n->position, target);
    if (d < best) {
      best = d;
      chosen = n;
      box_point = inside;
    }
  });
  if (!chosen) return false;
  const navpoint* farthest = nullptr;
  // Starts below zero so that even a link at distance 0 can be chosen.
  float far_squared = -1.0f;
  for (int i = 0; i < chosen->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    const navpoint* w = chosen->links[i];
    if (!w) continue;
    const float d = vector3_distance_squared(w->position, box_point);
    if (d > far_squared) {
      far_squared = d;
      farthest = w;
    }
  }
  // With the navpoint at x 0, the link at x 40 and a random 0.25, the point lies at x 10. Without
  // a link the offset is zero and the navpoint itself is the answer.
  const vector3 toward = farthest ? farthest->position - chosen->position : vector3{};
  *out = chosen->position + toward * random_unit_float();
  return true;
}

nav_path_point* patrol_navpoint_path(const object* owner, const vector3& start, int mode) {
  if (!owner) return nullptr;
  vector3 points[NAV_PATROL_NAVPOINTS_MAX];
  int count = 0;
  const object* first = owner->first_child;
  const object* c = first;
  // Siblings form a ring, so the walk stops on returning to the first child; a null sibling, 32
  // collected points or the guard also end it.
  for (int guard = 0; c && count < NAV_PATROL_NAVPOINTS_MAX && guard < CHILDREN_WALK_MAX; ++guard) {
    const navpoint* n = navpoint_from_object(const_cast<object*>(c));
    if (n && (n->navpoint_type == NAVPOINT_TRANSITION || n->navpoint_type == NAVPOINT_LADDER_TRANSITION))
      points[count++] = n->position;
    c = c->next_sibling;
    if (c == first) break;
  }
  if (count == 0) return nullptr;
  navpoint* from = navpoint_find_nearest(start, nullptr);
  static constexpr uint8_t KINDS[] = {NAVPOINT_TRANSITION, NAVPOINT_LADDER_TRANSITION};
  navpoint* to = navpoint_find_nearest_of_kinds(from, points, count, KINDS, 2, mode != 0);
  if (!to) return nullptr;
  // The goal point is the chosen navpoint's own position, so nothing lies beyond the last
  // navpoint.
  return navpoint_graph_search(nullptr, start, from, to, to->position);
}
