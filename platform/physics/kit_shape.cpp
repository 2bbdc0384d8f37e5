/*
 * Builds the kit's reference-counted shapes, each a record of its own dimensions beside the Bullet
 * shape that collides. Wrappers and containers hold a reference on their children, because their
 * Bullet objects point at the children's. Lists and collections add children to a Bullet compound
 * in the same order as their own arrays, and the key functions rely on that to turn a Bullet child
 * index into a key. A collection can be rebuilt later, but it keeps its compound, so shapes and
 * bodies that point at it stay valid. Bounding boxes are worked out by walking the kit's records,
 * with Bullet asked only at the leaves.
 */
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <cmath>

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_state.h"

namespace {

// Read when a shape is created, so a change leaves existing shapes as they are.
float default_radius = 0.05f;
int cylinder_segments = 16;

bool finite_non_negative(float v) { return std::isfinite(v) && v >= 0.0f; }

// A negative radius asks for the default, while 0 is kept as a real zero. NaN compares false and
// passes through, so callers still check the result with finite_non_negative.
float radius_or_default(float convex_radius) { return convex_radius < 0.0f ? default_radius : convex_radius; }

kit_shape* new_shape(int type, btCollisionShape* bullet) {
  kit_shape* s = kit_new<kit_shape>();
  s->type = type;
  s->bullet = bullet;
  return s;
}

// A translate or transform wrapper's child, its placement folded into `local`.
kit_shape* unwrap_placement(kit_shape* shape, btTransform* local) {
  *local = btTransform::getIdentity();
  // Outer placements multiply from the left, so the result maps the innermost shape's frame to the
  // outermost. A translate by (1,0,0) around one by (0,2,0) gives (1,2,0). The walk stops at tree
  // and bounding-volume wrappers, which have no placement.
  while (shape->type == KIT_SHAPE_TRANSLATE || shape->type == KIT_SHAPE_TRANSFORM) {
    *local = *local * bt_transform(shape->placement);
    shape = shape->child;
  }
  return shape;
}

kit_shape* create_placed(int type, kit_shape* child, const kit_transform& placement) {
  if (!child) return kit_fail("a wrapper needs a child shape"), nullptr;
  if (!kit_vec3_is_finite(placement.translation) || !kit_rotation_is_valid(placement.rotation, 1e-3f)) {
    return kit_fail("a wrapper's placement must be finite and a rotation"), nullptr;
  }
  auto* compound = new btCompoundShape(false, 1);
  kit_shape* s = new_shape(type, compound);
  s->placement = placement;
  s->child = child;
  kit_shape_add_reference(child);
  btTransform local;
  // Starts from the new wrapper itself, so its own placement is included and a chain of wrappers
  // collapses into one compound child. The compound points at the innermost Bullet shape, which
  // the chain of child references keeps alive.
  kit_shape* inner = unwrap_placement(s, &local);
  compound->addChildShape(local, inner->bullet);
  return s;
}

// Adds exactly one compound child per kit child, however deeply it is wrapped. This keeps compound
// indices equal to indices in the children array.
void build_compound_child(btCompoundShape* compound, kit_shape* child) {
  btTransform local;
  kit_shape* inner = unwrap_placement(child, &local);
  compound->addChildShape(local, inner->bullet);
}

void drop_children(kit_shape* s) {
  for (kit_shape* c : s->children) kit_shape_remove_reference(c);
  s->children.clear();
  s->keys.clear();
}

bool in_list(const kit_shape* shape, int index) {
  return shape && shape->type == KIT_SHAPE_LIST && index >= 0 && index < int(shape->children.size());
}

}  // namespace

void kit_set_default_convex_radius(float radius) {
  if (finite_non_negative(radius)) default_radius = radius;
}
float kit_default_convex_radius() { return default_radius; }
// Fewer than three segments are ignored and the old value stays.
void kit_set_cylinder_segments(int segments) {
  if (segments > 2) cylinder_segments = segments;
}
int kit_cylinder_segments() { return cylinder_segments; }

void kit_shape_add_reference(kit_shape* shape) {
  if (shape) ++shape->references;
}

// Null is accepted, which ends the recursion through child and bounding. At the last reference the
// shape gives up its children's references, then frees its own Bullet objects.
void kit_shape_remove_reference(kit_shape* shape) {
  if (!shape || --shape->references > 0) return;
  drop_children(shape);
  kit_shape_remove_reference(shape->child);
  kit_shape_remove_reference(shape->bounding);
  // Tree and bounding-volume wrappers only borrow their child's Bullet object. The child deletes
  // it when its own last reference goes.
  if (!shape->shares_bullet) delete shape->bullet;
  delete shape->inner;
  delete shape->mesh;
  // Last: the Bullet objects above may point into the game's arrays.
  if (shape->user_release) shape->user_release(shape->user_data);
  kit_delete(shape);
}

bool kit_shape_set_user_data(kit_shape* shape, void* data, void (*release)(void*)) {
  if (!shape) return kit_fail("no shape for the user data");
  shape->user_data = data;
  shape->user_release = release;
  return true;
}

// The release function doubles as a tag for the kind of data: a caller gets the pointer only by
// naming the function it was stored with, and null otherwise.
void* kit_shape_user_data(const kit_shape* shape, void (*release)(void*)) {
  return shape && shape->user_release == release ? shape->user_data : nullptr;
}

int kit_shape_reference_count(const kit_shape* shape) { return shape ? shape->references : 0; }
int kit_shape_type(const kit_shape* shape) { return shape ? shape->type : 0; }

// Looks at the outer type alone, so a translate or transform around a sphere does not count as
// convex.
bool kit_shape_type_is_convex(int type) {
  switch (type) {
    case KIT_SHAPE_SPHERE:
    case KIT_SHAPE_CYLINDER:
    case KIT_SHAPE_TRIANGLE:
    case KIT_SHAPE_BOX:
    case KIT_SHAPE_CAPSULE:
    case KIT_SHAPE_CONVEX_VERTICES: return true;
    default: return false;
  }
}

kit_shape* kit_shape_create_sphere(float radius) {
  if (!std::isfinite(radius) || radius <= 0.0f) return kit_fail("sphere radius %g", radius), nullptr;
  kit_shape* s = new_shape(KIT_SHAPE_SPHERE, new btSphereShape(radius));
  s->radius = radius;
  return s;
}

kit_shape* kit_shape_create_capsule(const kit_vec3& a, const kit_vec3& b, float radius) {
  if (!kit_vec3_is_finite(a) || !kit_vec3_is_finite(b) || !std::isfinite(radius) || radius <= 0.0f) {
    return kit_fail("capsule radius %g or ends not finite", radius), nullptr;
  }
  kit_shape* s = new_shape(KIT_SHAPE_CAPSULE, kit_bullet_segment_create(bt_vec(a), bt_vec(b), radius));
  s->a = a;
  s->b = b;
  s->radius = radius;
  return s;
}

kit_shape* kit_shape_create_box(const kit_vec3& half_extents, float convex_radius) {
  float r = radius_or_default(convex_radius);
  if (!finite_non_negative(half_extents.x) || !finite_non_negative(half_extents.y) ||
      !finite_non_negative(half_extents.z) || !finite_non_negative(r)) {
    return kit_fail("box half extents or radius out of range"), nullptr;
  }
  // Bullet keeps its margin inside the given extents: give it the outer extents, then the margin.
  auto* box = new btBoxShape(bt_vec(half_extents) + btVector3(r, r, r));
  box->setMargin(r);
  kit_shape* s = new_shape(KIT_SHAPE_BOX, box);
  s->half_extents = half_extents;
  s->convex_radius = r;
  return s;
}

kit_shape* kit_shape_create_cylinder(const kit_vec3& a, const kit_vec3& b, float radius, float convex_radius) {
  float r = radius_or_default(convex_radius);
  btVector3 axis = bt_vec(b) - bt_vec(a);
  // The ends must lie at least about 1e-6 apart (1e-12 squared), since the axis between them gives
  // the cylinder its direction.
  if (!kit_vec3_is_finite(a) || !kit_vec3_is_finite(b) || !std::isfinite(radius) || radius <= 0.0f ||
      !finite_non_negative(r) || axis.length2() < 1e-12f) {
    return kit_fail("cylinder radius %g, ends or convex radius out of range", radius), nullptr;
  }
  kit_shape* s = new_shape(KIT_SHAPE_CYLINDER, kit_bullet_cylinder_create(bt_vec(a), bt_vec(b), radius, r));
  s->a = a;
  s->b = b;
  s->radius = radius;
  s->convex_radius = r;
  return s;
}

kit_shape* kit_shape_create_triangle(const kit_vec3& a, const kit_vec3& b, const kit_vec3& c, float convex_radius) {
  float r = radius_or_default(convex_radius);
  if (!kit_vec3_is_finite(a) || !kit_vec3_is_finite(b) || !kit_vec3_is_finite(c) || !finite_non_negative(r)) {
    return kit_fail("triangle corners or radius out of range"), nullptr;
  }
  auto* triangle = new btTriangleShape(bt_vec(a), bt_vec(b), bt_vec(c));
  triangle->setMargin(r);
  kit_shape* s = new_shape(KIT_SHAPE_TRIANGLE, triangle);
  s->a = a;
  s->b = b;
  s->c = c;
  s->convex_radius = r;
  return s;
}

kit_shape* kit_shape_create_convex_vertices(const kit_vec3* vertices, int vertex_count, const kit_plane* planes,
                                            int plane_count, float convex_radius) {
  float r = radius_or_default(convex_radius);
  // Four vertices are the fewest that can enclose a volume. Planes are optional: a null pointer is
  // accepted when the count is 0.
  if (!vertices || vertex_count < 4 || vertex_count > 65536 || plane_count < 0 || (plane_count > 0 && !planes) ||
      !finite_non_negative(r)) {
    return kit_fail("convex shape of %d vertices and %d planes refused", vertex_count, plane_count), nullptr;
  }
  for (int i = 0; i < vertex_count; ++i) {
    if (!kit_vec3_is_finite(vertices[i])) return kit_fail("convex vertex %d is not finite", i), nullptr;
  }
  auto* hull = new btConvexHullShape();
  kit_shape* s = new_shape(KIT_SHAPE_CONVEX_VERTICES, hull);
  s->vertices.reserve(size_t(vertex_count));
  for (int i = 0; i < vertex_count; ++i) {
    s->vertices.push_back(bt_vec(vertices[i]));
    // False puts off the local box, which would otherwise be recomputed for each point. It is
    // computed once below, after setMargin, because the cached box includes the margin.
    hull->addPoint(s->vertices.back(), false);
  }
  hull->setMargin(r);
  hull->recalcLocalAabb();
  // The planes are only stored for kit_shape_convex_planes to hand back; the Bullet hull is built
  // from the vertices alone.
  s->planes.assign(planes, planes + plane_count);
  s->convex_radius = r;
  return s;
}

int kit_shape_convex_vertex_count(const kit_shape* shape) {
  return shape && shape->type == KIT_SHAPE_CONVEX_VERTICES ? int(shape->vertices.size()) : 0;
}

// The pointer leads into the shape's own storage and is good only while the shape lives. For any
// other shape type the result is 0 and *planes is left untouched.
int kit_shape_convex_planes(const kit_shape* shape, const kit_plane** planes) {
  if (!shape || shape->type != KIT_SHAPE_CONVEX_VERTICES) return 0;
  *planes = shape->planes.data();
  return int(shape->planes.size());
}

kit_shape* kit_shape_create_translate(kit_shape* child, const kit_vec3& translation) {
  kit_transform placement;
  placement.translation = translation;
  return create_placed(KIT_SHAPE_TRANSLATE, child, placement);
}

kit_shape* kit_shape_create_transform(kit_shape* child, const kit_transform& transform) {
  return create_placed(KIT_SHAPE_TRANSFORM, child, transform);
}

// Bullet's compounds and meshes carry their own trees, so the tree wrapper adds nothing to collide.
kit_shape* kit_shape_create_bv_tree(kit_shape* collection) {
  int type = kit_shape_type(collection);
  if (type != KIT_SHAPE_LIST && type != KIT_SHAPE_COLLECTION && type != KIT_SHAPE_TRIANGLE_MESH) {
    return kit_fail("a tree needs a list, collection or mesh, not shape type %d", type), nullptr;
  }
  // The compound pointer is copied once. It stays right when a collection is rebuilt, because the
  // rebuild refills the same compound.
  kit_shape* s = new_shape(KIT_SHAPE_BV_TREE, collection->bullet);
  s->shares_bullet = true;
  s->child = collection;
  kit_shape_add_reference(collection);
  return s;
}

// The child is what bodies collide with; the bounding shape is kept for the region queries.
kit_shape* kit_shape_create_bounding_volume(kit_shape* bounding, kit_shape* child) {
  if (!bounding || !child) return kit_fail("a bounding volume needs both shapes"), nullptr;
  kit_shape* s = new_shape(KIT_SHAPE_BOUNDING_VOLUME, child->bullet);
  s->shares_bullet = true;
  s->child = child;
  s->bounding = bounding;
  kit_shape_add_reference(child);
  kit_shape_add_reference(bounding);
  return s;
}

kit_shape* kit_shape_wrapped(const kit_shape* shape) { return shape ? shape->child : nullptr; }

// Gives this one wrapper's placement, without those of wrappers nested inside it.
kit_transform kit_shape_wrapper_transform(const kit_shape* shape) {
  bool placed = shape && (shape->type == KIT_SHAPE_TRANSLATE || shape->type == KIT_SHAPE_TRANSFORM);
  return placed ? shape->placement : kit_transform{};
}

kit_shape* kit_shape_create_list(kit_shape* const* children, const uint32_t* filter_infos, int count) {
  if (!children || count < 1 || count > KIT_LIST_CAPACITY) {
    return kit_fail("a list takes 1..%d children, not %d", KIT_LIST_CAPACITY, count), nullptr;
  }
  // All children are checked before anything is allocated or referenced, so a refused list leaves
  // nothing to undo.
  for (int i = 0; i < count; ++i) {
    if (!children[i]) return kit_fail("list child %d is null", i), nullptr;
  }
  auto* compound = new btCompoundShape(true, count);
  kit_shape* s = new_shape(KIT_SHAPE_LIST, compound);
  // Children, filter infos, enabled flags and compound children grow together, so one index serves
  // all four. A child listed twice gets two entries and two references.
  for (int i = 0; i < count; ++i) {
    s->children.push_back(children[i]);
    s->child_infos.push_back(filter_infos ? filter_infos[i] : 0);
    s->child_enabled.push_back(1);
    kit_shape_add_reference(children[i]);
    build_compound_child(compound, children[i]);
  }
  return s;
}

int kit_shape_child_count(const kit_shape* shape) {
  bool container = shape && (shape->type == KIT_SHAPE_LIST || shape->type == KIT_SHAPE_COLLECTION);
  return container ? int(shape->children.size()) : 0;
}

kit_shape* kit_shape_list_child(const kit_shape* shape, int index) {
  return in_list(shape, index) ? shape->children[size_t(index)] : nullptr;
}

// Only the flag changes. The child stays in the compound, so the other children keep their indices
// and keys, and code that walks the list has to read the flag.
bool kit_shape_list_set_child_enabled(kit_shape* shape, int index, bool enabled) {
  if (!in_list(shape, index)) return kit_fail("no list child %d", index);
  shape->child_enabled[size_t(index)] = enabled ? 1 : 0;
  return true;
}

bool kit_shape_list_child_enabled(const kit_shape* shape, int index) {
  return in_list(shape, index) && shape->child_enabled[size_t(index)];
}

bool kit_shape_list_set_child_filter_info(kit_shape* shape, int index, uint32_t filter_info) {
  if (!in_list(shape, index)) return kit_fail("no list child %d", index);
  shape->child_infos[size_t(index)] = filter_info;
  return true;
}

uint32_t kit_shape_list_child_filter_info(const kit_shape* shape, int index) {
  return in_list(shape, index) ? shape->child_infos[size_t(index)] : 0;
}

kit_shape* kit_shape_create_collection(kit_collection_source* source) {
  if (!source) return kit_fail("a collection needs its source"), nullptr;
  // Starts without a Bullet object; the first rebuild creates the compound. If that rebuild fails,
  // dropping the reference frees the record, while the source stays with the caller.
  kit_shape* s = new_shape(KIT_SHAPE_COLLECTION, nullptr);
  s->source = source;
  if (!kit_shape_collection_rebuild(s)) {
    kit_shape_remove_reference(s);
    return nullptr;
  }
  return s;
}

bool kit_shape_collection_rebuild(kit_shape* shape) {
  if (!shape || shape->type != KIT_SHAPE_COLLECTION) return kit_fail("not a collection");
  // The counter is not tied to one world, because a collection does not know which worlds hold it.
  // Any locked world blocks the rebuild.
  if (kit_worlds_locked > 0) return kit_fail("a collection cannot change while a world walks its pairs");
  kit_vector<kit_shape*> children;
  kit_vector<uint32_t> keys;
  for (uint32_t key = shape->source->first_key(); key != KIT_KEY_NONE; key = shape->source->next_key(key)) {
    kit_shape* child = shape->source->child_shape(key);
    // Keys without a shape are skipped, so compound indices have no gaps though keys may. If keys
    // 2, 5 and 9 come and 5 has no shape, keys holds 2 and 9, and compound index 1 means key 9.
    if (!child) continue;
    // Checked while collecting, before the compound or any reference count is touched, so a
    // refused rebuild leaves the old children in place.
    if (int(keys.size()) == KIT_COLLECTION_CAPACITY) {
      return kit_fail("a collection takes %d children", KIT_COLLECTION_CAPACITY);
    }
    children.push_back(child);
    keys.push_back(key);
  }
  // Rebuilt in place: bodies hold this compound, and Bullet rebuilds its cached child pairs when the
  // compound's revision changes.
  auto* compound = static_cast<btCompoundShape*>(shape->bullet);
  if (!compound) shape->bullet = compound = new btCompoundShape(true, int(children.size()));
  while (compound->getNumChildShapes() > 0) compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
  for (kit_shape* child : children) {
    // New references are taken before drop_children gives up the old ones. A child present in both
    // sets would otherwise reach zero and be deleted while the compound uses it.
    kit_shape_add_reference(child);
    build_compound_child(compound, child);
  }
  drop_children(shape);
  shape->children = std::move(children);
  shape->keys = std::move(keys);
  return true;
}

kit_collection_source* kit_shape_collection_source(const kit_shape* shape) {
  return shape && shape->type == KIT_SHAPE_COLLECTION ? shape->source : nullptr;
}

// Follows wrappers down to the shape whose children the keys name. A bounding volume leads to its
// child, not to its bounding shape, and a shape without wrappers is returned as it is.
const kit_shape* kit_shape_keyed(const kit_shape* shape) {
  while (shape && shape->child &&
         (shape->type == KIT_SHAPE_TRANSLATE || shape->type == KIT_SHAPE_TRANSFORM ||
          shape->type == KIT_SHAPE_BV_TREE || shape->type == KIT_SHAPE_BOUNDING_VOLUME)) {
    shape = shape->child;
  }
  return shape;
}

// Turns the part and child or triangle index that Bullet reports into the kit's key. An index that
// is negative or past the end of a list or collection gives KIT_KEY_NONE.
uint32_t kit_shape_key_from_bullet(const kit_shape* shape, int part, int index) {
  const kit_shape* keyed = kit_shape_keyed(shape);
  if (!keyed || index < 0) return KIT_KEY_NONE;
  switch (keyed->type) {
    case KIT_SHAPE_LIST: return index < int(keyed->children.size()) ? uint32_t(index) : KIT_KEY_NONE;
    case KIT_SHAPE_COLLECTION: return index < int(keyed->keys.size()) ? keyed->keys[size_t(index)] : KIT_KEY_NONE;
    // The part can be ignored, since kit_shape_create_triangle_mesh adds a single indexed mesh.
    case KIT_SHAPE_TRIANGLE_MESH: return uint32_t(index);
    // The index fills the upper 16 bits and the part the lower 16: index 3 and part 5 give
    // 0x00030005.
    case KIT_SHAPE_HEIGHT_FIELD: return (uint32_t(index) << 16) | (uint32_t(part) & 0xffffu);
    default: return KIT_KEY_NONE;
  }
}

const kit_shape* kit_shape_at_key(const kit_shape* shape, uint32_t key) {
  const kit_shape* keyed = kit_shape_keyed(shape);
  if (!keyed) return nullptr;
  if (keyed->type == KIT_SHAPE_LIST) return key < keyed->children.size() ? keyed->children[key] : nullptr;
  // A collection's key is the source's own number, not a position in children, so the source is
  // asked.
  if (keyed->type == KIT_SHAPE_COLLECTION) return key == KIT_KEY_NONE ? nullptr : keyed->source->child_shape(key);
  // Triangles and cells have no kit shape of their own, so the key is ignored and the given shape
  // comes back, wrappers included.
  return shape;
}

uint32_t kit_shape_child_filter_info(const kit_shape* shape, uint32_t key) {
  const kit_shape* keyed = kit_shape_keyed(shape);
  if (!keyed || key == KIT_KEY_NONE) return 0;
  if (keyed->type == KIT_SHAPE_LIST) return key < keyed->child_infos.size() ? keyed->child_infos[key] : 0;
  if (keyed->type == KIT_SHAPE_COLLECTION) return keyed->source->child_filter_info(key);
  return 0;
}

kit_shape* kit_shape_create_triangle_mesh(const kit_triangle_mesh_info& info) {
  float r = radius_or_default(info.convex_radius);
  // The least strides are the sizes of one element: 12 bytes for three floats, 6 for three 16-bit
  // indices. Larger strides let other data sit between elements.
  if (!info.vertices || !info.triangles || info.vertex_count < 3 || info.triangle_count < 1 ||
      info.vertex_stride < 12 || info.triangle_stride < 6 || !finite_non_negative(r)) {
    return kit_fail("triangle mesh of %d vertices and %d triangles refused", info.vertex_count, info.triangle_count),
           nullptr;
  }
  // The indices come from data files: each must name a vertex, or Bullet would read outside them.
  const auto* base = reinterpret_cast<const unsigned char*>(info.triangles);
  for (int t = 0; t < info.triangle_count; ++t) {
    const auto* index = reinterpret_cast<const uint16_t*>(base + size_t(t) * size_t(info.triangle_stride));
    for (int k = 0; k < 3; ++k) {
      if (index[k] >= info.vertex_count) {
        return kit_fail("triangle %d names vertex %u of %d", t, unsigned(index[k]), info.vertex_count), nullptr;
      }
    }
  }
  btIndexedMesh part;
  part.m_numTriangles = info.triangle_count;
  part.m_triangleIndexBase = base;
  part.m_triangleIndexStride = info.triangle_stride;
  part.m_numVertices = info.vertex_count;
  // Bullet reads vertices and indices in place, so the caller's arrays must outlive the shape. The
  // release function stored by kit_shape_set_user_data runs late enough to free them.
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(info.vertices);
  part.m_vertexStride = info.vertex_stride;
  part.m_indexType = PHY_SHORT;
  part.m_vertexType = PHY_FLOAT;
  auto* mesh = new btTriangleIndexVertexArray();
  mesh->addIndexedMesh(part, PHY_SHORT);
  auto* tree = new btBvhTriangleMeshShape(mesh, true, true);
  tree->setMargin(r);
  kit_shape* s = new_shape(KIT_SHAPE_TRIANGLE_MESH, tree);
  // The Bullet tree shape does not own its vertex array, so the record keeps it for
  // kit_shape_remove_reference to delete.
  s->mesh = mesh;
  s->convex_radius = r;
  return s;
}

namespace {

void grow(btVector3* min, btVector3* max, const btVector3& lo, const btVector3& hi) {
  min->setMin(lo);
  max->setMax(hi);
}

// Bullet's hull box counts the margin twice and compounds take their children's boxes, so the
// kit walks wrappers and containers itself and places hull vertices exactly.
void exact_aabb(const kit_shape* s, const btTransform& t, btVector3* min, btVector3* max) {
  switch (s->type) {
    case KIT_SHAPE_CONVEX_VERTICES: {
      btVector3 r(s->convex_radius, s->convex_radius, s->convex_radius);
      // Each vertex is placed first and the radius added along the world axes afterwards, so
      // turning the hull does not inflate the margin. A vertex placed at x = 1 with radius 0.05
      // covers 0.95 to 1.05.
      for (const btVector3& v : s->vertices) grow(min, max, t(v) - r, t(v) + r);
      return;
    }
    case KIT_SHAPE_TRANSLATE:
    // The placement goes on the right because it applies to the child's points before t does, the
    // same order as in unwrap_placement.
    case KIT_SHAPE_TRANSFORM: exact_aabb(s->child, t * bt_transform(s->placement), min, max); return;
    case KIT_SHAPE_BV_TREE:
    case KIT_SHAPE_BOUNDING_VOLUME: exact_aabb(s->child, t, min, max); return;
    case KIT_SHAPE_LIST:
    case KIT_SHAPE_COLLECTION:
      // Disabled list children count too, so switching one on or off does not change the box.
      for (const kit_shape* child : s->children) exact_aabb(child, t, min, max);
      return;
    default: {
      btVector3 lo, hi;
      s->bullet->getAabb(t, lo, hi);
      grow(min, max, lo, hi);
    }
  }
}

}  // namespace

bool kit_shape_get_aabb(const kit_shape* shape, const kit_transform& transform, float tolerance, kit_vec3* min,
                        kit_vec3* max) {
  if (!shape || !shape->bullet) return kit_fail("no shape");
  // Starts inside out, so the first leaf box replaces both corners and later ones only widen them.
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  exact_aabb(shape, bt_transform(transform), &lo, &hi);
  // Still inside out means no leaf was reached. The box becomes the point of the transform's
  // translation, which the tolerance then grows: at x = 2 with tolerance 0.1 it spans 1.9 to 2.1.
  if (lo.x() > hi.x()) lo = hi = bt_vec(transform.translation);  // a collection without children
  btVector3 grown(tolerance, tolerance, tolerance);
  *min = kit_from_bt(lo - grown);
  *max = kit_from_bt(hi + grown);
  return true;
}
