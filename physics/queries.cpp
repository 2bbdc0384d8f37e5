/*
 * Answers spatial questions: which objects lie in a volume, which navigation cells it meets, and
 * how high the ground is. Object queries end in an object_collector, fed by the kit's broad phase,
 * by the object spatial index, or by three phantoms whose penetrations give exact overlaps. The
 * phantoms are shared and must be created after the world; until then the exact queries add
 * nothing. Broad-phase and phantom work holds physics_query_lock and fills scratch lists kept per
 * thread. Ground height takes the highest of the zones' terrain and the bodies marked as ground.
 */
#include "physics/queries.h"

#include <algorithm>
#include <cmath>

#include "base/geometry.h"
#include "base/message.h"
#include "physics/casts.h"
#include "physics/physics_world_state.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "physics/world_border.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/nav_zones.h"
#include "world/object.h"
#include "world/spatial_index.h"
#include "world/zone_physics.h"

namespace {

constexpr int BROAD_PHASE_SCRATCH = 4096;
constexpr float AXIS_ALIGNED_DOT = 0.999f;
constexpr float NAV_OBB_TOLERANCE = 0.5f;
constexpr int NAV_QUERY_ZONES_MAX = 4;
constexpr float TERRAIN_RAY_TOP = 1000.0f;
constexpr float TERRAIN_CLAMP_LOW = 0.01f;
constexpr float TERRAIN_CLAMP_HIGH = 510.99f;

constexpr int PHANTOM_SPHERE = 0;
constexpr int PHANTOM_BOX = 1;
constexpr int PHANTOM_CAPSULE = 2;
// Indexed by the three constants above. Each exact query reshapes and moves one of these, so
// phantom_query holds the lock for as long as it uses it.
kit_object_id g_phantoms[3] = {KIT_NO_OBJECT, KIT_NO_OBJECT, KIT_NO_OBJECT};
// Counts box tests made by physics_query_aabb, under its lock; the spatial index queries don't add
// to it.
int64_t g_obb_box_tests = 0;

// Keeps NaN and infinite corners away from the kit's broad phase: callers return before they query
// with such a box.
bool finite_box(const vector3& min, const vector3& max) {
  return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(min.z) && std::isfinite(max.x) &&
         std::isfinite(max.y) && std::isfinite(max.z);
}

kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }
vector3 gv(const kit_vec3& v) { return {v.x, v.y, v.z}; }

// The thread's broad-phase scratch, reserved once.
kit_array<kit_object_id>& broad_phase_scratch() {
  // One list per thread, cleared on each call, so a result lasts only until the next call on the
  // same thread. An accept function must not start another broad-phase query while its caller
  // still walks the list.
  thread_local kit_array<kit_object_id> scratch;
  scratch.reserve(BROAD_PHASE_SCRATCH);
  scratch.clear();
  return scratch;
}

kit_array<kit_body_pair>& penetration_scratch() {
  thread_local kit_array<kit_body_pair> scratch;
  scratch.reserve(256);
  scratch.clear();
  return scratch;
}

// Shared by the navigation cell search and shape_top_under_box under the same rule: finish with
// the keys before anything else on this thread asks for the list.
kit_array<uint32_t>& key_scratch() {
  thread_local kit_array<uint32_t> scratch;
  scratch.reserve(1024);
  scratch.clear();
  return scratch;
}

kit_transform kit_placement(const matrix33& orientation, const vector3& position) {
  return {kit_rotation_from_matrix33(orientation), kv(position)};
}

// Each axis must point along its own positive world axis, within about 2.6 degrees. A box turned a
// quarter about y has right.x near 0 and counts as oriented, though its sides still line up with
// the world's.
bool axis_aligned(const matrix33& m) {
  return m.right.x >= AXIS_ALIGNED_DOT && m.up.y >= AXIS_ALIGNED_DOT && m.forward.z >= AXIS_ALIGNED_DOT;
}

// The box test record of an oriented query box.
query_shape_test box_test(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                          const vector3& position) {
  query_shape_test test;
  test.kind = QUERY_SHAPE_BOX;
  test.orientation = orientation;
  // The box need not be centred on its origin. Local x from 0 to 4 gives a half extent of 2 and a
  // centre offset of 2, and that offset has to be rotated before the position is added.
  test.half_extents = (local_max - local_min) * 0.5f;
  test.box_centre = position + vector3_rotated((local_min + local_max) * 0.5f, orientation);
  return test;
}

query_shape_test sphere_test(const vector3& centre, float radius) {
  query_shape_test test;
  test.kind = QUERY_SHAPE_SPHERE;
  test.radius = radius;
  test.sphere_centre = centre;
  return test;
}

// Carries a query's settings through the index's untyped user pointer. It lives on the stack of
// object_query_aabb, so index_visit must not keep it.
struct index_query {
  int type;
  int subtype;
  const query_shape_test* test;
  object_collector* collector;
};

bool index_visit(spatial_entry* entry, void* user) {
  index_query& q = *static_cast<index_query*>(user);
  object* obj = spatial_entry_object(entry);
  // A rejected object still returns true, because the walk has to go on; false is kept for a full
  // collector. Subtype -1 matches any subtype, while the type must match exactly.
  if (!obj || obj->type != q.type || (q.subtype != -1 && obj->subtype != q.subtype)) return true;
  if (q.test && !query_shape_test_passes(*q.test, obj)) return true;
  q.collector->add_object(obj, KIT_KEY_NONE, true);
  return !q.collector->full();
}

// The parameters of each phantom's current shape: a query with the same ones reuses it, so
// repeated queries of one size make no shapes.
struct phantom_shape_key {
  float value[4];
  // Compares the floats exactly, so the slightest change of size makes a new shape. NaN is unequal
  // even to itself, so a key holding NaN matches no query and forces a new shape.
  bool operator==(const phantom_shape_key& o) const {
    return value[0] == o.value[0] && value[1] == o.value[1] && value[2] == o.value[2] && value[3] == o.value[3];
  }
};
phantom_shape_key g_phantom_shapes[3];

// The returned shape carries a reference that the caller must drop. The capsule runs from the
// origin to the axis vector, so the phantom has to be placed at the end point the axis starts
// from.
kit_shape* make_phantom_shape(int which, const phantom_shape_key& key) {
  const float* v = key.value;
  if (which == PHANTOM_SPHERE) return kit_shape_create_sphere(v[0]);
  if (which == PHANTOM_BOX) return kit_shape_create_box({v[0], v[1], v[2]}, kit_default_convex_radius());
  return kit_shape_create_capsule({0.0f, 0.0f, 0.0f}, {v[0], v[1], v[2]}, v[3]);
}

// Gives the phantom the shape and placement, runs its penetrations into the collector with the
// query's filter info, and restores the default info.
int phantom_query(int which, const phantom_shape_key& shape_key, const kit_transform& placement,
                  collision_filter_info filter_info, object_collector& collector) {
  kit_object_id phantom = g_phantoms[which];
  kit_world* world = physics_world_get();
  if (phantom == KIT_NO_OBJECT || !world) return collector.result();
  // Held to the end of the method: shape, placement and filter info together describe one query,
  // and a second thread changing any of them midway would make the penetrations belong to neither.
  critical_section_guard guard(physics_query_lock());
  if (!(g_phantom_shapes[which] == shape_key)) {
    kit_shape* shape = make_phantom_shape(which, shape_key);
    // Leaves before the key is stored, so after a failed creation the old key still describes the
    // shape the phantom really has.
    if (!shape) return collector.result();
    kit_phantom_set_shape(phantom, shape);
    kit_shape_remove_reference(shape);
    g_phantom_shapes[which] = shape_key;
  }
  // Placement and filter info are both set, and the world told of the new filter, before the
  // penetrations are read; otherwise they would reflect the previous query's volume or the default
  // filter.
  kit_phantom_set_transform(phantom, placement);
  kit_object_set_filter_info(phantom, filter_info);
  kit_world_update_filter(world, phantom, KIT_FILTER_UPDATE_DISABLE_ONLY, KIT_FILTER_COLLECTIONS_IGNORE);
  kit_array<kit_body_pair>& pairs = penetration_scratch();
  kit_phantom_get_penetrations(phantom, &pairs);
  for (int i = 0; i < pairs.count() && !collector.full(); ++i)
    collector.add_pair(pairs[i].a, pairs[i].key_a, pairs[i].b, pairs[i].key_b);
  kit_object_set_filter_info(phantom, COLLISION_INFO_DEFAULT_BODY);
  // A full check rather than a disable-only one, because pairs that this query's filter switched
  // off must be able to come back for the next query.
  kit_world_update_filter(world, phantom, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_IGNORE);
  return collector.result();
}

// The distinct loaded zones under the box's corners in x and z (at most 4).
int zones_under(const vector3& min, const vector3& max, int columns[4], int rows[4]) {
  // Four corners give at most four entries, which is what the callers' arrays hold. A box across
  // two columns but within one row has four corners and yields two zones after the duplicate
  // check.
  int count = 0;
  const float xs[2] = {min.x, max.x}, zs[2] = {min.z, max.z};
  for (float x : xs) {
    for (float z : zs) {
      int c, r;
      if (!zone_cell_at(x, z, &c, &r)) continue;
      bool seen = false;
      for (int i = 0; i < count; ++i) seen = seen || (columns[i] == c && rows[i] == r);
      if (seen) continue;
      columns[count] = c;
      rows[count++] = r;
    }
  }
  return count;
}

// The height field inside a terrain shape: the shape itself, or a tree over a collection of one.
const kit_shape* terrain_height_field(const kit_shape* shape, bool* wrapper_without_field) {
  *wrapper_without_field = false;
  // There are three outcomes. A field is returned as found; null with the flag false means some
  // other kind of shape, which terrain_height_at measures by ray; null with the flag true means a
  // tree without a field, for which it gives up.
  int type = kit_shape_type(shape);
  if (type == KIT_SHAPE_HEIGHT_FIELD) return shape;
  if (type != KIT_SHAPE_BV_TREE) return nullptr;
  const kit_shape* child = kit_shape_wrapped(shape);
  if (child && kit_shape_type(child) == KIT_SHAPE_HEIGHT_FIELD) return child;
  if (child && kit_shape_type(child) == KIT_SHAPE_COLLECTION) {
    if (kit_collection_source* source = kit_shape_collection_source(child)) {
      // Looks at the first child alone, in line with a collection of one.
      uint32_t key = source->first_key();
      kit_shape* inner = key != KIT_KEY_NONE ? source->child_shape(key) : nullptr;
      if (inner && kit_shape_type(inner) == KIT_SHAPE_HEIGHT_FIELD) return inner;
    }
  }
  *wrapper_without_field = true;
  return nullptr;
}

}  // namespace

// ---- the collector ----

object_collector::object_collector(object_handle* out, int capacity, object_accept_fn accept, void* user)
    : out_(out), capacity_(capacity), count_only_(capacity < 1 || !out), accept_(accept), user_(user) {}

// Returns false only when the accept function refuses the owner. A body without an owner is passed
// over and still returns true, since nothing was refused.
bool object_collector::add_body(kit_object_id body, uint32_t key) {
  object* owner = physics_entity_owner(body);
  if (!owner) return true;
  if (accept_ && !accept_(owner, key, user_)) return false;
  add_handle(owner->handle);
  return true;
}

void object_collector::add_pair(kit_object_id a, uint32_t key_a, kit_object_id b, uint32_t key_b) {
  if (early_out_) return;
  add_body(a, key_a);
  // The first side may have filled the last slot, hence the second look at early_out_. When both
  // ids are the same body, the accept function is asked once.
  if (b != a && !early_out_) add_body(b, key_b);
}

void object_collector::add_object(object* obj, uint32_t key, bool ask) {
  if (early_out_ || !obj) return;
  // With `ask` false the accept function is skipped and the object goes straight to add_handle.
  if (ask && accept_ && !accept_(obj, key, user_)) return;
  add_handle(obj->handle);
}

void object_collector::add_handle(object_handle handle) {
  // With no output array or a capacity below 1 the query only answers whether anything is there:
  // the first accepted object sets the count to 1 and ends the search.
  if (count_only_) {
    count_ = 1;
    early_out_ = true;
    return;
  }
  // An owner with several bodies is stored once. With capacity 2, the handles 7, 7, 9 store 7 and
  // 9, and storing 9 raises early_out_, so the callers' loops end without fetching another
  // candidate.
  for (int i = 0; i < count_; ++i)
    if (out_[i] == handle) return;
  if (count_ >= capacity_) {
    early_out_ = true;
    return;
  }
  out_[count_++] = handle;
  if (count_ >= capacity_) early_out_ = true;
}

bool query_shape_test_passes(const query_shape_test& test, object* obj) {
  // A null object fails, so bodies without an owner drop out as soon as a query carries a shape
  // test.
  if (!obj) return false;
  if (test.kind == QUERY_SHAPE_SPHERE) {
    vector3 min, max;
    // The sphere is tested against the object's world-aligned box, which is roomier than a turned
    // object, so a near miss can pass. The box test below uses the object's own oriented box and
    // is tighter.
    obj->get_world_bbox(&min, &max);
    return bbox_intersects_sphere(min, max, test.sphere_centre, test.radius);
  }
  vector3 local_min, local_max;
  obj->get_local_bbox(&local_min, &local_max);
  obb own{obj->position + vector3_rotated((local_min + local_max) * 0.5f, obj->orientation), obj->orientation,
          (local_max - local_min) * 0.5f};
  obb query{test.box_centre, test.orientation, test.half_extents};
  return obb_overlap(query, own);
}

// ---- the broad phase ----

int physics_query_aabb(const vector3& min, const vector3& max, object_handle* out, int capacity,
                       collision_filter_info filter_info, object_accept_fn accept, void* user,
                       const query_shape_test* test) {
  object_collector collector(out, capacity, accept, user);
  kit_world* world = physics_world_get();
  if (!world || !finite_box(min, max)) return 0;
  critical_section_guard guard(physics_query_lock());
  kit_array<kit_object_id>& found = broad_phase_scratch();
  kit_world_query_aabb(world, kv(min), kv(max), &found);
  for (int i = 0; i < found.count() && !collector.full(); ++i) {
    kit_object_id id = found[i];
    // The broad-phase call takes no filter, so each candidate is filtered here, ahead of the
    // costlier shape test.
    if (!collision_pair_enabled(filter_info, kit_object_filter_info(id))) continue;
    if (test) {
      if (test->kind == QUERY_SHAPE_BOX) ++g_obb_box_tests;
      if (!query_shape_test_passes(*test, physics_entity_owner(id))) continue;
    }
    // Passing the id as both sides makes add_pair offer it once. The broad phase knows no child
    // shapes, so the accept function receives KIT_KEY_NONE.
    collector.add_pair(id, KIT_KEY_NONE, id, KIT_KEY_NONE);
  }
  return collector.result();
}

int physics_query_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                         collision_filter_info filter_info, object_accept_fn accept, void* user) {
  vector3 r{radius, radius, radius};
  query_shape_test test = sphere_test(centre, radius);
  return physics_query_aabb(centre - r, centre + r, out, capacity, filter_info, accept, user, &test);
}

int physics_query_obb(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                      const vector3& position, object_handle* out, int capacity, collision_filter_info filter_info,
                      object_accept_fn accept, void* user) {
  vector3 min, max;
  // The broad phase sees only the world-aligned bounds of the turned box, so the oriented test has
  // to remove what lies in the extra corners. For a nearly aligned box the two volumes almost
  // coincide and the test is left out.
  bbox_transform_min_max(min, max, local_min, local_max, orientation, position);
  query_shape_test test = box_test(local_min, local_max, orientation, position);
  return physics_query_aabb(min, max, out, capacity, filter_info, accept, user,
                            axis_aligned(orientation) ? nullptr : &test);
}

int64_t physics_query_obb_box_tests() { return g_obb_box_tests; }

// ---- the object spatial index ----

int object_query_aabb(const vector3& min, const vector3& max, int partition, int type, int subtype, object_handle* out,
                      int capacity, object_accept_fn accept, void* user, const query_shape_test* test) {
  // Works from the object index instead of the kit: it needs no physics world and takes no query
  // lock here, and it can find objects that have no body.
  object_collector collector(out, capacity, accept, user);
  index_query q{type, subtype, test, &collector};
  spatial_index_query_box(partition, min, max, index_visit, &q);
  return collector.result();
}

int object_query_sphere(const vector3& centre, float radius, int partition, int type, int subtype, object_handle* out,
                        int capacity, object_accept_fn accept, void* user) {
  vector3 r{radius, radius, radius};
  query_shape_test test = sphere_test(centre, radius);
  return object_query_aabb(centre - r, centre + r, partition, type, subtype, out, capacity, accept, user, &test);
}

int object_query_obb(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                     const vector3& position, int partition, int type, int subtype, object_handle* out, int capacity,
                     object_accept_fn accept, void* user) {
  vector3 min, max;
  bbox_transform_min_max(min, max, local_min, local_max, orientation, position);
  query_shape_test test = box_test(local_min, local_max, orientation, position);
  return object_query_aabb(min, max, partition, type, subtype, out, capacity, accept, user,
                           axis_aligned(orientation) ? nullptr : &test);
}

// ---- exact overlaps ----

int object_query_sphere_shape(const vector3& centre, float radius, object_handle* out) {
  // The caller's array must hold OBJECT_QUERY_SPHERE_SHAPE_CAPACITY handles, since no capacity is
  // passed in.
  object_collector collector(out, OBJECT_QUERY_SPHERE_SHAPE_CAPACITY, nullptr, nullptr);
  kit_transform at;
  at.translation = kv(centre);
  return phantom_query(PHANTOM_SPHERE, {{radius, 0.0f, 0.0f, 0.0f}}, at, COLLISION_INFO_OVERLAP_QUERY, collector);
}

int object_query_obb_exact(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                           const vector3& position, collision_filter_info filter_info, object_handle* out, int capacity,
                           object_accept_fn accept, void* user) {
  object_collector collector(out, capacity, accept, user);
  // The size goes into the shape key, the centre and rotation into the placement, so the same box
  // moved or turned reuses the phantom's shape.
  vector3 half = (local_max - local_min) * 0.5f;
  vector3 centre = position + vector3_rotated((local_min + local_max) * 0.5f, orientation);
  return phantom_query(PHANTOM_BOX, {{half.x, half.y, half.z, 0.0f}}, kit_placement(orientation, centre), filter_info,
                       collector);
}

int object_query_capsule_exact(const vector3& a, const vector3& b, float radius, collision_filter_info filter_info,
                               object_handle* out, int capacity, object_accept_fn accept, void* user) {
  object_collector collector(out, capacity, accept, user);
  kit_transform at;
  // Placed at b with the axis a - b, the capsule keeps its shape when both ends move alike.
  // Turning it changes the axis and so makes a new shape, unlike the box.
  at.translation = kv(b);
  const vector3 axis = a - b;
  return phantom_query(PHANTOM_CAPSULE, {{axis.x, axis.y, axis.z, radius}}, at, filter_info, collector);
}

// `height` is the distance between the two end spheres' centres, not the whole height. A foot at y
// 0 with radius 0.4 and height 1.0 puts the centres at 0.4 and 1.4 and the top at 1.8.
int object_query_standing_capsule(const vector3& foot, float radius, float height, collision_filter_info filter_info,
                                  object_handle* out) {
  return object_query_capsule_exact(foot + vector3{0, radius + height, 0}, foot + vector3{0, radius, 0}, radius,
                                    filter_info, out, OBJECT_QUERY_STANDING_CAPSULE_CAPACITY, nullptr, nullptr);
}

namespace {

bool precise_terrain_height(float x, float z, float* height) { return terrain_height_at(x, z, true, height, nullptr); }

}  // namespace

bool physics_query_phantoms_create() {
  // Installed before anything can fail; the failure path below goes through the release, which
  // takes it out again.
  physics_fall_through_set_terrain_height(precise_terrain_height);
  kit_world* world = physics_world_get();
  const float nan = std::nanf("");
  // These keys must describe the shapes created just below: a first query with a matching key
  // keeps the shape that is already there.
  g_phantom_shapes[PHANTOM_SPHERE] = {{1.0f, 0.0f, 0.0f, 0.0f}};
  g_phantom_shapes[PHANTOM_BOX] = {{1.0f, 1.0f, 1.0f, 0.0f}};
  // The starting capsule does not begin at the origin, so no key could describe it; NaN makes the
  // first capsule query replace it.
  g_phantom_shapes[PHANTOM_CAPSULE] = {{nan, nan, nan, nan}};  // not of the queries' form
  kit_shape* shapes[3] = {kit_shape_create_sphere(1.0f),
                          kit_shape_create_box({1.0f, 1.0f, 1.0f}, kit_default_convex_radius()),
                          kit_shape_create_capsule({0.0f, 1.0f, 0.0f}, {0.0f, 0.9f, 0.0f}, 0.5f)};
  bool ok = world != nullptr;
  // The loop goes through all three even after a failure, because each shape already made still
  // has a reference to drop.
  for (int i = 0; i < 3; ++i) {
    if (ok && shapes[i]) {
      g_phantoms[i] =
          kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, shapes[i], kit_transform{}, COLLISION_INFO_DEFAULT_BODY);
      ok = g_phantoms[i] != KIT_NO_OBJECT && kit_world_add_phantom(world, g_phantoms[i]);
    } else {
      ok = false;
    }
    if (shapes[i]) kit_shape_remove_reference(shapes[i]);
  }
  if (!ok) {
    // The kit's error text is read first, before the release makes further kit calls.
    msg_set("query phantoms: %s", kit_last_error());
    physics_query_phantoms_release();
  }
  return ok;
}

// Works after a partly failed creation and when called twice, since empty slots are skipped. A
// phantom that never entered a world is not removed from one, only unreferenced.
void physics_query_phantoms_release() {
  physics_fall_through_set_terrain_height(nullptr);
  for (kit_object_id& phantom : g_phantoms) {
    if (phantom == KIT_NO_OBJECT) continue;
    if (kit_world* world = kit_object_world(phantom)) kit_world_remove_phantom(world, phantom);
    kit_object_remove_reference(phantom);
    phantom = KIT_NO_OBJECT;
  }
}

kit_object_id physics_query_phantom(int which) { return which >= 0 && which < 3 ? g_phantoms[which] : KIT_NO_OBJECT; }

// ---- navigation cells ----

namespace {

// The loaded zones in list order (at most four whose mesh meets the box), each one's cells in
// ascending index order: callers keep the first of equal answers.
int nav_cells_in(nav_mesh_kind kind, const vector3& min, const vector3& max, const kit_transform* box,
                 const vector3& half, nav_cell** out, int capacity, nav_cell_callback callback) {
  // The box grows by 0.5 on each side, both for choosing meshes and for finding cells, so cells
  // just outside it are returned too.
  const vector3 grow{NAV_OBB_TOLERANCE, NAV_OBB_TOLERANCE, NAV_OBB_TOLERANCE};
  int count = 0;
  int zones = 0;
  for (int z = 0; z < nav_zones_count() && zones < NAV_QUERY_ZONES_MAX; ++z) {
    nav_zone* zone = nav_zones_at(z);
    nav_mesh* mesh = zone->meshes[kind];
    if (!mesh || !bbox_overlap(bbox{min - grow, max + grow}, bbox{mesh->bounds_min, mesh->bounds_max})) continue;
    // Counted once the mesh bounds meet the box, before the shape is looked up, so a zone without
    // a usable tree still takes one of the four places.
    ++zones;
    const kit_shape* shape = zone->shapes[kind] >= 0 ? shape_registry_get(zone->shapes[kind]) : nullptr;
    if (!shape || kit_shape_type(shape) != KIT_SHAPE_BV_TREE) continue;
    kit_array<uint32_t>& keys = key_scratch();
    if (box)
      kit_shape_keys_in_obb(shape, *box, kv(half + grow), &keys);
    else
      kit_shape_keys_in_aabb(shape, kv(min - grow), kv(max + grow), &keys);
    // Puts the cells in ascending order and equal keys side by side, which the duplicate check
    // below depends on: keys 5, 2, 5 give cells 2 and 5.
    std::sort(keys.data(), keys.data() + keys.count());
    for (int i = 0; i < keys.count(); ++i) {
      // A key is used as an index into the mesh's cells, so one beyond their number is skipped.
      if (keys[i] >= mesh->cells.size() || (i > 0 && keys[i] == keys[i - 1])) continue;
      nav_cell* cell = &mesh->cells[keys[i]];
      if (callback) callback(cell);
      // A callback hears of each cell even after `out` is full, so the search goes on; without
      // one, a full array ends it. The return value counts stored cells, not callbacks.
      if (count < capacity) {
        out[count++] = cell;
      } else if (!callback) {
        return count;
      }
    }
  }
  return count;
}

}  // namespace

// Searches the sphere's bounding cube and makes no distance test, so cells near the cube's corners
// are returned as well.
int nav_cells_query_sphere(const vector3& centre, float radius, nav_cell** out, int capacity, nav_mesh_kind kind) {
  vector3 r{radius, radius, radius};
  return nav_cells_in(kind, centre - r, centre + r, nullptr, {}, out, capacity, nullptr);
}

int nav_cells_query_box(const vector3& position, const matrix33& orientation, const vector3& local_min,
                        const vector3& local_max, nav_cell** out, int capacity, nav_mesh_kind kind,
                        nav_cell_callback callback) {
  vector3 min, max;
  bbox_transform_min_max(min, max, local_min, local_max, orientation, position);
  // The kit box is centred on its own origin, so the local centre is rotated and moved into the
  // placement. The world-aligned bounds from above serve only to choose the meshes.
  kit_transform box =
      kit_placement(orientation, position + vector3_rotated((local_min + local_max) * 0.5f, orientation));
  return nav_cells_in(kind, min, max, &box, (local_max - local_min) * 0.5f, out, capacity, callback);
}

// ---- activation ----

void physics_activate_box(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                          const vector3& position) {
  kit_world* world = physics_world_get();
  if (!world) return;
  vector3 min, max;
  bbox_transform_min_max(min, max, local_min, local_max, orientation, position);
  if (!finite_box(min, max)) return;
  // The small margin also wakes bodies that touch the box without reaching into it.
  const vector3 grow{PHYSICS_DEFAULT_CONVEX_RADIUS, PHYSICS_DEFAULT_CONVEX_RADIUS, PHYSICS_DEFAULT_CONVEX_RADIUS};
  critical_section_guard guard(physics_query_lock());
  kit_array<kit_object_id>& found = broad_phase_scratch();
  kit_world_query_aabb(world, kv(min - grow), kv(max + grow), &found);
  // The broad phase lists phantoms too, the query phantoms among them; only entities can be
  // activated.
  for (int i = 0; i < found.count(); ++i)
    if (kit_object_broad_phase_type(found[i]) == KIT_BROAD_PHASE_ENTITY) kit_body_activate(found[i]);
}

// ---- terrain and ground ----

bool terrain_height_at(float x, float z, bool precise, float* height, vector3* normal) {
  *height = 0.0f;
  // The defaults come first, so a failed call leaves height 0 and a normal pointing up. Only the
  // return value tells this from ground that really lies at 0.
  if (normal) *normal = {0.0f, 1.0f, 0.0f};
  int column, row;
  if (!zone_cell_at(x, z, &column, &row)) return false;
  body_handle terrain = zone_terrain_body(column, row);
  const kit_shape* shape = terrain != BODY_NONE ? kit_body_shape(terrain) : nullptr;
  if (!shape) return false;
  // The precise way casts a ray through the world, from y 1000 down to -1000, and takes the
  // closest hit its filter allows. The zone must still have a terrain body with a shape, or the
  // method has already returned.
  if (precise) {
    physics_ray_request request;
    request.from = {x, TERRAIN_RAY_TOP, z};
    request.to = {x, -TERRAIN_RAY_TOP, z};
    request.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
    request.hit_mode = PHYSICS_HIT_CLOSEST;
    physics_hit_list hits;
    if (!physics_ray_cast(&request, &hits)) return false;
    *height = hits[0].ray_point.y;
    if (normal) *normal = hits[0].normal;
    return true;
  }
  bool wrapper_without_field = false;
  const kit_shape* field = terrain_height_field(shape, &wrapper_without_field);
  if (wrapper_without_field) return false;
  if (!field) return terrain_ray_height(terrain, normal, height, x, z);
  // Only the body's position is taken into account from here on, so the field is read as if the
  // terrain body had no rotation.
  kit_vec3 origin = kit_body_position(terrain);
  float spacing_x = 1.0f, spacing_z = 1.0f;
  if (!kit_height_field_spacing(field, &spacing_x, &spacing_z)) return false;
  // Clamped in metres inside the zone, then into the field's cells (any sample spacing).
  float lx = std::clamp(x - origin.x, TERRAIN_CLAMP_LOW, TERRAIN_CLAMP_HIGH) / spacing_x;
  float lz = std::clamp(z - origin.z, TERRAIN_CLAMP_LOW, TERRAIN_CLAMP_HIGH) / spacing_z;
  // The whole part picks the cell and the rest is the place inside it: 5 m from the origin at a
  // spacing of 2 gives 2.5, so cell 2 and fraction 0.5.
  float i = std::floor(lx), j = std::floor(lz);
  kit_vec3 n;
  float h = 0.0f;
  if (!kit_height_field_height(field, int(i), int(j), lx - i, lz - j, &h, &n)) return false;
  *height = h + origin.y;
  if (normal) *normal = gv(n);
  return true;
}

// Casts against this one body rather than the world, so nothing standing on the terrain can get in
// the way and no filter info is needed. The outputs are written only on a hit.
bool terrain_ray_height(body_handle terrain, vector3* normal, float* height, float x, float z) {
  kit_transform placement;
  if (!kit_body_get_transform(terrain, &placement)) return false;
  // Into the body's frame: the transpose of its rotation.
  auto to_local = [&](const vector3& p) {
    kit_vec3 d = kv(p - gv(placement.translation));
    const kit_rotation& r = placement.rotation;
    return kit_vec3{r.column[0].x * d.x + r.column[0].y * d.y + r.column[0].z * d.z,
                    r.column[1].x * d.x + r.column[1].y * d.y + r.column[1].z * d.z,
                    r.column[2].x * d.x + r.column[2].y * d.y + r.column[2].z * d.z};
  };
  const vector3 top{x, TERRAIN_RAY_TOP, z}, bottom{x, -TERRAIN_RAY_TOP, z};
  kit_ray_input ray;
  ray.from = to_local(top);
  ray.to = to_local(bottom);
  ray.filter_children = false;
  kit_closest_ray_collector collector;
  kit_body_ray_cast(terrain, ray, &collector);
  // The hit fraction is the same in both frames, so the height follows from the world ray without
  // transforming the hit point: 0.45 gives 1000 - 0.45 * 2000 = 100. The normal does need turning
  // back.
  if (!collector.has_hit()) return false;
  *height = top.y + collector.hit.fraction * (bottom.y - top.y);
  if (normal) *normal = gv(kit_rotate(placement.rotation, collector.hit.normal));
  return true;
}

bool shape_top_under_box(const kit_shape* shape, const vector3& box_min, const vector3& box_max, float* height,
                         const matrix43& shape_transform) {
  // `*height` is only ever raised, so the caller must give it a starting value and can carry it
  // through several shapes. Shapes other than trees return false and leave it as it was.
  if (!shape || kit_shape_type(shape) != KIT_SHAPE_BV_TREE) return false;
  bbox local;
  // The tree is searched in its own frame, so the world box is brought into it first.
  bbox_to_local(local, shape_transform.orientation, shape_transform.position, bbox{box_min, box_max});
  kit_array<uint32_t>& keys = key_scratch();
  kit_shape_keys_in_aabb(shape, kv(local.min), kv(local.max), &keys);
  const kit_shape* inner = kit_shape_wrapped(shape);
  kit_transform placement = kit_placement(shape_transform.orientation, shape_transform.position);
  bool found = false;
  for (int i = 0; i < keys.count(); ++i) {
    const kit_shape* child = kit_shape_at_key(inner ? inner : shape, keys[i]);
    kit_vec3 min, max;
    // The child's box is taken at the world placement, so max.y is a world height. It is the top
    // of the whole child, so a sloping one counts at its highest point even if that lies outside
    // the query box.
    if (!child || !kit_shape_get_aabb(child, placement, 0.0f, &min, &max)) continue;
    *height = std::max(*height, max.y);
    found = true;
  }
  return found;
}

bool ground_height_under_box(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                             const vector3& position, float* height, bool use_box) {
  vector3 min, max;
  bbox_transform_min_max(min, max, local_min, local_max, orientation, position);
  // Starts below any real height. If nothing is found, the caller receives this value along with
  // false and must not use it as a height.
  float best = -3.4e38f;
  bool found = false;
  *height = best;
  if (!finite_box(min, max)) return false;
  int columns[4], rows[4];
  int zones = zones_under(min, max, columns, rows);
  body_handle seen[4];
  int seen_count = 0;
  for (int z = 0; z < zones; ++z) {
    body_handle terrain = zone_terrain_body(columns[z], rows[z]);
    // Zones may share one terrain body, which is then measured once; `seen` needs no more room
    // than the four zones.
    if (terrain == BODY_NONE || std::find(seen, seen + seen_count, terrain) != seen + seen_count) continue;
    seen[seen_count++] = terrain;
    kit_transform placement;
    if (!kit_body_get_transform(terrain, &placement)) continue;
    matrix43 at;
    kit_rotation_to_matrix33(placement.rotation, at.orientation);
    at.position = gv(placement.translation);
    if (shape_top_under_box(kit_body_shape(terrain), min, max, &best, at)) {
      found = true;
      continue;
    }
    // A height field is no tree: its heights under the box's corners and centre count.
    const float xs[3] = {min.x, max.x, (min.x + max.x) * 0.5f}, zs[3] = {min.z, max.z, (min.z + max.z) * 0.5f};
    // Three values on each axis give nine samples, edge midpoints included. A sample counts only
    // where the cell's terrain is this body, so a neighbour's ground is left to the neighbour's
    // own turn.
    for (float x : xs) {
      for (float zz : zs) {
        int c, r;
        float h;
        if (zone_cell_at(x, zz, &c, &r) && zone_terrain_body(c, r) == terrain &&
            terrain_height_at(x, zz, false, &h, nullptr)) {
          best = std::max(best, h);
          found = true;
        }
      }
    }
  }
  kit_world* world = physics_world_get();
  // Without a world the terrain's answer stands alone.
  if (world) {
    critical_section_guard guard(physics_query_lock());
    kit_array<kit_object_id>& bodies = broad_phase_scratch();
    kit_world_query_aabb(world, kv(min), kv(max), &bodies);
    obb query{position + vector3_rotated((local_min + local_max) * 0.5f, orientation), orientation,
              (local_max - local_min) * 0.5f};
    for (int i = 0; i < bodies.count(); ++i) {
      kit_object_id body = bodies[i];
      // Of all the bodies met, only entities with the ground property can raise the height;
      // others, such as loose objects, are ignored.
      if (kit_object_broad_phase_type(body) != KIT_BROAD_PHASE_ENTITY ||
          !kit_object_has_property(body, PHYSICS_PROPERTY_GROUND))
        continue;
      kit_transform placement;
      if (!kit_body_get_transform(body, &placement)) continue;
      // With use_box, the top of the body's whole world box counts as soon as the oriented query
      // box meets it. Without it, the children of a tree shape under the query's world-aligned
      // bounds decide, and bodies of other shapes add nothing.
      if (use_box) {
        kit_vec3 bmin, bmax;
        if (!kit_body_get_shape_aabb_at(body, placement, &bmin, &bmax)) continue;
        if (!obb_box_overlap(query, bbox{gv(bmin), gv(bmax)})) continue;
        best = std::max(best, bmax.y);
        found = true;
      } else {
        matrix43 at;
        kit_rotation_to_matrix33(placement.rotation, at.orientation);
        at.position = gv(placement.translation);
        // The call stands left of the || so that it runs for each body. The other way round, the
        // first success would skip later calls and `best` would miss higher ground.
        found = shape_top_under_box(kit_body_shape(body), min, max, &best, at) || found;
      }
    }
  }
  *height = best;
  return found;
}
