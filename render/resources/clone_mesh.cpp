/*
 * Draws many copies of one mesh from compact records that several instances share in one pool. The
 * pool keeps its free records at the bottom of the array and the instances' runs above them, and
 * closes gaps by moving runs, so an instance's record pointer can change whenever another one
 * frees records. A run is read as units: one per record in mode 0, otherwise points along a spline
 * through the records. Init must link an instance to a pool and copy its records before it can
 * draw. The first draw of a frame picks the detail levels and writes the unit colours, which later
 * draws of that frame reuse.
 */
#include "render/resources/clone_mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/geometry.h"
#include "render/core/draw.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/scene/scene_membership.h"

// Instances without levels of their own point at this object, so it has to live as long as they
// do.
const rl_clone_level RL_CLONE_DEFAULT_LEVEL = {0.0f, 0.0f, 5000.0f, 5000.0f, 0, 0};

namespace {

constexpr uint32_t COLOUR_RING = 1;
constexpr int MAX_SUBMESHES = 4;
const vector3 WORLD_UP{0.0f, 1.0f, 0.0f};

// An orientation looking along `forward` with the world's up axis.
matrix33 look_along(vector3 forward) {
  matrix33 m;
  // A direction of almost no length cannot be normalised, so the default orientation is returned.
  // Coincident spline points lead here.
  if (vector3_length_squared(forward) < 1e-12f) return m;
  forward = vector3_normalized(forward);
  vector3 right = vector3_cross(WORLD_UP, forward);
  // Looking straight up or down makes the cross product with the world's up axis vanish, so the x
  // axis stands in. For forward (0, 1, 0) the result is right (1, 0, 0) and up (0, 0, -1).
  if (vector3_length_squared(right) < 1e-12f) right = {1.0f, 0.0f, 0.0f};
  m.right = vector3_normalized(right);
  m.forward = forward;
  m.up = vector3_cross(forward, m.right);
  return m;
}

vector3 record_position(const rl_clone_record& r) {
  // The position is the first three floats of a record. Copying the bytes makes no demand on the
  // type or alignment of the stored values.
  float f[3];
  memcpy(f, r.values, sizeof f);
  return {f[0], f[1], f[2]};
}

// Unlinks the instance from its pool's ring.
void leave_ring(rl_clone_mesh_instance* i) {
  if (!i->pool) return;
  if (i->pool_previous)
    i->pool_previous->pool_next = i->pool_next;
  else
    i->pool->first = i->pool_next;
  if (i->pool_next) i->pool_next->pool_previous = i->pool_previous;
  // The pool pointer stays set. A caller that keeps the instance must clear it, because a second
  // call would take the null previous link for the head of the list and empty it.
  i->pool_previous = i->pool_next = nullptr;
}

// Frees the `n` records at index `gap` of the pool: the records from the free area's top up to the
// gap move up by n, and every run that started below the gap moves with them.
void give_back(rl_clone_mesh_pool* pool, int32_t gap, int32_t n) {
  if (n <= 0) return;
  rl_clone_record* base = pool->records;
  const int32_t top = pool->free_count;
  // With 4 free records, a gap at 7 and n = 2, records 4 to 6 move to 6 to 8 and the free count
  // becomes 6. Source and destination can overlap, hence memmove.
  if (gap > top) memmove(base + top + n, base + top, sizeof(rl_clone_record) * static_cast<size_t>(gap - top));
  pool->free_count += n;
  // A run that started at 4 now starts at 6. Runs at or above the gap have not moved, and the walk
  // reaches only linked instances, so an instance must stay linked while it holds records.
  for (rl_clone_mesh_instance* i = pool->first; i; i = i->pool_next) {
    if (i->clones && i->clones - base < gap) i->clones += n;
  }
}

// The drawn transform of a unit: its own transform taken into the instance's frame.
matrix43 unit_world(const rl_clone_mesh_instance* instance, const clone_unit& u, bool face_camera,
                    const vector3& camera) {
  matrix43 local;
  local.orientation = u.orientation;
  local.position = u.position;
  if (face_camera) {
    vector3 to_camera = camera - vector3_to_world(u.position, instance->transform);
    // Dropping the height difference makes the unit turn about the vertical only, so it stays
    // upright when the camera is above or below it.
    to_camera.y = 0.0f;
    // The direction is taken into the instance's frame because the concatenation below applies the
    // instance's rotation again.
    local.orientation = look_along(vector3_unrotated(to_camera, instance->transform.orientation));
  }
  matrix43 world;
  transform_concat(world, local, instance->transform);
  return world;
}

uint8_t colour_byte(float c) {
  // Adding a half before truncating rounds to the nearest step, so 0.5 becomes 128. The clamp must
  // come before the cast: 1.2 gives 306, which does not fit a byte.
  float v = std::trunc(c * 255.0f + 0.5f);
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

// ---- pools ----

rl_object_pool& rl_clone_mesh_pool_pool() {
  static rl_object_pool pool(RL_POOL_CLONE_MESH_POOL.name, RL_POOL_CLONE_MESH_POOL.tag, sizeof(rl_clone_mesh_pool),
                             RL_POOL_CLONE_MESH_POOL.default_capacity, true);
  return pool;
}

rl_clone_mesh_pool* rl_clone_mesh_pool_new(rl_clone_record* records, int32_t count, bool owns_records) {
  // When null is returned the records have not been touched and still belong to the caller, even
  // if owns_records was set.
  if (!records || count < 0) return nullptr;
  rl_clone_mesh_pool* p = rl_clone_mesh_pool_pool().make<rl_clone_mesh_pool>();
  if (!p) return nullptr;
  p->records = records;
  p->record_count = count;
  p->free_count = count;
  p->owns_records = owns_records;
  return p;
}

void rl_clone_mesh_pool::release() { rl_clone_mesh_pool_pool().give_back(this); }

rl_clone_mesh_pool::~rl_clone_mesh_pool() {
  // Instances may outlive the pool. With the pointer cleared, their destructors skip both the
  // return of records and the unlinking.
  for (rl_clone_mesh_instance* i = first; i; i = i->pool_next) i->pool = nullptr;
  // Owned records must come from new[], to match this delete[].
  if (owns_records) delete[] records;
}

// ---- instances ----

rl_object_pool& rl_clone_mesh_instance_pool() {
  static rl_object_pool pool(RL_POOL_CLONE_MESH_INSTANCE.name, RL_POOL_CLONE_MESH_INSTANCE.tag,
                             sizeof(rl_clone_mesh_instance), RL_POOL_CLONE_MESH_INSTANCE.default_capacity, true);
  return pool;
}

rl_clone_mesh_instance* rl_clone_mesh_instance_new() {
  return rl_clone_mesh_instance_pool().make<rl_clone_mesh_instance>();
}

rl_clone_mesh_instance::rl_clone_mesh_instance() { flags = static_cast<uint16_t>(flags & ~RL_ENTITY_BATCHABLE); }

rl_clone_mesh_instance::~rl_clone_mesh_instance() {
  // The gap is the start of the instance's own run, so this run is not shifted while the runs
  // below it are.
  if (pool && clones) give_back(pool, static_cast<int32_t>(clones - pool->records), clone_count);
  leave_ring(this);
  clones = nullptr;
  clone_count = 0;
}

void rl_clone_mesh_instance::release() { rl_clone_mesh_instance_pool().give_back(this); }

bool rl_clone_mesh_instance_init(rl_clone_mesh_instance* instance, rl_clone_mesh_pool* pool,
                                 const rl_clone_record* records, int32_t count, int32_t mode, int32_t segments,
                                 rl_mesh* mesh, rl_material_map* map, float tension) {
  // An instance that already has a pool is refused, since linking it twice would break the list
  // and lose its first run.
  if (!instance || !pool || !records || !mesh || !map || count < 0 || instance->pool) return false;
  instance->pool = pool;
  instance->pool_previous = nullptr;
  instance->pool_next = pool->first;
  if (pool->first) pool->first->pool_previous = instance;
  pool->first = instance;
  instance->material_map = map;
  instance->segments = segments;
  instance->tension = tension;
  instance->mesh = mesh;
  instance->mode = mode;
  rl_clone_mesh_instance_set_levels(instance, nullptr, 0);
  // When the pool is too full the instance is unlinked and its pool cleared, so init can be called
  // again with another pool or fewer records.
  if (pool->free_count < count) {
    leave_ring(instance);
    instance->pool = nullptr;
    return false;
  }
  // Runs are taken from the top of the free area. With 10 free records and a count of 3, the free
  // count drops to 7 and the run covers records 7 to 9. The caller's array is copied and not
  // needed afterwards.
  pool->free_count -= count;
  instance->clones = pool->records + pool->free_count;
  memcpy(static_cast<void*>(instance->clones), records, sizeof(rl_clone_record) * static_cast<size_t>(count));
  instance->clone_count = count;

  vector3 lod_min, lod_max, min{FLT_MAX, FLT_MAX, FLT_MAX}, max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  rl_mesh_get_submesh_bbox(mesh, 0, &lod_min, &lod_max);
  // The unit count and the units depend on the mode, segments, tension and records, so the bounds
  // can only be built after all of these are set.
  const int32_t units = rl_clone_mesh_unit_count(instance);
  for (int32_t u = 0; u < units; ++u) {
    clone_unit unit;
    rl_clone_mesh_unit(instance, u, &unit);
    vector3 a, b;
    bbox_transform_min_max(a, b, lod_min, lod_max, unit.orientation, unit.position);
    min = {std::min(min.x, a.x), std::min(min.y, a.y), std::min(min.z, a.z)};
    max = {std::max(max.x, b.x), std::max(max.y, b.y), std::max(max.z, b.z)};
  }
  // Without units the limits are still inverted at plus and minus FLT_MAX, so the mesh's own box
  // is used.
  if (units == 0) min = lod_min, max = lod_max;
  bounding_volume bounds;
  bbox_to_bounding_volume(min, max, bounds);
  instance->set_local_bounds(bounds);
  // Init resets the transform to the default, so a placement has to be set after it.
  instance->set_transform(matrix43{});
  rl_scene_entity_moved(instance);
  return true;
}

void rl_clone_mesh_instance_remove_clones(rl_clone_mesh_instance* instance, const int32_t* indices, int32_t count) {
  if (!instance || !instance->pool || !instance->clones || !indices || count <= 0) return;
  // Sorting and removing duplicates lets the list be trimmed at both ends, so indices out of range
  // are dropped and a record named twice counts once.
  std::vector<int32_t> sorted(indices, indices + count);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  while (!sorted.empty() && sorted.back() >= instance->clone_count) sorted.pop_back();
  while (!sorted.empty() && sorted.front() < 0) sorted.erase(sorted.begin());
  const int32_t n = static_cast<int32_t>(sorted.size());
  if (n == 0) return;
  // Each listed record below the new end trades places with the highest record not listed.
  const int32_t kept = instance->clone_count - n;
  // Of records A to F with 1 and 4 listed, four are kept. Index 1 swaps with 5, giving A F C D E
  // B, and index 4 is already in the tail, so E and B are freed. The survivors do not keep their
  // order.
  std::vector<bool> listed(static_cast<size_t>(instance->clone_count), false);
  for (int32_t index : sorted) listed[static_cast<size_t>(index)] = true;
  int32_t high = instance->clone_count - 1;
  // There are as many listed records below the new end as unlisted ones above it, so the downward
  // search finds a partner for each swap and needs no lower bound.
  for (int32_t index : sorted) {
    if (index >= kept) break;
    while (listed[static_cast<size_t>(high)]) --high;
    std::swap(instance->clones[index], instance->clones[high]);
    --high;
  }
  instance->clone_count -= n;
  // The gap has to be computed before the pointer can be cleared. An emptied run is set to null so
  // that give_back does not shift it and the destructor does not return it again.
  const int32_t gap = static_cast<int32_t>(instance->clones - instance->pool->records) + instance->clone_count;
  if (instance->clone_count == 0) instance->clones = nullptr;
  give_back(instance->pool, gap, n);
}

void rl_clone_mesh_instance_set_levels(rl_clone_mesh_instance* instance, const rl_clone_level* levels, int32_t count) {
  if (!instance) return;
  const bool given = levels && count >= 1;
  // The array is not copied, so the caller must keep it alive for as long as the instance uses it.
  instance->levels = given ? levels : &RL_CLONE_DEFAULT_LEVEL;
  instance->level_count = given ? count : 1;
}

int32_t rl_clone_mesh_unit_count(const rl_clone_mesh_instance* instance) {
  if (!instance) return 0;
  if (instance->mode == 0) return instance->clone_count;
  // Each spline span needs four neighbouring records, so 6 records with 4 segments give 3 * 4 = 12
  // units and fewer than four records give none. The product is formed in 64 bits, and a count too
  // large for 32 bits also yields 0.
  const int64_t units = int64_t{instance->clone_count - 3} * instance->segments;
  return units > 0 && units <= INT32_MAX ? static_cast<int32_t>(units) : 0;
}

bool rl_clone_mesh_unit(const rl_clone_mesh_instance* instance, int32_t unit, clone_unit* out) {
  // This range check also protects the divisions below: zero segments give a count of 0, so no
  // unit gets past it.
  if (!instance || !out || unit < 0 || unit >= rl_clone_mesh_unit_count(instance)) return false;
  *out = clone_unit{};
  if (instance->mode == 0) {
    clone_record_unpack(out, instance->clones[unit].values);
    return true;
  }
  // Unit 5 with 4 segments lies in span 1 at t = 0.25, and uses records 1 to 4.
  const int32_t s = unit / instance->segments;
  const float t = static_cast<float>(unit % instance->segments) / static_cast<float>(instance->segments);
  const vector3 p0 = record_position(instance->clones[s]), p1 = record_position(instance->clones[s + 1]),
                p2 = record_position(instance->clones[s + 2]), p3 = record_position(instance->clones[s + 3]);
  // A cardinal spline: tension 0 gives tau = 0.5, the Catmull-Rom curve, and tension 1 gives tau =
  // 0. The four weights add up to 1. At t = 0 only h1 is left, so the curve passes through p1.
  const float tau = (1.0f - instance->tension) * 0.5f, t2 = t * t, t3 = t2 * t;
  const float h0 = -tau * t3 + 2 * tau * t2 - tau * t, h1 = (2 - tau) * t3 + (tau - 3) * t2 + 1,
              h2 = (tau - 2) * t3 + (3 - 2 * tau) * t2 + tau * t, h3 = tau * t3 - tau * t2;
  out->position = p0 * h0 + p1 * h1 + p2 * h2 + p3 * h3;
  // The derivatives of the four weights, so the unit looks along the curve. At t = 0 the direction
  // is tau * (p2 - p0), and with tau = 0 it vanishes, which leaves the default orientation.
  const float d0 = -3 * tau * t2 + 4 * tau * t - tau, d1 = 3 * (2 - tau) * t2 + 2 * (tau - 3) * t,
              d2 = 3 * (tau - 2) * t2 + 2 * (3 - 2 * tau) * t + tau, d3 = 3 * tau * t2 - 2 * tau * t;
  out->orientation = look_along(p0 * d0 + p1 * d1 + p2 * d2 + p3 * d3);
  return true;
}

void rl_clone_mesh_select_levels(rl_clone_mesh_instance* instance, const vector3* camera) {
  instance->first_level = instance->last_level = 0;
  if (instance->level_count <= 1 || !camera) return;
  // The world box is refreshed first, since a moved instance would otherwise be measured at its
  // old place.
  if (instance->flags & RL_ENTITY_BOUNDS_DIRTY) rl_scene_entity_refresh_world_bounds(instance);
  vector3 min, max;
  bounding_volume_to_bbox(instance->world_bounds, min, max);
  float near2 = 0.0f, far2 = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float c = (&camera->x)[axis], lo = (&min.x)[axis], hi = (&max.x)[axis];
    // The distance to the box is 0 on an axis where the camera lies within its extent. For a box
    // from 10 to 20 and a camera at 0 the nearest distance is 10 and the farthest 20. The sums
    // stay squared, so the level distances are squared for the comparison.
    const float nearest = c < lo ? lo - c : (c > hi ? c - hi : 0.0f);
    const float farthest = std::max(std::fabs(c - lo), std::fabs(c - hi));
    near2 += nearest * nearest;
    far2 += farthest * farthest;
  }
  const rl_clone_level* levels = instance->levels;
  const int32_t last = instance->level_count - 1;
  // Beyond the end of the last level, first and last both become that level instead of falling
  // back to level 0.
  if (levels[last].fade_out_end * levels[last].fade_out_end <= near2) instance->last_level = last;
  instance->first_level = last;
  for (int32_t k = 0; k <= last; ++k) {
    // A level counts when its range from fade-in start to fade-out end overlaps the range of
    // distances to the box. Only the lowest and highest match are kept, so levels between them are
    // drawn too.
    if (levels[k].fade_out_end * levels[k].fade_out_end >= near2 &&
        levels[k].fade_in_start * levels[k].fade_in_start <= far2) {
      instance->first_level = std::min(instance->first_level, k);
      instance->last_level = std::max(instance->last_level, k);
    }
  }
  // Nothing matched, for example because the box lies in a gap between two levels, so level 0 is
  // used.
  if (instance->last_level < instance->first_level) instance->first_level = instance->last_level = 0;
}

void rl_clone_mesh_fade_constants(const rl_clone_mesh_instance* instance, int32_t level, float out[4]) {
  const rl_clone_level& l = instance->levels[std::clamp(level, 0, instance->level_count - 1)];
  float s1 = l.fade_in_start, e1 = l.fade_in_end;
  // The instance can shorten a level's range but not extend it: a level fading out from 80 to 100
  // on an instance limited to 60 and 90 fades from 60 to 90.
  float s2 = std::min(l.fade_out_start, instance->fade_out_start),
        e2 = std::min(l.fade_out_end, instance->fade_out_end);
  if (e1 == s1) e1 += 0.0001f;
  if (s2 == e2) s2 -= 0.0001f;
  // Each pair is a scale and an offset for a distance d. Fading in from 10 to 20 gives 0.1 and -1,
  // so d = 15 yields 0.5. The second pair likewise rises from 0 at the start of the fade-out to 1
  // at its end.
  out[0] = 1.0f / (e1 - s1);
  out[1] = -s1 / (e1 - s1);
  out[2] = 1.0f / (e2 - s2);
  out[3] = -s2 / (e2 - s2);
}

void rl_clone_mesh_write_colours(rl_clone_mesh_instance* instance) {
  // The offset stays -1 on each early return, and the draw then skips the instance's units for
  // this frame.
  instance->colour_offset = -1;
  rl_renderer* renderer = rl_renderer::instance();
  const int32_t units = rl_clone_mesh_unit_count(instance);
  const uint64_t size = uint64_t{4} * static_cast<uint64_t>(units);
  if (!renderer || units == 0) return;
  const uint32_t fill = renderer->ring_offsets[COLOUR_RING][renderer->parity];
  // The size is held in 64 bits, so this sum cannot wrap for a large unit count.
  if (fill + size > RL_RING_SIZES[COLOUR_RING]) return;
  uint32_t offset = 0;
  auto* bytes = static_cast<uint8_t*>(rl_ring_lock(renderer, COLOUR_RING, static_cast<uint32_t>(size), &offset));
  if (!bytes) return;
  for (int32_t u = 0; u < units; ++u) {
    clone_unit unit;
    rl_clone_mesh_unit(instance, u, &unit);
    // Blue goes first, then green and red, with a fixed full alpha.
    bytes[4 * u] = colour_byte(unit.colour[2]);
    bytes[4 * u + 1] = colour_byte(unit.colour[1]);
    bytes[4 * u + 2] = colour_byte(unit.colour[0]);
    bytes[4 * u + 3] = 255;
  }
  // The fill level continues from the offset the lock returned, not from the value read before it.
  renderer->ring_offsets[COLOUR_RING][renderer->parity] = offset + static_cast<uint32_t>(size);
  rl_ring_unlock(renderer, COLOUR_RING);
  instance->colour_offset = static_cast<int32_t>(offset);
}

void rl_clone_mesh_instance::draw(rl_draw_context*, const rl_view*, uint32_t) {
  rl_device* device;
  rl_state_manager* s;
  rl_renderer* renderer = rl_renderer::instance();
  if (!mesh || !renderer || !rl_context_get(&device, &s)) return;
  const vector3 camera = s->render_origin + s->camera_vector;
  // Further draws in the same frame reuse the levels and the colour offset, so the ring is filled
  // once per instance and frame.
  if (selection_frame != renderer->frame_count) {
    selection_frame = renderer->frame_count;
    rl_clone_mesh_select_levels(this, &camera);
    rl_clone_mesh_write_colours(this);
  }
  const int32_t units = rl_clone_mesh_unit_count(this);
  for (int32_t k = first_level; k <= last_level; ++k) {
    const rl_clone_level& level = levels[k];
    rl_clone_mesh_fade_constants(this, k, instance_constant);
    rl_state_set_world(transform);
    rl_state_commit_transforms();
    device->set_vs_float_constants(15, instance_constant, 1);
    s->shader_type = 1;
    s->shader_variant = 0;
    if (colour_offset == -1) continue;
    const int32_t lod = static_cast<int32_t>(level.lod);
    const int32_t submeshes = std::min(rl_mesh_get_submesh_count(mesh, lod), MAX_SUBMESHES);
    // When the offset is a multiple of the 4-byte stride, the stream is bound at 0 and the offset
    // moves into the first instance: offset 64 and unit 3 give instance 19, byte 76. The same
    // binding then serves other instances as well. Otherwise the byte offset goes into the binding
    // and the instance is just the unit.
    const bool aligned = colour_offset % 4 == 0;
    for (int32_t i = 0; i < submeshes; ++i) {
      const rl_submesh* sub = rl_mesh_get_submesh(mesh, lod, i);
      // A submesh whose material index lies beyond the map is left out, since there is no handle
      // to bind for it.
      if (!material_map || sub->material >= material_map->count) continue;
      rl_material_handle_bind(static_cast<int32_t>(material_map->handles[sub->material]), 0);
      for (int32_t u = 0; u < units; ++u) {
        clone_unit unit;
        rl_clone_mesh_unit(this, u, &unit);
        // Units turn towards the camera unless the level's flag keeps their own orientation, so
        // the choice can differ between two levels drawn in the same frame.
        rl_state_set_world(unit_world(this, unit, !(level.flags & RL_CLONE_LEVEL_KEEP_ORIENTATION), camera));
        rl_device_set_stream_cached(device, 1, renderer->rings[COLOUR_RING][renderer->parity],
                                    aligned ? 0 : static_cast<uint32_t>(colour_offset), 4, 1, true);
        rl_device_set_first_instance(device,
                                     aligned ? static_cast<uint32_t>(colour_offset / 4 + u) : static_cast<uint32_t>(u));
        rl_draw_mesh_submesh(mesh, sub);
      }
    }
  }
}
