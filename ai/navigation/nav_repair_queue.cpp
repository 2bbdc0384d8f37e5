/*
 * Applies the effects of destroyed volumes to navigation some time after the destruction.
 * Enqueuing ties one entry to one volume by ids stored on both sides; the update then takes due
 * entries, blocks navpoint links, and closes roads for rubble or updates breach navpoints and
 * nodes for other volumes. An entry normally gets three passes, timed from when it was queued, and
 * is then freed. Removing an object drops the overlapping entries early. Where both locks are
 * held, the queue lock is taken before the volume lock, and new code has to keep that order.
 */
#include "ai/navigation/nav_repair_queue.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/breach_navpoints.h"
#include "ai/navigation/nav_helpers.h"
#include "app/match_state.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/sync.h"
#include "destruction/destroyed_volumes.h"
#include "destruction/object_mover.h"
#include "services/script_services.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/node_geometry.h"
#include "world/level_objects/path_road.h"
#include "world/object_attach.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr float LINK_BOX_GROWTH = 0.1f;
constexpr float RUBBLE_LINK_RISE = 0.9f;
constexpr float SEARCH_GROWTH = 3.25f;
constexpr float SEARCH_THIN = 7.5f;
constexpr float ROAD_BELOW_REACH = 2.5f;
constexpr int32_t ENTRY_SERIAL_MAX = 0x7fff;

locked_pool_of<nav_repair_entry, NAV_REPAIR_QUEUE_CAPACITY> g_pool("nav_repair_queue");
int32_t g_serial = 0;

critical_section* queue_lock() { return critical_section_of<struct nav_repair_queue_lock>(); }

nav_repair_entry* entry_from_id(int32_t id) {
  if (id < 0) return nullptr;
  // The low 16 bits are the pool slot and the rest a serial. Comparing the whole id rejects an old
  // id whose slot has since gone to another entry.
  auto* e = static_cast<nav_repair_entry*>(pool_item_if_used(&g_pool, id & 0xffff));
  return e && e->id == id ? e : nullptr;
}

// Frees the entry and clears the volume's reference to it; the entry that followed it.
nav_repair_entry* entry_free(nav_repair_entry* e) {
  {
    critical_section_guard guard(destroyed_volume_lock());
    destroyed_volume* v = destroyed_volume_from_id(e->volume);
    // The reference is cleared only if it still names this entry, so a volume that points to a
    // different entry keeps it.
    if (v && v->queue_entry == e->id) v->queue_entry = -1;
  }
  e->volume = -1;
  e->id = -1;
  e->flags = 0;
  return g_pool.free(e);
}

// A copy of the entry's volume taken under the pool lock; false when the volume is gone.
bool volume_copy(const nav_repair_entry* e, destroyed_volume* out) {
  critical_section_guard guard(destroyed_volume_lock());
  const destroyed_volume* v = destroyed_volume_from_id(e->volume);
  if (!v) return false;
  *out = *v;
  return true;
}

int32_t due_after(uint8_t flags) {
  // The later flag is tested first because an entry that has it carries the first flag too. All
  // three delays count from the same queued time, which entry_advance leaves alone.
  if (flags & NAV_REPAIR_SECOND_DONE) return NAV_REPAIR_THIRD_MS;
  if (flags & NAV_REPAIR_FIRST_DONE) return NAV_REPAIR_SECOND_MS;
  return NAV_REPAIR_FIRST_MS;
}

vector3 box_centre(const destroyed_volume& v) { return (v.local_min + v.local_max) * 0.5f; }

bool inside_box(const vector3& p, const vector3& min, const vector3& max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

float box_distance_squared(const vector3& p, const vector3& min, const vector3& max) {
  // At most one of the two differences is positive, so an axis adds 0 while the point is between
  // the bounds. For bounds 0 and 2, a point at 5 adds 3 squared, which is 9.
  const float dx = std::max({min.x - p.x, 0.0f, p.x - max.x});
  const float dy = std::max({min.y - p.y, 0.0f, p.y - max.y});
  const float dz = std::max({min.z - p.z, 0.0f, p.z - max.z});
  return dx * dx + dy * dy + dz * dz;
}

vector3 to_volume(const destroyed_volume& v, const vector3& world_point) {
  vector3 p = world_point;
  vector3_to_local(p, v.position, v.orientation);
  return p;
}

// Marks the link from a to b blocked; false when a does not list b.
bool block_link(navpoint* a, const navpoint* b) {
  for (int i = 0; i < a->link_count && i < NAVPOINT_LINKS_MAX; ++i) {
    if (a->links[i] != b) continue;
    a->link_flags[i] |= NAVPOINT_LINK_DESTROYED;
    return true;
  }
  return false;
}

// The restriction a covered left and right edge give a segment that holds `kind`.
int road_kind_after(int kind, bool left, bool right) {
  // Covering the left edge gives 2 and the right edge gives 1, so a left hit on a segment already
  // at 1 completes the pair and gives 3. A repeated hit on the same side changes nothing.
  if ((left && right) || (left && kind == 1) || (right && kind == 2)) return 3;
  if (left) return 2;
  if (right) return 1;
  return kind;
}

// The mover nearest the point lets go of its one-link road-bridge navpoint; the event names it.
void road_closed(const vector3& point) {
  object_mover* mover = building_type_nearest(point);
  object_handle handle = OBJECT_HANDLE_NONE;
  if (mover) {
    handle = mover->handle;
    for (object* child = mover->first_child; child; child = object_next_child(mover, child)) {
      navpoint* n = navpoint_from_object(child);
      if (n && n->navpoint_type == NAVPOINT_ROAD_BRIDGE && n->link_count == 1) {
        navpoint_unlink(n, n->links[0]);
        // Unlinking changes the navpoint's links, and one navpoint per closure is enough, so the
        // loop ends here.
        break;
      }
    }
  }
  // The event is raised even if no mover was found, with OBJECT_HANDLE_NONE in its place.
  script_services_get().raise_event(SCRIPT_EVENT_BRIDGE_UNUSABLE, handle, OBJECT_HANDLE_NONE);
}

// One road against the volume: the segment nearest the volume's centre; true when it changed.
bool block_road(object_path_road* r, const destroyed_volume& v, const vector3& centre) {
  vector3 p;
  const float t = path_road_find_nearest_param(r, centre, &p, true);
  if (t < 0.0f) return false;
  // A volume whose underside is more than 2.5 above the road leaves it alone: with the underside
  // at 8, a road at 5 is skipped and one at 6 is not.
  if (v.position.y + v.local_min.y - ROAD_BELOW_REACH > p.y) return false;
  const int segment = static_cast<int>(std::floor(t));
  // A parameter exactly on the last node floors to an index with no segment after it.
  if (segment >= r->node_count - 1) return false;
  const int kind = path_road_get_link_kind(r, segment);
  // A fully closed segment stops here, so road_kind_after is not asked about it and the closing
  // event is not raised again.
  if (kind == ROAD_BREAK_BOTH) return false;
  const float w = path_road_get_value_at(r, t);
  const bool near = vector3_distance_squared_xz(p, centre) <= w * w;
  if (!near && !inside_box(to_volume(v, p), v.local_min, v.local_max)) return false;
  const vector3 tangent = vector3_normalized(path_road_get_tangent_at(r, t));
  // The tangent turned a quarter in the horizontal plane points to the side called left: a road
  // running along +z gives (-1, 0, 0).
  const vector3 n{-tangent.z, 0.0f, tangent.x};
  const auto covered = [&](const vector3& edge) {
    // An edge counts as covered when the box comes within half of w of it. With w = 4, the edge
    // point lies 4 from the road's line and the box must be less than 2 from that point.
    return box_distance_squared(to_volume(v, edge), v.local_min, v.local_max) < (w * 0.5f) * (w * 0.5f);
  };
  const int after = road_kind_after(kind, covered(p + n * w), covered(p - n * w));
  if (after == kind || !path_road_set_link_kind(r, segment, after)) return false;
  if (after == ROAD_BREAK_BOTH) road_closed(p);
  return true;
}

// One due entry; true when a breach update ran (the frame's last).
bool process_entry(nav_repair_entry* e, const destroyed_volume& v) {
  // Links are tested again on every pass; setting the flag twice does no harm, and links made
  // since the last pass are caught.
  nav_block_navpoint_links(v);
  bool breach = false;
  if (v.flags & DESTROYED_VOLUME_RUBBLE) {
    nav_block_roads(v);
    e->flags |= NAV_REPAIR_PROCESSED;
  } else {
    const vector3 extent = v.local_max - v.local_min;
    // A hole no more than 1.5 wide in both x and z gets no breach navpoints, nor does any once the
    // count of navpoints made in play reaches its limit. The nodes are still handled below.
    if (navpoint_made_in_play_count() < NAV_PLAY_NAVPOINTS_MAX && (extent.x > 1.5f || extent.z > 1.5f)) {
      breach_navpoints_update(e, v);
      breach = true;
    }
    e->flags |= NAV_REPAIR_PROCESSED;
    nav_repair_invalidate_nodes(v);
  }
  return breach;
}

// After processing: the volume freed with the entry, or the entry one pass further (dropped after
// the third); the entry that follows.
nav_repair_entry* entry_advance(nav_repair_entry* e) {
  if (e->flags & NAV_REPAIR_FREE_VOLUME) {
    // The id has to be saved first, because entry_free overwrites it with -1.
    const int32_t volume = e->volume;
    nav_repair_entry* next = entry_free(e);
    destroyed_volume_free(volume);
    return next;
  }
  if (!(e->flags & NAV_REPAIR_FIRST_DONE)) {
    e->flags |= NAV_REPAIR_FIRST_DONE;
  } else if (!(e->flags & NAV_REPAIR_SECOND_DONE)) {
    e->flags |= NAV_REPAIR_SECOND_DONE;
  } else {
    return entry_free(e);
  }
  return g_pool.next(e);
}

}  // namespace

bool segment_meets_box(const vector3& a, const vector3& b, const vector3& min, const vector3& max) {
  float t0 = 0.0f, t1 = 1.0f;
  const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  for (int axis = 0; axis < 3; ++axis) {
    // The segment is cut to the part between each pair of faces in turn. From x = 0 to 10 against
    // faces at 4 and 6 the range becomes 0.4 to 0.6; once the ranges of the axes no longer
    // overlap, the segment misses.
    const float d = to[axis] - from[axis];
    // A segment parallel to the faces cannot be divided by d; it either lies between them for its
    // whole length or misses.
    if (std::fabs(d) < 1e-9f) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    float near = (lo[axis] - from[axis]) / d, far = (hi[axis] - from[axis]) / d;
    if (near > far) std::swap(near, far);
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    if (t0 > t1) return false;
  }
  return true;
}

bool nav_repair_enqueue(int32_t volume) {
  if (multi_match_active()) return false;
  critical_section_guard queue(queue_lock());
  // entry_free takes this lock again further down while it is held here, so the lock has to allow
  // re-entry by its owner.
  critical_section_guard pool(destroyed_volume_lock());
  destroyed_volume* v = destroyed_volume_from_id(volume);
  if (!v) {
    msg_set("no destroyed volume %d to queue for repair", volume);
    return false;
  }
  // A volume already queued keeps its entry and starts its three passes over, so it does not take
  // a second slot.
  if (nav_repair_entry* e = entry_from_id(v->queue_entry)) {
    timestamp_set(e->queued, 0);
    e->flags &= static_cast<uint8_t>(~(NAV_REPAIR_FIRST_DONE | NAV_REPAIR_SECOND_DONE));
    if (v->flags & DESTROYED_VOLUME_RUBBLE) e->flags &= static_cast<uint8_t>(~NAV_REPAIR_PROCESSED);
    return true;
  }
  nav_repair_entry* e = g_pool.take();
  if (!e) {
    debug_printf("*** Warning: the navigation repair queue is full (%d); its oldest volume is dropped ***\n",
                 NAV_REPAIR_QUEUE_CAPACITY);
    // The dropped entry's volume stays alive and only loses its reference to the queue.
    entry_free(g_pool.first());
    e = g_pool.take();
    if (!e) return false;
  }
  // The serial runs from 1 to 0x7fff, which keeps ids positive after the shift, so -1 can stand
  // for none. Serial 3 in slot 5 gives 0x30005.
  g_serial = g_serial >= ENTRY_SERIAL_MAX ? 1 : g_serial + 1;
  e->id = g_serial << 16 | g_pool.index_of(e);
  e->volume = volume;
  e->flags = 0;
  timestamp_set(e->queued, 0);
  v->queue_entry = e->id;
  return true;
}

void nav_repair_update() {
  if (multi_match_active()) return;
  critical_section_guard guard(queue_lock());
  int processed = 0;
  for (nav_repair_entry* e = g_pool.first(); e && processed < NAV_REPAIR_PER_FRAME;) {
    if (timestamp_time_since(e->queued) < due_after(e->flags)) {
      e = g_pool.next(e);
      continue;
    }
    destroyed_volume v;
    // Working on a copy lets the navigation changes run without holding the volume lock.
    if (!volume_copy(e, &v)) {
      // The destruction code took the volume away.
      e = entry_free(e);
      continue;
    }
    const bool breach = process_entry(e, v);
    e = entry_advance(e);
    ++processed;
    // A breach update ends the call even if the per-frame count is not used up; the remaining
    // entries wait for a later call.
    if (breach) break;
  }
}

void nav_repair_object_removed(object* obj) {
  if (!obj) return;
  vector3 min, max;
  obj->get_world_bbox(&min, &max);
  critical_section_guard guard(queue_lock());
  for (nav_repair_entry* e = g_pool.first(); e;) {
    destroyed_volume v;
    if (!volume_copy(e, &v)) {
      e = entry_free(e);
      continue;
    }
    vector3 box_min, box_max;
    destroyed_volume_world_box(v, &box_min, &box_max);
    if (!bbox_overlaps(min, max, box_min, box_max)) {
      e = g_pool.next(e);
      continue;
    }
    // A processed entry goes at once together with its volume. One still waiting is only marked,
    // so its effects are applied once before entry_advance frees both.
    if (e->flags & NAV_REPAIR_PROCESSED) {
      e = entry_free(e);
      // The id comes from the copy, since the entry's own field has been cleared by now.
      destroyed_volume_free(v.id);
      continue;
    }
    e->flags |= NAV_REPAIR_FREE_VOLUME;
    e = g_pool.next(e);
  }
  destroyed_volumes_free_unqueued_inside(min, max);
}

void nav_repair_queue_clear() {
  critical_section_guard guard(queue_lock());
  for (nav_repair_entry* e = g_pool.first(); e;) e = entry_free(e);
}

int nav_repair_queue_count() { return g_pool.used_count(); }

const nav_repair_entry* nav_repair_entry_of(int32_t volume) {
  critical_section_guard guard(queue_lock());
  for (nav_repair_entry* e = g_pool.first(); e; e = g_pool.next(e))
    if (e->volume == volume) return e;
  return nullptr;
}

int nav_block_navpoint_links(const destroyed_volume& v) {
  vector3 link_min = v.local_min - vector3{LINK_BOX_GROWTH, LINK_BOX_GROWTH, LINK_BOX_GROWTH};
  vector3 link_max = v.local_max + vector3{LINK_BOX_GROWTH, LINK_BOX_GROWTH, LINK_BOX_GROWTH};
  if (v.flags & DESTROYED_VOLUME_RUBBLE) link_max.y += RUBBLE_LINK_RISE;
  const vector3 extent = v.local_max - v.local_min;
  // Only thin axes are widened, on both sides: an extent of 2 is searched over 8.5, while one of 8
  // stays at 8.
  const auto grow = [](float e) { return e < SEARCH_THIN ? SEARCH_GROWTH : 0.0f; };
  const vector3 search{grow(extent.x), grow(extent.y), grow(extent.z)};
  object_handle found[NAV_REPAIR_NAVPOINTS_MAX];
  const int count = navpoints_in_box(v.position, v.local_max + search, v.local_min - search, v.orientation, found,
                                     NAV_REPAIR_NAVPOINTS_MAX, nullptr, nullptr);
  int blocked = 0;
  for (int i = 0; i < count; ++i) {
    navpoint* a = navpoint_from_handle(found[i]);
    // These types are passed over only as the starting end; the other end of a link is refused
    // just for being a transition.
    if (!a || a->navpoint_type <= 9 || a->navpoint_type == NAVPOINT_TRANSITION) continue;
    const vector3 pa = to_volume(v, a->position);
    for (int j = 0; j < a->link_count && j < NAVPOINT_LINKS_MAX; ++j) {
      navpoint* b = a->links[j];
      if (!b || b->navpoint_type == NAVPOINT_TRANSITION) continue;
      // The narrower end sets the clearance. With radii 1 and 0.5 the box grows by 0.5 on top of
      // the fixed 0.1, and for rubble its top rises by another 0.9.
      const float r = std::min(a->outer_radius, b->outer_radius);
      const vector3 grown{r, r, r};
      if (!segment_meets_box(pa, to_volume(v, b->position), link_min - grown, link_max + grown)) continue;
      // Counting only fresh flags, together with marking the reverse link below, keeps a two-way
      // link from being counted again when b comes up in its turn.
      if (!(a->link_flags[j] & NAVPOINT_LINK_DESTROYED)) ++blocked;
      a->link_flags[j] |= NAVPOINT_LINK_DESTROYED;
      block_link(b, a);
    }
  }
  return blocked;
}

int nav_block_roads(const destroyed_volume& v) {
  // The larger absolute bound per axis gives a sphere about the volume's position that encloses
  // the box in any rotation. Bounds (-1, 0, -2) and (3, 2, 2) give (3, 2, 2) and a radius of about
  // 4.12.
  const vector3 reach{std::max(std::fabs(v.local_min.x), std::fabs(v.local_max.x)),
                      std::max(std::fabs(v.local_min.y), std::fabs(v.local_max.y)),
                      std::max(std::fabs(v.local_min.z), std::fabs(v.local_max.z))};
  const float radius = vector3_length(reach);
  const vector3 centre = vector3_to_world(box_centre(v), v.position, v.orientation);
  const world& w = world_main();
  const world_object_list& list = w.type_lists[PATH_ROAD_TYPE];
  int changed = 0, roads = 0;
  for (int i = 0; i < list.count && roads < NAV_REPAIR_ROADS_MAX; ++i) {
    object_path_road* r = path_road_from_object(w.objects[list.items[i]]);
    if (!r || r->is_being_destroyed() || (r->flags & (ROAD_FLAG_SPECIAL | ROAD_FLAG_HIDDEN))) continue;
    vector3 min, max;
    r->get_world_bbox(&min, &max);
    if (box_distance_squared(v.position, min, max) > radius * radius) continue;
    // The limit counts roads near enough to be examined, whether or not they change; roads farther
    // away do not use it up.
    ++roads;
    if (block_road(r, v, centre)) ++changed;
  }
  return changed;
}

void nav_repair_invalidate_nodes(const destroyed_volume& v) {
  const node_damage_region region{v.local_min, v.local_max, v.position, v.orientation};
  cover_nodes_on_destruction(region);
  action_nodes_on_destruction(region);
  guard_nodes_on_destruction(region);
}
