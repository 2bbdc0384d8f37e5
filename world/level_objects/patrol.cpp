/*
 * Turns a patrol's start navpoint into an ordered route and steps a patrol_target along it. The
 * route is not kept: the functions that need it walk the navpoint links again through
 * patrol_build_route. Choices at forks are remembered in the navpoints' own route_next and
 * route_prev, so a rebuild follows the same way, and patrols crossing the same navpoints share
 * those choices. A caller joins with patrol_join_target, then passes its current target to
 * patrol_advance for the next one. The target's from handle ties it to its patrol, and its flags
 * carry direction and whether it is the last point.
 */
#include "world/level_objects/patrol.h"

#include "base/geometry.h"
#include "base/message.h"
#include "base/random.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_object_hooks.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_patrol", PATROL_TYPE, PATROL_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_patrol, PATROL_CAPACITY> g_pool("object_patrol");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// Squared distance, so a segment closer than about 1.73 units is accepted without looking at later
// ones.
constexpr float SEGMENT_AT_ONCE_SQUARED = 3.0f;
constexpr float PREFERRED_DAMAGE_LIMIT = 0.01f;

struct flag_key {
  const prop_key* key;
  uint32_t bit;
};
const flag_key FLAG_KEYS[] = {{&pk_looping_patrol, PATROL_LOOPING},   {&pk_courier_patrol, PATROL_COURIER},
                              {&pk_override_patrol, PATROL_OVERRIDE}, {&pk_combat_ready, PATROL_COMBAT_READY},
                              {&pk_no_check_in, PATROL_NO_CHECK_IN},  {&pk_vururedo_raid, PATROL_RAID},
                              {&pk_ASD_truck_partol, PATROL_TRUCK}};

bool is_patrol_point(const navpoint* n) { return n && n->navpoint_type == NAVPOINT_PATROL; }
bool branch(const navpoint* n) { return n && (n->navpoint_flags & NAVPOINT_BRANCH); }
// Both bits must be set, so a navpoint with NAVPOINT_PREFERRED alone counts as neither preferred
// nor a branch.
bool preferred(const navpoint* n) {
  return n && (n->navpoint_flags & (NAVPOINT_BRANCH | NAVPOINT_PREFERRED)) == (NAVPOINT_BRANCH | NAVPOINT_PREFERRED);
}
bool marked_20(const navpoint* n) { return n && (n->navpoint_flags & NAVPOINT_BRANCH_TYPE_3); }

// A full route drops the point silently; patrol_build_route watches the count itself to end its
// walk.
void push(patrol_route* route, navpoint* n) {
  if (route->count < PATROL_ROUTE_MAX) route->points[route->count++] = n;
}

// The start's way on: its one link, else (every link a branch) the branch it chose last, the
// preferred branch or one at random; null when the start cannot go on.
navpoint* start_next(navpoint* start) {
  if (start->link_count == 1) return start->links[0];
  navpoint* favourite = nullptr;
  for (int i = 0; i < start->link_count; ++i) {
    // With several links, a single plain one makes the way on ambiguous, and the route then holds
    // only the start.
    if (!branch(start->links[i])) return nullptr;
    if (preferred(start->links[i])) favourite = start->links[i];
  }
  // The remembered choice comes before the favourite and the random pick; without it each rebuild
  // could lead down another branch and the current target might no longer be on the route.
  if (start->route_next && navpoint_linked(start, start->route_next)) return start->route_next;
  start->route_next = favourite ? favourite : start->links[random_int_range(0, start->link_count - 1)];
  return start->route_next;
}

// The way on from a navpoint of three or more links (not back to `previous`).
navpoint* fork_next(navpoint* at, const navpoint* previous) {
  if (at->route_next && navpoint_linked(at, at->route_next)) return at->route_next;
  navpoint* favourite = nullptr;
  navpoint* plain = nullptr;
  int branches = 0;
  for (int i = 0; i < at->link_count; ++i) {
    navpoint* l = at->links[i];
    if (l == previous) continue;
    if (preferred(l)) favourite = l;
    if (branch(l)) ++branches;
    if (!branch(l) && !marked_20(l)) plain = l;
  }
  if (favourite) return favourite;
  if (branches > 0) {
    // The pick counts down over eligible branches only. With three branches and a pick of 1, the
    // first lowers it to 0 and the second is returned.
    int pick = random_int_range(0, branches - 1);
    for (int i = 0; i < at->link_count; ++i) {
      navpoint* l = at->links[i];
      if (l == previous || !branch(l)) continue;
      if (pick-- == 0) return l;
    }
  }
  return plain;
}

// Gives the first occurrence, which matters when a route passes the same navpoint twice, and -1
// for null or a navpoint off the route.
int route_index(const patrol_route& route, const navpoint* n) {
  for (int i = 0; i < route.count; ++i)
    if (route.points[i] == n) return i;
  return -1;
}

navpoint* start_of(const object_patrol* patrol) { return navpoint_from_handle(patrol->home_target.to); }

// Branches are decided again at the navpoint reached (forwards only).
void redecide_branch(const object_patrol* patrol, navpoint* at, patrol_target* out) {
  navpoint* target = navpoint_from_handle(out->to);
  if (!target) return;
  if (preferred(target)) {
    object* parent = object_from_handle(target->parent_handle);
    // The preferred branch is kept while its parent's damaged fraction is at most 0.01. Above
    // that, or without a parent, the first ordinary branch that does not lead back replaces it.
    if (parent && level_object_hooks_get().mover_damaged_fraction(parent) <= PREFERRED_DAMAGE_LIMIT) return;
    for (int i = 0; i < at->link_count; ++i) {
      navpoint* l = at->links[i];
      if (l == at->route_prev || !branch(l) || preferred(l)) continue;
      at->route_next = l;
      patrol_target_make(false, false, out, patrol->handle, l->handle);
      return;
    }
    return;
  }
  if (!branch(target)) return;
  navpoint* candidate = nullptr;
  for (int i = 0; i < at->link_count; ++i) {
    navpoint* l = at->links[i];
    if (l == at->route_prev || l == target) continue;
    // A preferred branch among the other links cancels the change even if a candidate was already
    // drawn, because nothing is written until the loop is over.
    if (preferred(l)) return;
    // Each other branch gets its own draw and the last success wins. With two others, the second
    // is taken half the time, the first a quarter, and the present target stays for the remaining
    // quarter.
    if (branch(l) && random_chance(0.5f)) candidate = l;
  }
  if (!candidate) return;
  at->route_next = candidate;
  patrol_target_make(false, false, out, patrol->handle, candidate->handle);
}

}  // namespace

void object_patrol::release() { g_pool.release(this); }

object_patrol* patrol_from_object(object* o) { return level_object_cast(o, g_pool, PATROL_TYPE); }
object_patrol* patrol_from_handle(object_handle handle) { return patrol_from_object(object_from_handle(handle)); }

bool object_patrol::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return level_object_write_i32(block, pk_patrol_start, static_cast<int32_t>(home_target.to));
  uint32_t start = OBJECT_HANDLE_NONE;
  if (!patrol_block_read(block, &start, &patrol_flags)) {
    msg_set("patrol 0x%08x: no \"patrol_start\"", handle);
    return false;
  }
  // The patrol's own handle as from marks the target as belonging to it; patrol_advance and
  // patrol_target_position compare against that.
  home_target = {handle, start, 0};
  return true;
}

// Without a start it returns false and leaves flags untouched.
bool patrol_block_read(const prop_block* block, object_handle* start, uint32_t* flags) {
  if (!level_object_read_u32(block, pk_patrol_start, start)) return false;
  *flags = 0;
  for (const flag_key& f : FLAG_KEYS) {
    // Looping is preset on and the other flags off, so a patrol loops unless its block says
    // otherwise.
    bool on = f.bit == PATROL_LOOPING;
    level_object_read_bool(block, *f.key, &on);
    if (on) *flags |= f.bit;
  }
  return true;
}

void object_patrol::detach_all() {
  // Orders are told while the handle is still at hand, before the base class detaches the rest.
  orders_drop_target(handle);
  object::detach_all();
}

void object_patrol::get_local_bbox(vector3* min, vector3* max) {
  *min = {-0.5f, -0.5f, -0.5f};
  *max = {0.5f, 0.5f, 0.5f};
}

void object_patrol::get_world_bbox(vector3* min, vector3* max) {
  get_local_bbox(min, max);
  *min += position;
  *max += position;
}

// True means the walk reached a proper end: a single-link navpoint with NAVPOINT_END, or one whose
// two links both carry NAVPOINT_BRANCH_TYPE_3. False covers closed loops as well as broken or full
// routes, and the points gathered so far stay usable, so callers go by route->count.
bool patrol_build_route(navpoint* start, patrol_route* route) {
  route->count = 0;
  if (!is_patrol_point(start)) return false;
  push(route, start);
  if (start->link_count == 0) return false;
  navpoint* next = start_next(start);
  if (!next) return false;
  // Clearing this lets redecide_branch consider every link of the start, as no link there leads
  // back.
  start->route_prev = nullptr;
  navpoint* previous = start;
  navpoint* at = next;
  while (is_patrol_point(at)) {
    const bool full = route->count >= PATROL_ROUTE_MAX;
    push(route, at);
    const int links = at->link_count;
    if (links == 0) return false;
    if (links >= 3) {
      int marked = 0;
      for (int i = 0; i < links; ++i) marked += branch(at->links[i]) || marked_20(at->links[i]);
      // At most one link of a fork may be unmarked. Three links with two marked pass; with only
      // one marked the route ends at this navpoint.
      if (marked < links - 1) return false;
    }
    if (links == 1) return (at->navpoint_flags & NAVPOINT_END) != 0;
    if (links == 2 && marked_20(at->links[0]) && marked_20(at->links[1])) return true;
    if (links < 3)
      next = at->links[0] != previous ? at->links[0] : at->links[1];
    else
      next = fork_next(at, previous);
    if (!next) return false;
    // Stored before the closing test below, so the last point of a loop also remembers its way
    // back to the start.
    at->route_next = next;
    at->route_prev = previous;
    // The start is not added a second time when the loop closes. The capacity test also ends a
    // walk caught in a cycle that never passes the start, such as A, B, C, B, C.
    if (next == start || full || route->count >= PATROL_ROUTE_MAX) return false;
    previous = at;
    at = next;
  }
  return false;
}

bool patrol_build_route_from_start(const object_patrol* patrol, patrol_route* route) {
  route->count = 0;
  return patrol && patrol_build_route(start_of(patrol), route);
}

// Answers with the point to head for, not the nearest one: close to point i it gives point i + 1,
// so a patrol does not aim at a place it already stands on. Null only for an empty route.
navpoint* patrol_closest_route_point(const patrol_route* route, const vector3& point, bool with_closing_segment) {
  const int n = route->count;
  if (n == 0) return nullptr;
  if (n == 1) return route->points[0];
  for (int i = 0; i + 1 < n; ++i)
    if (vector3_distance_squared(point, route->points[i]->position) < PATROL_NEAR_SQUARED) return route->points[i + 1];
  if (with_closing_segment && vector3_distance_squared(point, route->points[n - 1]->position) < PATROL_NEAR_SQUARED)
    return route->points[0];
  navpoint* answer = nullptr;
  float best = 3.4028235e38f;
  // The closing segment runs from the last point to point 0, which the modulo below provides. Four
  // points give four segments with it and three without.
  const int segments = with_closing_segment ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    navpoint* a = route->points[i];
    navpoint* b = route->points[(i + 1) % n];
    vector3 nearest;
    const float along = segment_closest_point(nearest, point, a->position, b->position);
    // Past the segment's beginning the far end is chosen, which keeps the movement going forwards
    // along the route; only a point at or before the beginning heads for a.
    navpoint* here = along <= 0.0f ? a : b;
    const float d = vector3_distance_squared(point, nearest);
    if (d < SEGMENT_AT_ONCE_SQUARED) return here;
    if (d < best) {
      best = d;
      answer = here;
    }
  }
  return answer;
}

void patrol_join_target(const object_patrol* patrol, patrol_target* out, const vector3& point) {
  *out = patrol->home_target;
  navpoint* start = start_of(patrol);
  // Standing near the patrol object itself, or having no start navpoint, keeps the home target.
  if (vector3_distance_squared(point, patrol->position) <= PATROL_NEAR_SQUARED || !start) return;
  patrol_route route;
  const bool ended = patrol_build_route(start, &route);
  if (route.count == 0) return;
  // A route that came back to its start closes on itself; one that ended at an end point does not.
  navpoint* to = patrol_closest_route_point(&route, point, !ended);
  if (!to) return;
  patrol_target_make(false, to == route.points[route.count - 1], out, patrol->handle, to->handle);
}

void patrol_advance(const object_patrol* patrol, patrol_target* out, const patrol_target& current,
                    const vector3& point) {
  // A target that came from elsewhere has no place on this route, so the patrol is joined from the
  // given position instead.
  if (current.from != patrol->handle) {
    patrol_join_target(patrol, out, point);
    return;
  }
  *out = patrol->home_target;
  patrol_route route;
  patrol_build_route_from_start(patrol, &route);
  const int i = route_index(route, navpoint_from_handle(current.to));
  // The home target already in out stands when the current navpoint is no longer on the rebuilt
  // route.
  if (i < 0) return;
  const int n = route.count;
  int j = 0;
  uint8_t flags = 0;
  if (patrol->patrol_flags & PATROL_LOOPING) {
    // Wraps to the start after the last point. With four points, index 2 leads to 3 with the last
    // flag, and 3 leads to 0 without it.
    j = (i + 1) % n;
    if (j == n - 1 || n == 1) flags = PATROL_TARGET_LAST;
  } else if (current.flags & PATROL_TARGET_BACKWARDS) {
    if (i == 0) {
      // Back at the start, the direction turns forwards again. With two points the next one is
      // already the last.
      j = n > 1 ? 1 : 0;
      if (n <= 2) flags = PATROL_TARGET_LAST;
    } else {
      j = i - 1;
      flags = PATROL_TARGET_BACKWARDS | (j == 0 ? PATROL_TARGET_LAST : 0);
    }
  } else if (n == 1) {
    flags = PATROL_TARGET_LAST;
  } else if (i == n - 1) {
    // A patrol that does not loop turns round here. Three points give 0, 1, 2, 1, 0, 1, with the
    // last flag at 2 and again at 0 on the way back.
    j = i - 1;
    flags = PATROL_TARGET_BACKWARDS | (i == 1 ? PATROL_TARGET_LAST : 0);
  } else {
    j = i + 1;
    if (j == n - 1) flags = PATROL_TARGET_LAST;
  }
  *out = {patrol->handle, route.points[j]->handle, flags};
  // Must follow the rebuild, which sets route_prev on the points passed, and the assignment above,
  // whose target it may replace.
  if (!(current.flags & PATROL_TARGET_BACKWARDS)) redecide_branch(patrol, route.points[i], out);
}

// Without looping the target also carries the backwards flag, so advancing from it steps to the
// point before the last.
bool patrol_final_target(const object_patrol* patrol, patrol_target* out) {
  patrol_route route;
  patrol_build_route_from_start(patrol, &route);
  if (route.count == 0) return false;
  const bool looping = patrol->patrol_flags & PATROL_LOOPING;
  *out = {patrol->handle, route.points[route.count - 1]->handle,
          static_cast<uint8_t>(PATROL_TARGET_LAST | (looping ? 0 : PATROL_TARGET_BACKWARDS))};
  return true;
}

bool patrol_last_point_position(const object_patrol* patrol, vector3* out) {
  patrol_route route;
  patrol_build_route_from_start(patrol, &route);
  if (route.count == 0) return false;
  *out = route.points[route.count - 1]->position;
  return true;
}

bool patrol_target_position(const patrol_target& target, const object_patrol* patrol, vector3* out) {
  const navpoint* n = navpoint_from_handle(target.to);
  if (!patrol || target.from != patrol->handle || !n) return false;
  *out = n->position;
  return true;
}

// Mode 2 needs a target of this patrol whose navpoint has a speed limit of zero or below; a null
// patrol, a foreign target or a lost navpoint gives 1.
int patrol_target_stop_mode(const patrol_target& target, const object_patrol* patrol) {
  const navpoint* n = navpoint_from_handle(target.to);
  return patrol && target.from == patrol->handle && n && n->speed_limit <= 0.0f ? 2 : 1;
}

bool patrol_target_dont_follow_road(const patrol_target& target) {
  const navpoint* n = navpoint_from_handle(target.to);
  return n && (n->navpoint_flags & NAVPOINT_DONT_FOLLOW_ROAD);
}

// Null unless the navpoint's parent is a mover of subtype 1.
object* patrol_target_get_mover(const patrol_target& target) {
  const navpoint* n = navpoint_from_handle(target.to);
  object* parent = n ? object_from_handle(n->parent_handle) : nullptr;
  return parent && parent->type == OBJECT_TYPE_MOVER && parent->subtype == 1 ? parent : nullptr;
}

void patrol_target_make(bool reversing, bool last, patrol_target* out, object_handle from, object_handle to) {
  out->from = from;
  out->to = to;
  // The whole flag byte is replaced, so a target remade by redecide_branch loses the last flag
  // worked out for the earlier branch.
  out->flags = static_cast<uint8_t>((reversing ? PATROL_TARGET_BACKWARDS : 0) | (last ? PATROL_TARGET_LAST : 0));
}

bool patrol_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_patrol, PATROL_CAPACITY>::BYTES);
}
