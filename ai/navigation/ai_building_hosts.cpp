/*
 * Finds navpoints, cover nodes, entries and exits in buildings made of movers attached to one
 * another. When a mover enters the world, its navpoints are counted and it is tied to a host
 * further up the parent chain; the result is kept as bits in the movers' flag words. The queries
 * trust those bits: they step from an object to its host, then walk the host's children and those
 * of hosted movers. The exit search instead follows navpoint links, using search fields stored in
 * the navpoints and a shared heap, so two such searches must not overlap.
 */
#include "ai/navigation/ai_building_hosts.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_search_scratch.h"
#include "ai/navigation/navpoint_graph.h"
#include "base/geometry.h"
#include "destruction/zvk_mover.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Counting can stop at five, since the bits only tell none, some and more than four apart.
constexpr int COUNT_STOP = 5;
// Both caps apply to the distance left after the navpoint's outer radius is taken off.
constexpr float NEAR_SCORE_CAP = 5.0f;
constexpr float STAIRS_SCORE_CAP = 1.0f;
constexpr float NEAR_HEIGHT = 1.5f;
constexpr float STAIRS_HEIGHT = 0.5f;

zvk_mover* building(object* o) {
  if (!o || o->type != OBJECT_TYPE_MOVER || o->subtype != OBJECT_SUBTYPE_BUILDING_MOVER) return nullptr;
  return static_cast<zvk_mover*>(o);
}

// Zero for anything but a building mover, so callers can test bits without checking the type
// first.
uint32_t host_bits(object* o) {
  const zvk_mover* m = building(o);
  return m ? m->ai_host_flags & AI_HOST_BITS : 0;
}

navpoint* navpoint_of(object* o) { return o && o->type == OBJECT_TYPE_NAVPOINT ? navpoint_from_object(o) : nullptr; }

// Visits what hangs from the start object and, when it hosts movers, breadth-first what hangs from
// every hosted mover. The visit answers true to stop.
template <typename F>
void host_walk(object* start, F visit) {
  if (!start) return;
  object* queue[AI_HOST_WALK_QUEUE];
  int head = 0;
  int tail = 0;
  queue[tail++] = start;
  // Decided once, from the start object. If it hosts no movers, only its direct children are
  // visited.
  const bool nested = (host_bits(start) & AI_HOST_HOSTS_MOVERS) != 0;
  while (head < tail) {
    object* m = queue[head++];
    for (object* child = m->first_child; child; child = object_next_child(m, child)) {
      if (visit(child)) return;
      // The visit comes before queueing, so when the queue is full a hosted mover is still visited
      // but its children are not. The start takes the first slot, which leaves 199 for hosted
      // movers. A visit must not detach the child, because the next one is found from it.
      if (nested && (host_bits(child) & AI_HOST_HOSTED) && tail < AI_HOST_WALK_QUEUE) queue[tail++] = child;
    }
  }
}

// The walk over the host's own box and the boxes of the hosted movers that have navpoints.
template <typename F>
void host_boxes(object* obj, F visit) {
  object* host = object_navigation_host(obj);
  if (!host || visit(host)) return;
  host_walk(host, [&](object* child) {
    return building(child) && (host_bits(child) & AI_HOST_HAS_NAVPOINTS) && visit(child);
  });
}

bool is_exit_kind(int kind) { return kind == 11 || kind == 12 || kind == 15 || kind == 16 || kind == 21; }

float flat_distance(const vector3& a, const vector3& b) { return std::sqrt(vector3_distance_squared_xz(a, b)); }

}  // namespace

// ---- bookkeeping ----

bool mover_count_attached_navpoints(zvk_mover* mover) {
  if (!mover) return false;
  // Clears the hosting bits along with the navpoint bits, so any tie to a host has to be made
  // again after a recount. A dead mover ends up with none of the four.
  mover->ai_host_flags &= ~AI_HOST_BITS;
  // The building's state is 0 (intact) or 1 (damaged) while it is not dead.
  if (mover->is_dead()) return false;
  int count = 0;
  for (object* child = mover->first_child; child && count < COUNT_STOP; child = object_next_child(mover, child))
    if (child->type == OBJECT_TYPE_NAVPOINT) ++count;
  if (count > 0) mover->ai_host_flags |= AI_HOST_HAS_NAVPOINTS;
  // Three navpoints set just the first bit; seven stop the count at five and set both.
  if (count > 4) mover->ai_host_flags |= AI_HOST_MANY_NAVPOINTS;
  return count > 0;
}

object* mover_navigation_host(object* obj) {
  if (!obj) return nullptr;
  object* host = obj;
  object* o = obj;
  while (true) {
    zvk_mover* parent = building(object_from_handle(o->parent_handle));
    // A building without navpoints is climbed through but not chosen. If C hangs from B, B from A,
    // and only A has navpoints, C's host is A. A dead building ends the climb, so nothing above it
    // is found.
    if (!parent || parent->is_dead()) break;
    o = parent;
    if (parent->ai_host_flags & AI_HOST_HAS_NAVPOINTS) host = parent;
  }
  return host;
}

object* object_navigation_host(object* obj) {
  // Anything without the hosted bit is its own host, whatever it is attached to.
  if (!obj || !(host_bits(obj) & AI_HOST_HOSTED)) return obj;
  return mover_navigation_host(obj);
}

bool object_is_self_or_ancestor(object* obj, object* candidate) {
  if (!obj || !candidate) return false;
  if (obj == candidate) return true;
  // Death is tested on the ancestors, not on the object itself, and a dead ancestor hides those
  // above it.
  for (object* o = object_from_handle(obj->parent_handle); o && !o->is_dead(); o = object_from_handle(o->parent_handle))
    if (o == candidate) return true;
  return false;
}

// missing: destruction's word on which kinds of building movers restricted areas track; none is, so
// no mover notes an area.
void mover_update_navigation_host(zvk_mover* mover, bool attached) {
  if (!mover) return;
  if (attached) {
    // Must come before the bits below are set, since it clears them. A mover without navpoints is
    // not tied to a host.
    if (!mover_count_attached_navpoints(mover)) return;
    object* host = mover_navigation_host(mover);
    // With no suitable building above it, the mover gets itself back and no tie is made.
    if (zvk_mover* h = building(host); h && h != mover) {
      h->ai_host_flags |= AI_HOST_HOSTS_MOVERS;
      mover->ai_host_flags |= AI_HOST_HOSTED;
    }
    return;
  }
  mover->restricted_area = -1;
}

// ---- walks ----

bool object_collect_attached_navpoints(object* obj, fixed_array<navpoint*>* out, bool from_host, ai_host_filter filter,
                                       void* user) {
  if (!obj || !out) return false;
  // Worked out before the walk, so an array that arrives full gains nothing and the answer is
  // still true.
  bool full = out->count >= out->capacity;
  host_walk(from_host ? object_navigation_host(obj) : obj, [&](object* child) {
    if (full) return true;
    navpoint* n = navpoint_of(child);
    if (n && (!filter || filter(child, -1, user))) bounded_array_push(out, n);
    full = out->count >= out->capacity;
    return full;
  });
  return full;
}

bool object_collect_attached_cover_nodes(object* obj, fixed_array<object*>* out, ai_host_filter filter, void* user) {
  if (!obj || !out) return false;
  bool full = out->count >= out->capacity;
  host_walk(object_navigation_host(obj), [&](object* child) {
    if (full) return true;
    const cover_node* c = child->type == OBJECT_TYPE_COVER_NODE ? cover_node_from_object(child) : nullptr;
    if (c && timestamp_elapsed(c->available_from) && (!filter || filter(child, -1, user)))
      bounded_array_push(out, child);
    full = out->count >= out->capacity;
    return full;
  });
  return full;
}

bool object_within_distance_of_host(object* obj, float* out_distance, const vector3& point, float radius) {
  // Stays at -1 when no box was measured, which tells the caller there was nothing to measure.
  float best = -1.0f;
  bool within = false;
  host_boxes(obj, [&](object* box) {
    const float d = std::sqrt(object_box_distance_squared(point, box));
    if (best < 0.0f || d < best) best = d;
    within = d <= radius;
    // Stopping early means the distance is the smallest of the boxes seen so far. With a radius of
    // 10 and boxes at 8 and 3, meeting the 8 first reports 8.
    return within;
  });
  if (out_distance) *out_distance = best;
  return within;
}

bool point_inside_host(object* obj, const vector3& point) {
  bool inside = false;
  host_boxes(obj, [&](object* box) {
    vector3 lo, hi;
    box->get_local_bbox(&lo, &hi);
    inside = obb_contains_point(point, box->position, box->orientation, lo, hi);
    return inside;
  });
  return inside;
}

// ---- navpoint queries ----

navpoint* object_find_nearest_attached_navpoint(object* obj, const vector3& point, bool from_host,
                                                float* out_squared_distance) {
  navpoint* best = nullptr;
  float best_score = 0.0f;
  auto consider = [&](navpoint* n, float score, float cap) {
    // A score must be strictly below the cap and the best so far, so on a tie the first one met
    // stays. A navpoint 6 away with radius 2 scores 4 and passes a cap of 5; inside its radius a
    // score is negative.
    if (score >= cap || (best && score >= best_score)) return;
    best = n;
    best_score = score;
  };
  if (obj)
    host_walk(from_host ? object_navigation_host(obj) : obj, [&](object* child) {
      navpoint* n = navpoint_of(child);
      if (!n) return false;
      const int kind = n->navpoint_type;
      if (kind >= 10 && kind <= 13) {
        if (std::fabs(n->position.y - point.y) <= NEAR_HEIGHT)
          consider(n, flat_distance(n->position, point) - n->outer_radius, NEAR_SCORE_CAP);
      } else if (kind == 14) {
        for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
          const navpoint* m = n->links[i];
          if (!m || m->navpoint_type != 14) continue;
          // Measures to the half of the link nearer this navpoint. With ends at x = 0 and x = 4
          // and the point at x = 3, the middle is 2, t is 1.5 clamped to 1, and the distance is
          // taken from x = 2.
          const vector3 middle = (n->position + m->position) * 0.5f;
          const vector3 span = middle - n->position;
          const float length_squared = vector3_length_squared(span);
          // Two navpoints at the same place give a zero span; t = 0 then avoids dividing by zero.
          const float t = length_squared > 0.0f
                              ? std::clamp(vector3_dot(point - n->position, span) / length_squared, 0.0f, 1.0f)
                              : 0.0f;
          const vector3 on = n->position + span * t;
          if (std::fabs(on.y - point.y) <= STAIRS_HEIGHT)
            consider(n, flat_distance(on, point) - n->outer_radius, STAIRS_SCORE_CAP);
          // The first linked navpoint of kind 14 settles the matter, even if its height test
          // fails.
          break;
        }
      }
      return false;
    });
  // Zero comes out both when nothing was found and when the point lies within the navpoint's
  // radius, so only the returned pointer tells them apart.
  if (out_squared_distance) *out_squared_distance = best && best_score > 0.0f ? best_score * best_score : 0.0f;
  return best;
}

navpoint* navpoint_find_linked_entry(navpoint* point) {
  if (!point) return nullptr;
  const bool override_all = nav_override_switch();
  for (int i = 0; i < point->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    navpoint* m = point->links[i];
    if (!m || (point->link_flags[i] != 0 && !override_all)) continue;
    if (m->navpoint_type == 10 || m->navpoint_type == 14) return m;
  }
  return nullptr;
}

navpoint* object_find_entry_navpoint(object* obj, const vector3& point, navpoint** out_linked) {
  navpoint* best = nullptr;
  navpoint* best_linked = nullptr;
  float best_distance = 0.0f;
  if (obj)
    host_walk(object_navigation_host(obj), [&](object* child) {
      navpoint* n = navpoint_of(child);
      if (!n || n->navpoint_type != 11) return false;
      navpoint* linked = navpoint_find_linked_entry(n);
      // A transition without a usable link does not compete, however near it is.
      if (!linked) return false;
      const float d = vector3_distance_squared(n->position, point);
      if (!best || d < best_distance) {
        best = n;
        best_linked = linked;
        best_distance = d;
      }
      return false;
    });
  if (out_linked) *out_linked = best_linked;
  return best;
}

navpoint* object_find_exit_navpoint(object* obj, const vector3& point, bool allow) {
  navpoint* start = object_find_nearest_attached_navpoint(obj, point, true, nullptr);
  if (!start) return nullptr;
  return navpoint_search_nearest_exit(start, allow, node_heap_begin());
}

navpoint* navpoint_search_nearest_exit(navpoint* start, bool allow, int32_t search_id) {
  if (!start) return nullptr;
  const uint32_t id = static_cast<uint32_t>(search_id);
  const bool override_all = nav_override_switch();
  auto open = [&](navpoint* m, float cost) {
    // The id tells this search's values from those of earlier ones, so nothing has to be reset
    // between searches. A navpoint already reached changes only while it is open and the new cost
    // is lower, and then has to move up the heap.
    if (m->search_id == id) {
      if (!(m->search_flags & NODE_HEAP_OPEN) || cost >= m->search_cost) return;
      m->search_cost = cost;
      node_heap_sift_up(m->heap_index);
      return;
    }
    m->search_id = id;
    m->search_cost = cost;
    m->search_heuristic = 0.0f;
    m->search_flags = NODE_HEAP_OPEN;
    // A navpoint that does not fit on the heap keeps the id without the open flag, so this search
    // treats it as closed and does not try it again.
    if (!node_heap_push(m)) m->search_flags = 0;
  };
  open(start, 0.0f);
  while (navpoint* n = node_heap_pop()) {
    // Tested on popping rather than on reaching, so a cheaper way to another exit can still win.
    // The start itself can be the answer, and an exit kind without a cell is passed through like
    // any other navpoint.
    if (is_exit_kind(n->navpoint_type) && n->nav_cell != NAV_CELL_NONE) return n;
    for (int i = 0; i < n->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
      navpoint* m = n->links[i];
      if (!m) continue;
      if (m->search_id == id && !(m->search_flags & NODE_HEAP_OPEN)) continue;
      // Kind 20 can be entered from kind 19 and from no other.
      if (m->navpoint_type == 20 && n->navpoint_type != 19) continue;
      float step = vector3_distance(n->position, m->position);
      const bool detour_link = n->link_flags[i] != 0 && !override_all;
      const bool avoided = !allow && (m->navpoint_type == 15 || m->navpoint_type == 16 || m->navpoint_type == 19);
      // Added once even when both reasons hold: a flagged link 4 long into kind 15 without `allow`
      // costs 54, not 104.
      if (detour_link || avoided) step += AI_EXIT_DETOUR_COST;
      open(m, n->search_cost + step);
    }
  }
  return nullptr;
}
