/*
 * Reads roads as chains of cubic curves and answers where a point lies on them, which road suits
 * it best and which links are closed. A road parameter runs from 0 to node count - 1: its whole
 * part is both a node and the link that starts there, and its fraction is the place along that
 * link. Searches collect roads from the world's type list, rate each against the point and settle
 * between pairs by distance, flags and direction. Breaks and closures live on the road and change
 * where a nearest parameter may land. The node arrays come from a shared pool that is emptied as a
 * whole on a world load, before roads are read.
 */
#include "world/level_objects/path_road.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/geometry.h"
#include "base/message.h"
#include "world/level_objects/level_object_frame.h"
#include "world/nav_hooks.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_pools.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_path_road", PATH_ROAD_TYPE, PATH_ROAD_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_path_road, PATH_ROAD_CAPACITY> g_pool("object_path_road");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

constexpr float NO_DISTANCE = 3.4028235e38f;
// Measured in parameter units, not in world distance.
constexpr float END_ZONE = 0.05f;

// "path_road_struct" as read.
struct road_layout {
  int32_t node_count = 0;
  int32_t node_offset = -1;
  int32_t junction_count = 0;
  int32_t junction_offset = -1;
};

// Property bits 0..5 move up one, bit 6 becomes 0x100, bit 7 stays; bit 0 is always clear.
uint32_t stored_flags(uint32_t property) { return (property & 0x3f) << 1 | (property & 0x80) | (property & 0x40) << 2; }

const char* road_name(const object* road) {
  // One buffer per thread, overwritten by the next call, so a message can hold only one road name
  // made this way.
  static thread_local char text[32];
  snprintf(text, sizeof text, "0x%08x", road->handle);
  return text;
}

// The offsets and counts must describe records inside the data, which holds nothing else.
bool layout_fits(const road_layout& l, size_t data_size, const object* road) {
  // The counts are widened to 64 bits so that count times record size cannot overflow on damaged
  // data.
  const int64_t nodes = l.node_count, junctions = l.junction_count;
  const auto region_ok = [data_size](int32_t offset, int64_t count, int64_t record) {
    // An offset of -1 stands for an absent region and is accepted only with a count of zero.
    if (offset == -1) return count == 0;
    return offset >= 0 && static_cast<int64_t>(offset) + count * record <= static_cast<int64_t>(data_size);
  };
  const bool ok =
      nodes >= 0 && junctions >= 0 && nodes <= 0xffff && junctions <= 0xffff &&
      nodes * PATH_ROAD_NODE_BYTES + junctions * PATH_ROAD_JUNCTION_BYTES == static_cast<int64_t>(data_size) &&
      region_ok(l.node_offset, nodes, PATH_ROAD_NODE_BYTES) &&
      region_ok(l.junction_offset, junctions, PATH_ROAD_JUNCTION_BYTES);
  if (!ok)
    msg_set(
        "road %s: \"path_road_struct\" (%d nodes at %d, %d junctions at %d) does not match its %zu bytes of "
        "\"path_road_data\"",
        road_name(road), l.node_count, l.node_offset, l.junction_count, l.junction_offset, data_size);
  return ok;
}

// Callers take false as a road without records, not as an error.
bool read_layout(const prop_block* block, road_layout* out) {
  uint8_t bytes[PATH_ROAD_STRUCT_BYTES];
  if (!level_object_read_buffer(block, pk_path_road_struct, bytes, sizeof bytes)) return false;
  byte_reader in(bytes, sizeof bytes);
  out->node_count = in.i32();
  out->node_offset = in.i32();
  out->junction_count = in.i32();
  out->junction_offset = in.i32();
  return true;
}

// Reads the records into the arrays given; false (with the reason) for a value that is not a
// finite number or a junction naming a node the road does not have.
bool parse_records(const object* r, const road_layout& l, const uint8_t* data, size_t size, path_road_node* nodes,
                   path_road_junction* junctions) {
  byte_reader in(data, size);
  // The offset may be -1 when there are no records, hence the floor at 0 before the seek.
  in.seek(static_cast<size_t>(std::max(l.node_offset, 0)));
  for (int i = 0; i < l.node_count; ++i) {
    path_road_node& n = nodes[i];
    // Braces guarantee that the reads run left to right. The same reads as arguments of a function
    // call could run in any order and swap the axes.
    n.position = {in.f32(), in.f32(), in.f32()};
    // Tangents are scaled once here, so that position plus or minus tangent is directly a control
    // point of the curve.
    n.tangent = vector3{in.f32(), in.f32(), in.f32()} * PATH_ROAD_TANGENT_SCALE;
    n.width = in.f32();
    if (!vector3_is_finite(n.position) || !vector3_is_finite(n.tangent) || !std::isfinite(n.width)) {
      msg_set("road %s: node %d holds a value that is not a finite number", road_name(r), i);
      return false;
    }
  }
  in.seek(static_cast<size_t>(std::max(l.junction_offset, 0)));
  for (int i = 0; i < l.junction_count; ++i) {
    path_road_junction& j = junctions[i];
    j.road = in.u32();
    j.node_a = in.u16();
    j.node_b = in.u16();
    // node_a indexes this road's own nodes and is checked against their count, while node_b is
    // kept as read.
    if (j.node_a >= l.node_count) {
      msg_set("road %s: junction %d names node %d of %d", road_name(r), i, j.node_a, l.node_count);
      return false;
    }
  }
  return in.ok;
}

bool read_records(object_path_road* r, const road_layout& l, const uint8_t* data, size_t size) {
  mempool& pool = road_splines_pool();
  const size_t node_bytes = sizeof(path_road_node) * static_cast<size_t>(l.node_count);
  const size_t junction_bytes = sizeof(path_road_junction) * static_cast<size_t>(l.junction_count);
  const size_t slot_bytes = sizeof(path_road_search_slot) * static_cast<size_t>(l.node_count);
  auto* nodes =
      l.node_count ? static_cast<path_road_node*>(pool.allocate(node_bytes, alignof(path_road_node))) : nullptr;
  auto* junctions = l.junction_count ? static_cast<path_road_junction*>(pool.allocate(junction_bytes, 4)) : nullptr;
  auto* slots = l.node_count ? static_cast<path_road_search_slot*>(pool.allocate(slot_bytes, 4)) : nullptr;
  // A null array is a failure only when its count is not zero, since nothing is allocated for an
  // empty list.
  if ((l.node_count && (!nodes || !slots)) || (l.junction_count && !junctions)) {
    msg_set("road %s: the \"road splines\" pool has no room for %d nodes and %d junctions", road_name(r), l.node_count,
            l.junction_count);
    return false;
  }
  // The road's fields are set only after all records have passed, so a failed read leaves the road
  // with no nodes instead of half-read ones.
  if (!parse_records(r, l, data, size, nodes, junctions)) return false;
  // Slots start at generation 0, so a search with another generation number sees every node as not
  // reached yet.
  for (int i = 0; i < l.node_count; ++i) slots[i] = {0, 0};
  r->node_count = l.node_count;
  r->nodes = nodes;
  r->junction_count = l.junction_count;
  r->junctions = junctions;
  r->search_slots = slots;
  return true;
}

// The box covers the node positions, not the control points, so a strongly curved link can bulge
// past it. A road without nodes keeps the box it had.
void set_box(object_path_road* r) {
  if (r->node_count == 0) return;
  bbox box{r->nodes[0].position, r->nodes[0].position};
  for (int i = 1; i < r->node_count; ++i) {
    const vector3& q = r->nodes[i].position;
    box.min = {std::fmin(box.min.x, q.x), std::fmin(box.min.y, q.y), std::fmin(box.min.z, q.z)};
    box.max = {std::fmax(box.max.x, q.x), std::fmax(box.max.y, q.y), std::fmax(box.max.z, q.z)};
  }
  r->world_box = box;
}

bool link_closed_both(const object_path_road* r, int link) {
  return path_road_get_link_kind(r, link) == ROAD_BREAK_BOTH;
}

// Moves p off a link closed both ways (breaks) or off a closed link (closures, only without breaks).
float snap_off_closed(const object_path_road* r, float p) {
  const int n = r->node_count;
  const float floor_p = std::floor(p), ceil_p = std::ceil(p);
  const int m = static_cast<int>(floor_p);
  // Closures are looked at only on a road that has no breaks at all.
  if (r->break_count) {
    if (!link_closed_both(r, m)) return p;
    if (p - floor_p < ceil_p - p) {
      // The near end is node m, which also ends link m - 1, so both neighbours decide where to go.
      // With p = 3.2 and link 3 closed, the result is node 3 when links 2 and 4 are open, 4 when
      // only 2 is closed too, 2 when only 4 is, and 1 when both are. On node 0 the link before is
      // -1, which no entry can match, so it counts as open.
      const bool before = link_closed_both(r, m - 1), after = link_closed_both(r, m + 1);
      int q = m;
      if (before && !after)
        q = m + 1;
      else if (!before && after)
        q = m - 1;
      else if (before && after)
        q = m >= 2 ? m - 2 : (m + 2 < n ? m + 2 : m);
      p = static_cast<float>(q);
    } else {
      p = ceil_p;
      // With p = 3.7 and link 3 closed the result is node 4, or node 5 when link 4 is closed too.
      // A whole p on a closed link also comes this way, because its distances to floor and ceiling
      // are both zero, and moves one node on.
      if (link_closed_both(r, static_cast<int>(ceil_p))) p = ceil_p + 1.0f;
    }
  } else if (r->closure_count && path_road_has_link(r, m)) {
    p = p - floor_p < ceil_p - p ? floor_p : ceil_p;
  }
  // The snapped place stays on the road.
  return std::clamp(p, 0.0f, static_cast<float>(n - 1));
}

// One road's rating for a point. The huge starting distance lets the first candidate win without a
// special case.
struct road_choice {
  object_path_road* road = nullptr;
  float distance_squared = NO_DISTANCE;
  float param = -1.0f;
  vector3 nearest{};
  float alignment = 0.0f;
  bool on_road = false;
};

road_choice rate(object_path_road* r, const vector3& point, bool keep_exact, const vector3* direction) {
  road_choice c;
  c.road = r;
  c.param = path_road_find_nearest_param(r, point, &c.nearest, keep_exact);
  c.distance_squared = vector3_distance_squared(point, c.nearest);
  vector3 tangent = path_road_get_tangent_at(r, c.param);
  if (direction) {
    // Only the tangent is normalized, so the caller's direction should have unit length if the
    // alignment is to be a cosine.
    vector3_normalize_safe(tangent);
    // The absolute value treats travel along the road and against it alike.
    c.alignment = std::fabs(vector3_dot(*direction, tangent));
  }
  const float width = path_road_get_value_at(r, c.param);
  // The width is used as the reach to either side of the curve: at width 4, a point 5 away gives
  // 25 against 16 and is off the road.
  c.on_road = c.distance_squared <= width * width;
  // Near an end the closest place is the end itself, so a point past it could pass the width test
  // without having road beneath it.
  if (path_road_point_beyond_end(r, point, c.param)) c.on_road = false;
  return c;
}

bool restricted(const object_path_road* r) { return (r->flags & ROAD_FLAG_RESTRICTED_DIRECTION) != 0; }

// Whether a nearer candidate loses to the best that is on its road.
bool keep_best(const road_choice& best, const road_choice& c, const vector3* direction,
               const object_path_road* preferred) {
  // A road open to both directions is not given up for a restricted one merely because that one is
  // nearer.
  if (!restricted(best.road) && restricted(c.road)) return true;
  if (preferred && best.road == preferred) return true;
  return direction && c.alignment < best.alignment;
}

// Whether a candidate on its road, no nearer than the best, still takes its place. A best the
// point does not stand on (beyond an end of its road) yields to it, so that a farther road the
// point lies on wins.
bool take_over(const road_choice& best, const road_choice& c, const vector3* direction,
               const object_path_road* preferred) {
  if (!best.on_road) return true;
  if (restricted(best.road) && !restricted(c.road)) return true;
  if (preferred && c.road == preferred) return true;
  return direction && best.alignment < c.alignment;
}

// Roads of the world's type list that pass the test, at most the pool's capacity.
template <typename Test>
int collect_roads(object_path_road** out, Test&& test) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[PATH_ROAD_TYPE];
  int count = 0;
  // The limit matches the candidate arrays of the callers, which hold PATH_ROAD_CAPACITY entries.
  for (int i = 0; i < list.count && count < PATH_ROAD_CAPACITY; ++i) {
    object_path_road* r = path_road_from_object(w.objects[list.items[i]]);
    if (r && !r->is_being_destroyed() && test(r)) out[count++] = r;
  }
  return count;
}

// Closes the gap and keeps the order of the rest. The index must be valid; the constant true lets
// callers return the result directly.
bool remove_entry(uint8_t* list, uint8_t* count, int at) {
  for (int i = at + 1; i < *count; ++i) list[i - 1] = list[i];
  --*count;
  return true;
}

// A break packs the link into the low six bits and the kind into the top two: 0x45 is link 5 with
// kind 1.
int break_entry_of(const object_path_road* r, int link) {
  for (int i = 0; i < r->break_count; ++i)
    if ((r->breaks[i] & 0x3f) == link) return i;
  return -1;
}

// The link a break near a point goes on: the one the parameter lies in (the last at the far end).
int link_at(const object_path_road* r, float p) {
  // A road of 5 nodes has links 0 to 3, so the far end at p = 4.0 goes to link 3. The inner max
  // keeps the clamp's bounds in order for a road with fewer than two nodes.
  return std::clamp(static_cast<int>(std::floor(p)), 0, std::max(r->node_count - 2, 0));
}

}  // namespace

void object_path_road::release() { g_pool.release(this); }

object_path_road* path_road_from_object(object* o) { return level_object_cast(o, g_pool, PATH_ROAD_TYPE); }
object_path_road* path_road_from_handle(object_handle handle) {
  return path_road_from_object(object_from_handle(handle));
}

bool object_path_road::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return true;
  // Cleared before anything is read, so a missing layout or a failed read cannot leave pointers
  // from earlier use.
  node_count = junction_count = 0;
  nodes = nullptr;
  junctions = nullptr;
  search_slots = nullptr;
  road_layout layout;
  const uint8_t* data = nullptr;
  const uint16_t data_size = block ? prop_block_get_buffer_view(pk_path_road_data, block, &data) : 0;
  if (read_layout(block, &layout)) {
    if (!layout_fits(layout, data_size, this) || !read_records(this, layout, data, data_size)) {
      debug_printf("Warning: %s\n", thread_scratch_text());
      return false;
    }
  }
  uint32_t property = 0;
  flags = level_object_read_u32(block, pk_path_road_flags, &property) ? stored_flags(property) : ROAD_FLAGS_DEFAULT;
  set_box(this);
  reserved = 0;
  // Breaks are not part of the block. path_roads_load_breaks must run after the roads are read, or
  // this line wipes what it restored.
  break_count = closure_count = 0;
  return true;
}

// ---- the curve ----

vector3 path_road_get_point_at(const object_path_road* r, float p) {
  // Each link is a cubic Bezier curve with the control points a, a + its tangent, b - its tangent
  // and b. Neighbouring links share the node's tangent, so the road has no kink at a node.
  const int n = r ? r->node_count : 0;
  if (n < 2) return {};
  // Written as a negation so that a NaN also ends here and does not reach the conversion to int.
  if (!(p > 0.0f)) return r->nodes[0].position;
  if (p >= static_cast<float>(n - 1)) return r->nodes[n - 1].position;
  const int i = static_cast<int>(p);
  const float s = p - static_cast<float>(i), u = 1.0f - s;
  const path_road_node &a = r->nodes[i], &b = r->nodes[i + 1];
  return a.position * (u * u * u) + (a.position + a.tangent) * (3.0f * s * u * u) +
         (b.position - b.tangent) * (3.0f * s * s * u) + b.position * (s * s * s);
}

// This is the derivative of path_road_get_point_at and is not of unit length. At s = 0 the weights
// are -3, 3, 0 and 0, which leaves three times the node's tangent, so the values returned for the
// two ends agree with the formula.
vector3 path_road_get_tangent_at(const object_path_road* r, float p) {
  const int n = r ? r->node_count : 0;
  if (n < 2) return {};
  if (!(p > 0.0f)) return r->nodes[0].tangent * 3.0f;
  if (p >= static_cast<float>(n - 1)) return r->nodes[n - 1].tangent * 3.0f;
  const int i = static_cast<int>(p);
  const float s = p - static_cast<float>(i), u = 1.0f - s;
  const path_road_node &a = r->nodes[i], &b = r->nodes[i + 1];
  return a.position * (-3.0f * u * u) + (a.position + a.tangent) * (3.0f * u * (1.0f - 3.0f * s)) +
         (b.position - b.tangent) * (3.0f * s * (2.0f - 3.0f * s)) + b.position * (3.0f * s * s);
}

float path_road_get_value_at(const object_path_road* r, float p) {
  const int n = r ? r->node_count : 0;
  // Converting a NaN or an infinity to int is undefined, so those are turned away first.
  if (!std::isfinite(p)) return 0.0f;
  const float floor_p = std::floor(p);
  const int i = static_cast<int>(floor_p);
  if (i < 0 || i > n - 1) return 0.0f;
  if (i == n - 1) return r->nodes[n - 1].width;
  // The blend eases in and out, so the width changes smoothly across nodes. Between widths 4 and 8
  // at f = 0.25, h is 0.15625 and the width is 4.625.
  const float f = p - floor_p, h = 3.0f * f * f - 2.0f * f * f * f;
  return (1.0f - h) * r->nodes[i].width + h * r->nodes[i + 1].width;
}

const path_road_node* path_road_get_node(const object_path_road* r, int index) {
  if (!r || r->node_count <= 0) return nullptr;
  // The cast turns a negative index into a large one, so with 6 nodes both 9 and -1 give node 5.
  const int i = std::min<int>(static_cast<uint16_t>(index), r->node_count - 1);
  return &r->nodes[i];
}

// Finds a start on the straight lines between nodes, then refines it on the curve. A road with
// fewer than two nodes gives -1 and the zero-node result of path_road_get_point_at.
float path_road_find_nearest_param(const object_path_road* r, const vector3& point, vector3* out, bool keep_exact) {
  float p = -1.0f;
  const int n = r ? r->node_count : 0;
  if (n >= 2) {
    float best = NO_DISTANCE;
    for (int i = 0; i + 1 < n; ++i) {
      float t = 0.0f;
      const float d = point_segment_distance_squared_t(t, point, r->nodes[i].position, r->nodes[i + 1].position);
      // The strict comparison keeps the earlier link when two are equally near, as at a shared
      // node.
      if (d < best) {
        best = d;
        p = static_cast<float>(i) + t;
      }
    }
    const float last = static_cast<float>(n - 1);
    float step = 0.25f;
    // Each pass projects the point on the chord between the curve places one step either side of
    // p, then halves the step from 0.25 down to 0.015625. The result is a close approximation, not
    // an exact minimum.
    for (int pass = 0; pass < 5; ++pass, step *= 0.5f) {
      const float hi = std::clamp(p + step, 0.0f, last), lo = std::clamp(p - step, 0.0f, last);
      float t = 0.0f;
      point_segment_distance_squared_t(t, point, path_road_get_point_at(r, lo), path_road_get_point_at(r, hi));
      p = lo + (hi - lo) * t;
    }
    // Snapping comes after the refinement, which could otherwise slide back on to the closed link.
    if (!keep_exact) p = snap_off_closed(r, p);
  }
  if (out) *out = path_road_get_point_at(r, p);
  return p;
}

// ---- nearest roads ----

object_path_road* path_road_choose_best(object_path_road* const* candidates, int count, const vector3& point,
                                        vector3* out_nearest, float* out_param, bool keep_exact,
                                        const vector3* direction, const object_path_road* preferred) {
  road_choice best;
  best.road = nullptr;
  for (int i = 0; i < count; ++i) {
    object_path_road* r = candidates[i];
    if (!r) continue;
    // The box distance ignores height and can only rule a road out. It also means a farther road
    // can take over only if its box comes within the best distance so far.
    if (bbox_distance_squared_xz(r->world_box.min, r->world_box.max, point) > best.distance_squared) continue;
    const road_choice c = rate(r, point, keep_exact, direction);
    if (c.distance_squared < best.distance_squared) {
      // A nearer road wins outright unless the point already stands on the best one; then flags,
      // preference and direction may hold it back.
      if (!(best.road && best.on_road && keep_best(best, c, direction, preferred))) best = c;
    } else if (best.road && c.on_road && take_over(best, c, direction, preferred)) {
      best = c;
    }
  }
  // With no road found the outputs become a default vector and -1, so stale values from the caller
  // do not survive.
  if (out_nearest) *out_nearest = best.road ? best.nearest : vector3{};
  if (out_param) *out_param = best.road ? best.param : -1.0f;
  return best.road;
}

object_path_road* path_road_find_near(const vector3& point, bool allow_special, vector3* out_nearest, float* out_param,
                                      float radius, bool keep_exact, const vector3* direction,
                                      const object_path_road* preferred, bool allow_hidden) {
  object_path_road* candidates[PATH_ROAD_CAPACITY];
  const float radius_squared = radius * radius;
  const int count = collect_roads(candidates, [&](const object_path_road* r) {
    if ((r->flags & ROAD_FLAG_SPECIAL) && !allow_special) return false;
    if ((r->flags & ROAD_FLAG_HIDDEN) && !allow_hidden) return false;
    // A cheap first test against the box; the distance to the road itself is tested after the
    // choice.
    return bbox_distance_squared(r->world_box.min, r->world_box.max, point) <= radius_squared;
  });
  // Local copies are needed because the radius test below uses the nearest point even when the
  // caller passes null.
  vector3 nearest;
  float param = -1.0f;
  object_path_road* best =
      path_road_choose_best(candidates, count, point, &nearest, &param, keep_exact, direction, preferred);
  // The outputs are written before the radius test, so they may describe a road that is then
  // refused. Check the returned pointer before using them.
  if (out_nearest) *out_nearest = nearest;
  if (out_param) *out_param = param;
  if (!best || !(vector3_distance_squared(point, nearest) < radius_squared)) return nullptr;
  return best;
}

object_path_road* path_road_find_nearest(const vector3& point, bool allow_special, float radius) {
  return path_road_find_near(point, allow_special, nullptr, nullptr, radius, false, nullptr, nullptr, false);
}

object_path_road* path_road_find_under(const vector3& point) {
  vector3 nearest;
  float param = -1.0f;
  object_path_road* r =
      path_road_find_near(point, false, &nearest, &param, ROAD_UNDER_RADIUS, false, nullptr, nullptr, false);
  if (!r) return nullptr;
  // The width at the nearest place decides, since it varies along the road.
  const float width = path_road_get_value_at(r, param);
  return vector3_distance_squared(point, nearest) <= width * width ? r : nullptr;
}

// No radius applies here: the best road of the zone is returned however far away it is.
object_path_road* path_road_find_nearest_in_zone(const vector3& point, vector3* out_nearest, float* out_param,
                                                 int zone_index) {
  if (zone_index < 0 || zone_index > 255) return nullptr;
  object_path_road* candidates[PATH_ROAD_CAPACITY];
  const int count = collect_roads(candidates, [zone_index](const object_path_road* r) {
    return handle_zone_index(r->handle) == zone_index && !(r->flags & (ROAD_FLAG_SPECIAL | ROAD_FLAG_HIDDEN));
  });
  return path_road_choose_best(candidates, count, point, out_nearest, out_param, false, nullptr, nullptr);
}

bool path_road_point_beyond_end(const object_path_road* r, const vector3& point, float p) {
  const int n = r ? r->node_count : 0;
  if (n < 2) return false;
  const float last = static_cast<float>(n - 1);
  // Tangents point towards higher parameters, so a negative dot at the start means the point lies
  // behind the road, and a positive one at the far end means it lies past it. The 0.05 margin
  // accepts a parameter that stops slightly short: on a road of 5 nodes, 3.97 counts as the end.
  if (std::fabs(p) < END_ZONE)
    return vector3_dot(point - r->nodes[0].position, path_road_get_tangent_at(r, 0.0f)) < 0.0f;
  if (std::fabs(p - last) < END_ZONE)
    return vector3_dot(point - r->nodes[n - 1].position, path_road_get_tangent_at(r, last)) > 0.0f;
  return false;
}

float path_road_direction_sign(const object_path_road* r, const vector3& direction, float p) {
  if (!r) return 0.0f;
  // The sign bit is read, so a result of +0 gives 1 and -0 gives -1. Only a null road gives 0.
  return std::signbit(vector3_dot(direction, path_road_get_tangent_at(r, p))) ? -1.0f : 1.0f;
}

// ---- breaks and closures ----

int path_road_get_link_kind(const object_path_road* r, int link) {
  if (!r) return 0;
  for (int i = 0; i < r->break_count; ++i)
    if ((r->breaks[i] & 0x3f) == link) return r->breaks[i] >> 6;
  // 0 means the link has no break entry, which is why path_road_set_link_kind refuses it as a
  // kind.
  return 0;
}

bool path_road_set_link_kind(object_path_road* r, int link, int kind) {
  if (!r || kind <= 0 || kind > ROAD_BREAK_BOTH) return false;
  if (link < 0 || link > ROAD_BREAK_LINK_MAX) {
    msg_set("road %s: link %d cannot be marked (a break holds links 0 to %d)", road_name(r), link, ROAD_BREAK_LINK_MAX);
    return false;
  }
  const int at = break_entry_of(r, link);
  const int held = at >= 0 ? r->breaks[at] >> 6 : 0;
  // Nothing to add when the link is closed both ways already or holds this very kind.
  if (held == ROAD_BREAK_BOTH || held == kind) return true;
  // Only a new link needs room; upgrading an existing entry works in a full list too.
  if (at < 0 && r->break_count >= ROAD_LINK_LIST_MAX) return false;
  if (at >= 0) {
    // The entry held the other single kind, so the two merge into closed both ways. Removing it
    // first keeps one entry per link, which the lookups rely on as they stop at the first match.
    remove_entry(r->breaks, &r->break_count, at);
    kind = ROAD_BREAK_BOTH;
  }
  r->breaks[r->break_count++] = static_cast<uint8_t>((link & 0x3f) | kind << 6);
  return true;
}

bool path_road_clear_link_kind(object_path_road* r, int link) {
  const int at = r ? break_entry_of(r, link) : -1;
  // The whole entry goes, so a link closed both ways opens both ways in one call.
  return at >= 0 && remove_entry(r->breaks, &r->break_count, at);
}

bool path_road_has_link(const object_path_road* r, int link) {
  if (!r) return false;
  for (int i = 0; i < r->closure_count; ++i)
    if (r->closures[i] == link) return true;
  return false;
}

bool path_road_close_link(object_path_road* r, int link) {
  if (!r || r->closure_count >= ROAD_LINK_LIST_MAX) return false;
  if (link < 0 || link > 0xff) return false;
  // A closure is a plain link number without a kind. A link is not listed twice, so a single
  // path_road_open_link undoes repeated closings.
  if (!path_road_has_link(r, link)) r->closures[r->closure_count++] = static_cast<uint8_t>(link);
  return true;
}

bool path_road_open_link(object_path_road* r, int link) {
  if (!r) return false;
  for (int i = 0; i < r->closure_count; ++i)
    if (r->closures[i] == link) return remove_entry(r->closures, &r->closure_count, i);
  return false;
}

bool path_road_break_near(const vector3& point) {
  float p = -1.0f;
  object_path_road* r =
      path_road_find_near(point, false, nullptr, &p, ROAD_BREAK_RADIUS, true, nullptr, nullptr, false);
  return r && path_road_set_link_kind(r, link_at(r, p), ROAD_BREAK_BOTH);
}

bool path_road_rejoin_near(const vector3& point) {
  float p = -1.0f;
  object_path_road* r =
      path_road_find_near(point, false, nullptr, &p, ROAD_BREAK_RADIUS, true, nullptr, nullptr, false);
  // Uses the same search as path_road_break_near, so the same point leads back to the link that
  // was broken, as long as the choice of roads has not changed.
  return r && path_road_clear_link_kind(r, link_at(r, p));
}

// ---- the road search ----

path_road_search_slot* path_road_slot(object_path_road* r, int node, const road_search* search) {
  if (!r || !search || node < 0 || node >= r->node_count) return nullptr;
  path_road_search_slot* slot = &r->search_slots[node];
  // The generation stamp lets a new search start without clearing every road's slots. The item is
  // also checked against the count, so a leftover index cannot reach past the items in use.
  return slot->generation == search->generation && slot->item < search->count ? slot : nullptr;
}

bool path_road_relax_edge(uint16_t node, const vector3& goal, object_path_road* road, object_path_road* previous_road,
                          int16_t previous_node, float cost, road_search* search, bool invert, bool exact) {
  if (!road || !search || node >= road->node_count) return false;
  // A weight of 1.5 pulls the search towards the goal and visits fewer nodes, but may miss the
  // shortest way. A weight of 1 does not overestimate the straight-line distance.
  const float weight = exact ? 1.0f : 1.5f;
  float h = weight * vector3_distance(road->nodes[node].position, goal);
  // Inverting favours nodes far from the goal. The value turns negative once the weighted distance
  // passes 1000.
  if (invert) h = 1000.0f - h;
  if (const path_road_search_slot* slot = path_road_slot(road, node, search)) {
    road_search_item& item = search->items[slot->item];
    // Only open items are improved; a closed one keeps its cost and its predecessor even when a
    // cheaper way turns up.
    if (item.open && item.cost > cost) {
      item.cost = cost;
      item.previous_road = previous_road ? previous_road->handle : OBJECT_HANDLE_NONE;
      item.previous_node = previous_node;
      item.heuristic = h;
      // Called after the new cost and heuristic are written, since the item's old place in the
      // heap no longer fits them.
      nav_hooks_get().road_search_sift_up(search, item.heap_position);
    }
    // True says that the node is known to the search, not that this way in was better.
    return true;
  }
  return nav_hooks_get().road_search_insert(road, node, previous_road, cost, h, previous_node, search);
}

// ---- saved breaks ----

bool path_roads_save_breaks(cfile* file) {
  object_path_road* roads[PATH_ROAD_CAPACITY];
  // Only roads with breaks are written: a count, then for each road its handle, a byte with the
  // number of entries, and the packed entries.
  const int count = collect_roads(roads, [](const object_path_road* r) { return r->break_count > 0; });
  bool ok = cf_write_int(count, file);
  for (int i = 0; i < count && ok; ++i) {
    ok = cf_write_int(static_cast<int32_t>(roads[i]->handle), file) && cf_write_byte(roads[i]->break_count, file);
    for (int e = 0; e < roads[i]->break_count && ok; ++e) ok = cf_write_byte(roads[i]->breaks[e], file);
  }
  return ok;
}

bool path_roads_load_breaks(cfile* file) {
  const auto left = [file] { return static_cast<int64_t>(cf_get_size(file)) - cf_tell(file); };
  const int32_t count = cf_read_int(file);
  // Each road takes at least 5 bytes, 4 for the handle and 1 for the entry count, so 20 bytes left
  // allow at most 4 roads. A damaged count is refused before the loop starts.
  if (cf_get_error(file) || count < 0 || static_cast<int64_t>(count) * 5 > left()) {
    msg_set("road breaks: %d roads do not fit the %lld bytes left", count, static_cast<long long>(left()));
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    const object_handle handle = static_cast<object_handle>(cf_read_int(file));
    const int entries = cf_read_byte(file);
    if (cf_get_error(file) || entries > ROAD_LINK_LIST_MAX || entries > left()) {
      msg_set("road breaks: road %d of %d holds %d entries (at most %d)", i, count, entries, ROAD_LINK_LIST_MAX);
      return false;
    }
    object_path_road* r = path_road_from_handle(handle);
    for (int e = 0; e < entries; ++e) {
      // Entries are read even when the handle finds no road, so that the next road's data starts
      // at the right byte.
      const uint8_t entry = cf_read_byte(file);
      // Entries are merged into the breaks the road already has. A failure further on leaves those
      // of earlier roads in place.
      if (r) path_road_set_link_kind(r, entry & 0x3f, entry >> 6);
    }
  }
  return !cf_get_error(file);
}

// Runs the same checks as the reader but parses into scratch arrays, so no road and no pool memory
// is touched. The arrays are shared by all calls, so two calls must not overlap. The road passed
// in serves only to name it in messages.
bool path_road_block_check(const prop_block* block, const object* named) {
  // The largest buffer a block holds (65535 bytes) has room for these.
  static path_road_node nodes[0xffff / PATH_ROAD_NODE_BYTES];
  static path_road_junction junctions[0xffff / PATH_ROAD_JUNCTION_BYTES];
  road_layout layout;
  // A block without the layout passes, just as the reader accepts it as an empty road.
  if (!read_layout(block, &layout)) return true;
  const uint8_t* data = nullptr;
  const uint16_t data_size = block ? prop_block_get_buffer_view(pk_path_road_data, block, &data) : 0;
  return layout_fits(layout, data_size, named) && parse_records(named, layout, data, data_size, nodes, junctions);
}

// Takes back the arrays of every road at once, so it must run before the new world's roads are
// read, and no older road may use its nodes afterwards.
void path_roads_world_load() { road_splines_pool().reset(); }

bool path_road_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_path_road, PATH_ROAD_CAPACITY>::BYTES);
}
