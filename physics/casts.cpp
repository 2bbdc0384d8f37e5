/*
 * Casts rays, spheres and boxes through the physics world and turns the kit's hits into a list
 * sorted by fraction, nearest first. A request is clamped to the world box and run with a
 * collector that keeps one hit or all of them; physics_hit_insert then adds the owner, the body
 * and the materials to each. The filter settings of a request travel to the kit's filtering
 * through one global, so a cast holds the query lock from publishing them until they are cleared.
 * Sphere casts take a second pass for shapes that touch the sphere at its start.
 */
#include "physics/casts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/geometry.h"
#include "base/message.h"
#include "physics/physics_world_state.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "world/materials.h"
#include "world/object.h"
#include "world/world_box.h"

namespace {

critical_section* make_query_lock() {
  // The lock lives as long as the program. This must run once only, as a second call would
  // initialize a lock that may be in use; the static in physics_query_lock sees to that.
  static critical_section lock;
  critical_section_init(&lock);
  return &lock;
}

// NaN passes through the clamp unchanged while infinity becomes a box edge, so the casts test the
// caller's own points, not the clamped ones.
vector3 clamp_into(const vector3& p, const vector3& min, const vector3& max) {
  return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y), std::clamp(p.z, min.z, max.z)};
}

vector3 gv(const kit_vec3& v) { return {v.x, v.y, v.z}; }

// Publishes the request's filter state for the cast's duration; clears it again at the end.
class cast_scope {
 public:
  // The guard is a member and is built before the body runs, so the lock is already held when the
  // global is written.
  explicit cast_scope(const physics_ray_request& request) : guard_(physics_query_lock()) {
    g_physics_cast_filter = {request.filter_callback, request.filter_data, request.exclude_flags};
  }
  // This body runs before the guard is destroyed, so the global is cleared while the lock is still
  // held.
  ~cast_scope() { g_physics_cast_filter = {}; }

 private:
  critical_section_guard guard_;
};

// The game's closest-hit ray collector: only a strictly nearer hit replaces the stored one.
class closest_ray_collector : public kit_ray_collector {
 public:
  kit_ray_hit hit;
  uint32_t key = KIT_KEY_NONE;
  bool has_hit() const { return hit.root != KIT_NO_OBJECT; }
  void add_hit(const kit_ray_hit& h) override {
    // Written as a negated test so that a NaN fraction is refused too.
    if (!(h.fraction < hit.fraction)) return;
    hit = h;
    key = physics_hit_shape_key(h.extra_info, h.path.keys);
    // Lowering the early-out lets the kit pass over anything farther than this hit.
    early_out_fraction = h.fraction;
  }
};

// Every hit; eight fit inside the collector, more grow on the kit's heap.
class all_ray_collector : public kit_ray_collector {
 public:
  struct entry {
    kit_ray_hit hit;
    uint32_t key;
  };
  static constexpr int INLINE = 8;
  entry inline_hits[INLINE];
  kit_array<entry> more;
  int count = 0;
  void add_hit(const kit_ray_hit& h) override {
    // The key is worked out while the hit is at hand and stored with it.
    entry e{h, physics_hit_shape_key(h.extra_info, h.path.keys)};
    if (count < INLINE)
      inline_hits[count] = e;
    else if (!more.push(e))
      return;
    // Counted only once stored: a hit that finds no memory is dropped, and at() can reach every
    // index below count.
    ++count;
  }
  // Index 9 is the tenth hit and lies at more[1].
  const entry& at(int i) const { return i < INLINE ? inline_hits[i] : more[i - INLINE]; }
};

class all_cast_collector : public kit_cast_collector {
 public:
  static constexpr int INLINE = 8;
  kit_cast_hit inline_hits[INLINE];
  kit_array<kit_cast_hit> more;
  int count = 0;
  void add_hit(const kit_cast_hit& h) override {
    if (count < INLINE)
      inline_hits[count] = h;
    else if (!more.push(h))
      return;
    ++count;
  }
  const kit_cast_hit& at(int i) const { return i < INLINE ? inline_hits[i] : more[i - INLINE]; }
};

// Kit collectors report hits only below the early-out; keep the first of equal fractions.
class closest_cast_collector : public kit_cast_collector {
 public:
  kit_cast_hit hit;
  bool has_hit() const { return hit.root[1] != KIT_NO_OBJECT; }
  void add_hit(const kit_cast_hit& h) override {
    if (has_hit() && !(h.fraction < hit.fraction)) return;
    hit = h;
  }
};

void insert_cast_hit(const kit_cast_hit& h, const vector3& from, const vector3& to, physics_hit_list* hits) {
  // In a cast hit, slot 1 of root and path is the struck side. The -1 says that there is no extra
  // info, so the shape key comes from the key path.
  vector3 contact = gv(h.position);
  physics_hit_insert(gv(h.normal), h.fraction, &contact, h.root[1], physics_hit_shape_key(-1, h.path[1].keys), from, to,
                     hits);
}

bool finite_point(const vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A segment the kit can cast: finite ends (and a finite radius, not below 0, for sweeps).
bool request_usable(const physics_ray_request& request, bool sweep) {
  if (finite_point(request.from) && finite_point(request.to) &&
      (!sweep || (std::isfinite(request.radius) && request.radius >= 0.0f)))
    return true;
  msg_set("cast refused: its segment or radius is not finite");
  return false;
}

// The kit's sweep passes over a shape it starts inside when it moves away from it. A short sweep
// from the start along each of the six axes moves into every shape the start sphere overlaps along
// at least one of them; a hit at the start (fraction 0) of any of them is such a shape.
constexpr float START_PROBE_LENGTH = 0.05f;

// The index of the listed hit on that body's shape, -1 none.
int listed_at(const physics_hit_list& hits, kit_object_id root, uint32_t key) {
  // Body and key must both match, since one body can be listed several times with different
  // shapes.
  for (int i = 0; i < hits.count(); ++i)
    if (hits[i].body == static_cast<body_handle>(root) && hits[i].shape_key == key) return i;
  return -1;
}

// Adds the shapes the sphere overlaps at `from`, at fraction 0 (with `closest`, only the first
// found, in place of any later hit).
void add_start_overlaps(kit_world* world, const kit_linear_cast_input& input, float radius, const vector3& from,
                        const vector3& to, bool closest, physics_hit_list* hits) {
  // The box must cover the sphere at the end of every probe: a radius of 0.2 gives a half size of
  // 0.25.
  const float reach = radius + START_PROBE_LENGTH;
  kit_array<kit_object_id> near;
  if (!kit_world_query_aabb(world, {from.x - reach, from.y - reach, from.z - reach},
                            {from.x + reach, from.y + reach, from.z + reach}, &near) ||
      near.count() == 0)
    return;
  static const vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The six probes walk each near shape once together; each gets the hits it would alone.
  kit_linear_cast_input probes[6];
  all_cast_collector collectors[6];
  kit_cast_collector* into[6];
  for (int a = 0; a < 6; ++a) {
    // Each probe copies the shape, filter and tolerances of the main cast, so it can meet only
    // what that cast could; just the end point differs.
    probes[a] = input;
    const vector3 end = from + axes[a] * START_PROBE_LENGTH;
    probes[a].to = {end.x, end.y, end.z};
    collectors[a].early_out_fraction = 3.40282e38f;
    into[a] = &collectors[a];
  }
  kit_linear_casts_against(world, probes, 6, near.data(), near.count(), into);
  for (const all_cast_collector& collector : collectors) {
    for (int i = 0; i < collector.count; ++i) {
      const kit_cast_hit& h = collector.at(i);
      // A probe that had to travel before touching did not overlap the shape at the start.
      if (h.fraction > 0.0f) continue;
      const uint32_t key = physics_hit_shape_key(-1, h.path[1].keys);
      const int listed = listed_at(*hits, h.root[1], key);
      // Already listed at the start, by the main cast or by an earlier probe; several axes often
      // find the same shape.
      if (listed >= 0 && (*hits)[listed].fraction <= 0.0f) continue;
      if (listed >= 0 && !closest) {
        // Met again further on: it counts from the start, first in the list.
        physics_ray_hit& moved = (*hits)[listed];
        moved.fraction = 0.0f;
        moved.ray_point = from;
        moved.position = gv(h.position);
        // Moves this entry to the front and shifts those before it back by one, keeping their
        // order: with the entry at index 2, A B C becomes C A B.
        std::rotate(hits->data(), hits->data() + listed, hits->data() + listed + 1);
        continue;
      }
      // In closest mode the list holds one hit at most, so the later hit makes way for this one.
      if (closest) hits->clear();
      kit_cast_hit at_start = h;
      at_start.fraction = 0.0f;
      insert_cast_hit(at_start, from, to, hits);
      if (closest) return;
    }
  }
}

// 0xff stands for a property that is not there.
uint8_t property_byte(kit_object_id id, uint32_t key) {
  uint64_t value = 0;
  return kit_object_find_property(id, key, &value) ? static_cast<uint8_t>(value) : 0xff;
}

}  // namespace

critical_section* physics_query_lock() {
  // The static is set on the first call, and the language makes that happen once even when threads
  // race for it.
  static critical_section* lock = make_query_lock();
  return lock;
}

// Extra info other than -1 is the key itself. Otherwise the answer is the last key before the end
// marker, the innermost one: a path of 4, 7, none gives 7. A path that fills every slot has no
// marker and gives its first key.
uint32_t physics_hit_shape_key(int32_t extra_info, const uint32_t* keys) {
  if (extra_info != -1) return static_cast<uint32_t>(extra_info);
  uint32_t first = keys[0];
  for (int i = 0; i < KIT_KEY_PATH_DEPTH - 1; ++i) {
    if (keys[i + 1] == KIT_KEY_NONE) {
      first = keys[i];
      break;
    }
  }
  return first;
}

void physics_hit_insert(const vector3& normal, float fraction, const vector3* contact, kit_object_id root,
                        uint32_t shape_key, const vector3& from, const vector3& to, physics_hit_list* hits) {
  physics_ray_hit hit;
  // from and to must be the segment that was really cast, after clamping, because the fraction is
  // measured along it: from 0 to 10, a fraction of 0.25 is 2.5.
  hit.ray_point = from * (1.0f - fraction) + to * fraction;
  // Rays pass no contact, as their contact lies on the segment itself. For a sphere, ray_point is
  // its center at the hit and position is where it touches.
  hit.position = contact ? *contact : hit.ray_point;
  hit.normal = normal;
  hit.fraction = fraction;
  hit.shape_key = shape_key;
  const int type = kit_object_broad_phase_type(root);
  object* owner =
      type == KIT_BROAD_PHASE_ENTITY || type == KIT_BROAD_PHASE_PHANTOM ? physics_entity_owner(root) : nullptr;
  if (owner) {
    hit.object = owner->handle;
    // A phantom's owner is reported, but the phantom itself is not given as a body.
    hit.body = type == KIT_BROAD_PHASE_ENTITY ? root : BODY_NONE;
    // The hint names the piece struck: a building's pieces are its collection's keys.
    const int piece = shape_key == KIT_KEY_NONE ? -1 : static_cast<int>(shape_key);
    hit.material_id_a = owner->get_hit_material(shape_key, piece, root);
    hit.material_id_b = owner->get_hit_material_2(shape_key, piece, root);
  } else if (type == KIT_BROAD_PHASE_ENTITY || type == KIT_BROAD_PHASE_PHANTOM) {
    hit.material_id_a = property_byte(root, BODY_PROPERTY_HIT_MATERIAL);
    hit.material_id_b = property_byte(root, BODY_PROPERTY_HIT_MATERIAL_2);
  } else {
    // Struck things that are neither entities nor phantoms take the main table's default
    // materials.
    const materials_tables& table = materials_main();
    hit.material_id_a = table.default_material_id;
    hit.material_id_b = table.default_effect_material_index;
  }
  // Walks back past strictly farther hits only, so equal fractions stay in order of arrival: 0.3
  // put into 0.2, 0.5, 0.5 lands at index 1.
  int at = hits->count();
  while (at > 0 && (*hits)[at - 1].fraction > fraction) --at;
  // The push makes room at the end, and when it fails the list is left as it was. The data pointer
  // is taken afterwards, since growing may move the storage.
  if (!hits->push(hit)) return;
  if (at == hits->count() - 1) return;  // the farthest so far: already in place
  physics_ray_hit* data = hits->data();
  // The count includes the pushed copy, which the shift overwrites; hence the 1 taken off.
  std::memmove(static_cast<void*>(data + at + 1), data + at, sizeof(physics_ray_hit) * size_t(hits->count() - 1 - at));
  data[at] = hit;
}

bool physics_ray_cast(const physics_ray_request* request, physics_hit_list* hits) {
  cast_scope scope(*request);
  const bbox& box = game_world_box();
  // Fractions and ray points then refer to the clamped segment, which can be shorter than the one
  // asked for.
  vector3 from = clamp_into(request->from, box.min, box.max);
  vector3 to = clamp_into(request->to, box.min, box.max);
  kit_ray_input input;
  input.from = {from.x, from.y, from.z};
  input.to = {to.x, to.y, to.z};
  input.filter_info = request->filter_info;
  input.filter_children = true;
  // Cleared before the checks, so a refused cast leaves an empty list and no hits from an earlier
  // one.
  hits->clear();
  kit_world* world = physics_world_get();
  if (!world || !request_usable(*request, false)) return false;
  if (request->hit_mode == PHYSICS_HIT_CLOSEST) {
    closest_ray_collector collector;
    kit_world_ray_cast(world, input, &collector);
    if (collector.has_hit())
      physics_hit_insert(gv(collector.hit.normal), collector.hit.fraction, nullptr, collector.hit.root, collector.key,
                         from, to, hits);
  } else if (request->hit_mode == PHYSICS_HIT_ALL) {
    all_ray_collector collector;
    kit_world_ray_cast(world, input, &collector);
    for (int i = 0; i < collector.count; ++i) {
      const all_ray_collector::entry& e = collector.at(i);
      physics_hit_insert(gv(e.hit.normal), e.hit.fraction, nullptr, e.hit.root, e.key, from, to, hits);
    }
  }
  return hits->count() > 0;
}

bool physics_linear_cast(const physics_ray_request* request, physics_hit_list* hits) {
  cast_scope scope(*request);
  const bbox& box = game_world_box();
  const float r = request->radius;
  // The box shrinks by the radius because the points are the sphere's center: a wall at 100 and a
  // radius of 2 stop the center at 98.
  vector3 min = box.min + vector3{r, r, r};
  vector3 max = box.max - vector3{r, r, r};
  vector3 from = clamp_into(request->from, min, max);
  vector3 to = clamp_into(request->to, min, max);
  hits->clear();
  kit_world* world = physics_world_get();
  // Unknown hit modes are turned away here, so everything below has just two cases to handle.
  if (!world || !request_usable(*request, true) ||
      (request->hit_mode != PHYSICS_HIT_CLOSEST && request->hit_mode != PHYSICS_HIT_ALL))
    return false;
  kit_shape* sphere = kit_shape_create_sphere(r);
  if (!sphere) return false;
  kit_linear_cast_input input;
  input.shape = sphere;
  input.from.translation = {from.x, from.y, from.z};
  input.to = {to.x, to.y, to.z};
  input.filter_info = request->filter_info;
  input.max_extra_penetration = KIT_CAST_TOLERANCE;
  input.start_point_tolerance = KIT_CAST_TOLERANCE;
  const bool closest = request->hit_mode == PHYSICS_HIT_CLOSEST;
  if (closest) {
    closest_cast_collector collector;
    collector.early_out_fraction = 3.40282e38f;
    kit_world_linear_cast(world, input, &collector);
    if (collector.has_hit()) insert_cast_hit(collector.hit, from, to, hits);
  } else {
    all_cast_collector collector;
    collector.early_out_fraction = 3.40282e38f;
    kit_world_linear_cast(world, input, &collector);
    for (int i = 0; i < collector.count; ++i) insert_cast_hit(collector.at(i), from, to, hits);
  }
  // A closest hit already at fraction 0 cannot be bettered, so the probes are skipped. With all
  // hits wanted they always run, as the list may still lack a shape that the sphere starts in.
  if (!closest || hits->count() == 0 || (*hits)[0].fraction > 0.0f)
    add_start_overlaps(world, input, r, from, to, closest, hits);
  // The probes use the same sphere through the copied input, so it is released only after them.
  kit_shape_remove_reference(sphere);
  return hits->count() > 0;
}

namespace {

// Keeps the highest contact with a fixed body; every hit counts, so the cast never ends early.
class highest_fixed_collector : public kit_cast_collector {
 public:
  float highest = PHYSICS_NO_SURFACE;
  void add_hit(const kit_cast_hit& h) override {
    // Moving and keyframed bodies are passed over: only fixed ones count as a surface.
    if (h.root[1] == KIT_NO_OBJECT || kit_body_motion_type(h.root[1]) != KIT_MOTION_FIXED) return;
    if (!std::isfinite(h.position.y)) return;
    // PHYSICS_NO_SURFACE means that nothing has been found yet, so the first height is taken
    // whatever its value.
    if (highest == PHYSICS_NO_SURFACE || h.position.y > highest) highest = h.position.y;
  }
};

}  // namespace

// Answers the greatest contact height found along the sweep, not the nearest contact. It takes the
// lock without cast_scope, so it publishes no filter callback or excluded flags of its own.
float physics_box_cast_highest(const vector3& half_extents, const matrix33& orientation, const vector3& from,
                               const vector3& to, collision_filter_info filter_info) {
  critical_section_guard guard(physics_query_lock());
  kit_world* world = physics_world_get();
  if (!world || !finite_point(from) || !finite_point(to) || !finite_point(half_extents) ||
      !(half_extents.x > 0.0f && half_extents.y > 0.0f && half_extents.z > 0.0f))
    return PHYSICS_NO_SURFACE;
  const bbox& box = game_world_box();
  const vector3 start = clamp_into(from, box.min, box.max), end = clamp_into(to, box.min, box.max);
  kit_shape* shape = kit_shape_create_box({half_extents.x, half_extents.y, half_extents.z}, 0.0f);
  if (!shape) return PHYSICS_NO_SURFACE;
  kit_linear_cast_input input;
  input.shape = shape;
  input.from.rotation = kit_rotation_from_matrix33(orientation);
  input.from.translation = {start.x, start.y, start.z};
  input.to = {end.x, end.y, end.z};
  input.filter_info = filter_info;
  highest_fixed_collector collector;
  collector.early_out_fraction = 3.40282e38f;
  kit_world_linear_cast(world, input, &collector);
  // The result is a plain number in the collector, so the shape can go before it is read.
  kit_shape_remove_reference(shape);
  return collector.highest;
}

// True means that something was struck between the points, so a clear line of sight answers false.
// The end comes first in the arguments.
bool physics_ray_test(const vector3& end, const vector3& start) {
  // physics_ray_cast takes this same lock again on the same thread, so the lock has to allow
  // re-entry.
  critical_section_guard guard(physics_query_lock());
  physics_ray_request request;
  request.from = start;
  request.to = end;
  request.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  request.hit_mode = PHYSICS_HIT_CLOSEST;
  physics_hit_list hits;
  return physics_ray_cast(&request, &hits);
}
