// Queries: broad-phase boxes, the keys of a shape's children inside a volume, and the contact
// points one body holds.

#include "platform/physics/kit_query.h"
#include "platform/physics/kit_array.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world_state.h"

namespace {

// Answers read-only questions about a world or a single shape, appending the results to the
// caller's array. Box queries go to the broad phase through a collecting callback. Key queries
// wrap the box, oriented box or sphere in a small volume type with overlaps and bounds, and
// keys_in walks the shape with key_walk, which tests children itself and passes mesh triangles to
// mesh_keys. Contact queries scan the dispatcher's manifolds and turn each point round to the
// asking body's view.
class box_collector : public btBroadphaseAabbCallback {
 public:
  explicit box_collector(kit_array<kit_object_id>* out) : m_out_(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    m_out_->push(kit_object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject))->id);
    return true;
  }

 private:
  kit_array<kit_object_id>* m_out_;
};

// The query volumes, each tested against a box in the shape's frame.
struct aabb_volume {
  btVector3 min, max;
  bool overlaps(const btVector3& lo, const btVector3& hi) const { return TestAabbAgainstAabb2(lo, hi, min, max); }
  void bounds(btVector3* lo, btVector3* hi) const {
    *lo = min;
    *hi = max;
  }
};

struct sphere_volume {
  btVector3 center;
  btScalar radius;
  // Clamping the centre to the box gives the box's nearest point, and squared lengths save a root.
  // For a unit sphere at the origin, a box starting at (0.5,0.5,0) gives 0.5 and counts; one
  // starting at (0.8,0.8,0) gives 1.28 and does not, though it meets the sphere's bounds. Touching
  // counts.
  bool overlaps(const btVector3& lo, const btVector3& hi) const {
    btVector3 nearest = center;
    nearest.setMax(lo);
    nearest.setMin(hi);
    return (nearest - center).length2() <= radius * radius;
  }
  void bounds(btVector3* lo, btVector3* hi) const {
    const btVector3 r(radius, radius, radius);
    *lo = center - r;
    *hi = center + r;
  }
};

// Separating axes of the oriented box and the box axes: conservative (edge axes left out), so a
// box near an edge may count as inside.
struct obb_volume {
  btTransform frame;
  btVector3 half;
  bool overlaps(const btVector3& lo, const btVector3& hi) const {
    btVector3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
    const btMatrix3x3& r = frame.getBasis();
    btVector3 d = c - frame.getOrigin();
    // The volume's own axes, the columns of its basis. Along each one, the reach is its half
    // extent plus the box's half size projected on that axis: with 1 and 1.5, centres 3 apart are
    // separated.
    for (int i = 0; i < 3; ++i) {
      btVector3 axis = r.getColumn(i);
      btScalar reach = half[i] + e.dot(axis.absolute());
      if (btFabs(d.dot(axis)) > reach) return false;
    }
    // The same test along the axes of the shape's frame, where the volume's half extents are
    // projected through the rows of the basis.
    for (int i = 0; i < 3; ++i) {
      btScalar reach = e[i] + btFabs(r[i][0]) * half[0] + btFabs(r[i][1]) * half[1] + btFabs(r[i][2]) * half[2];
      if (btFabs(d[i]) > reach) return false;
    }
    return true;
  }
  void bounds(btVector3* lo, btVector3* hi) const {
    const btMatrix3x3& r = frame.getBasis();
    // Absolute rows give the tightest upright box around the turned one: half extents of 1 turned
    // 45 degrees about z reach about 1.414 in x and y and 1 in z.
    const btVector3 reach(r[0].absolute().dot(half), r[1].absolute().dot(half), r[2].absolute().dot(half));
    *lo = frame.getOrigin() - reach;
    *hi = frame.getOrigin() + reach;
  }
};

// The triangles of a mesh whose boxes meet the volume: from the mesh's own tree when it has one
// (only the triangles under the volume's box are visited), else from all of them.
template <class V>
class mesh_keys : public btInternalTriangleIndexCallback, public btTriangleCallback {
 public:
  // The volume and the transform are held by reference, so both must outlive the callback object.
  mesh_keys(const V& volume, const btTransform& at, kit_array<uint32_t>* out)
      : m_volume_(volume), m_at_(at), m_out_(out) {}
  // Bullet reports triangles through one interface when all are visited and through the other when
  // the tree is used; both lead to the same test.
  void internalProcessTriangleIndex(btVector3* triangle, int, int index) override { test(triangle, index); }
  void processTriangle(btVector3* triangle, int, int index) override { test(triangle, index); }

 private:
  // Tests the triangle's box after moving it into the query's frame, not its surface, so a slanted
  // triangle can be listed although the volume misses it.
  void test(const btVector3* triangle, int index) {
    btVector3 lo = m_at_(triangle[0]), hi = lo;
    for (int k = 1; k < 3; ++k) {
      lo.setMin(m_at_(triangle[k]));
      hi.setMax(m_at_(triangle[k]));
    }
    if (m_volume_.overlaps(lo, hi)) m_out_->push(uint32_t(index));
  }

  const V& m_volume_;
  const btTransform& m_at_;
  kit_array<uint32_t>* m_out_;
};

// The first container level's children, or a mesh's triangles.
template <class V>
class key_walk {
 public:
  key_walk(const V& volume, kit_array<uint32_t>* out) : m_volume_(volume), m_out_(out) {}
  // Always returns false, even for a child that was just listed: this keeps the walk at the first
  // level, where a key names a direct child.
  bool enter(const kit_shape*, uint32_t key, const btTransform& at, const btCollisionShape* child) {
    btVector3 lo, hi;
    child->getAabb(at, lo, hi);
    if (m_volume_.overlaps(lo, hi)) m_out_->push(key);
    return false;
  }
  void leaf(const kit_shape* leaf, const btTransform& at, const kit_key_path&) {
    // A shape that is neither a container nor a mesh has no keys, so it adds nothing and the query
    // still succeeds.
    if (leaf->type != KIT_SHAPE_TRIANGLE_MESH || !leaf->mesh) return;
    mesh_keys<V> keys(m_volume_, at, m_out_);
    if (leaf->bullet && leaf->bullet->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      btVector3 lo, hi, local_lo, local_hi;
      m_volume_.bounds(&lo, &hi);
      // The tree is stored in the mesh's frame, so the volume's bounds are moved there. Turning a
      // box can enlarge it, so extra triangles may be visited, and mesh_keys tests each one
      // against the volume itself.
      btTransformAabb(lo, hi, 0.0f, at.inverse(), local_lo, local_hi);
      static_cast<btBvhTriangleMeshShape*>(leaf->bullet)->processAllTriangles(&keys, local_lo, local_hi);
      return;
    }
    btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    leaf->mesh->InternalProcessAllTriangles(&keys, -big, big);
  }

 private:
  const V& m_volume_;
  kit_array<uint32_t>* m_out_;
};

// The walk starts at the identity, so volumes are given in the shape's own frame and no world is
// involved. Finding nothing is still a success.
template <class V>
bool keys_in(const kit_shape* shape, const V& volume, kit_array<uint32_t>* out) {
  if (!shape || !out) return kit_fail("a key query needs a shape and an output");
  key_walk<V> walk(volume, out);
  kit_key_path path;
  kit_walk_shape(shape, btTransform::getIdentity(), path, walk);
  return true;
}

void add_contacts(const kit_body* b, const btPersistentManifold* m, kit_array<kit_body_contact>* out) {
  // Bullet may store the body on either side of a manifold, and this flag picks the matching
  // shape, key and surface for each side.
  bool first = m->getBody0() == b->rigid;
  const kit_object* other = kit_object_of(first ? m->getBody1() : m->getBody0());
  for (int i = 0; i < m->getNumContacts(); ++i) {
    const btManifoldPoint& p = m->getContactPoint(i);
    kit_body_contact c;
    c.body = b->id;
    c.other = other->id;
    uint32_t key0 = kit_shape_key_from_bullet(first ? b->shape : other->shape, p.m_partId0, p.m_index0);
    uint32_t key1 = kit_shape_key_from_bullet(first ? other->shape : b->shape, p.m_partId1, p.m_index1);
    c.key = first ? key0 : key1;
    c.other_key = first ? key1 : key0;
    // Either way the point lies on the other object's surface and the normal points towards the
    // asking body: a ball resting on a floor gets an upward normal, while the floor gets a
    // downward one for the same contact.
    c.position = kit_from_bt(first ? p.getPositionWorldOnB() : p.getPositionWorldOnA());
    c.normal = kit_from_bt(first ? p.m_normalWorldOnB : -p.m_normalWorldOnB);
    c.distance = p.getDistance();
    out->push(c);
  }
}

}  // namespace

// The ids are not filtered by kind, so phantoms in the box are listed along with bodies.
bool kit_world_query_aabb(kit_world* world, const kit_vec3& min, const kit_vec3& max, kit_array<kit_object_id>* out) {
  if (!kit_query_allowed(world)) return false;
  if (!out || !kit_vec3_is_finite(min) || !kit_vec3_is_finite(max)) return kit_fail("a box query needs a finite box");
  box_collector collector(out);
  world->broadphase->aabbTest(bt_vec(min), bt_vec(max), collector);
  return true;
}

bool kit_shape_keys_in_aabb(const kit_shape* shape, const kit_vec3& min, const kit_vec3& max,
                            kit_array<uint32_t>* out) {
  return keys_in(shape, aabb_volume{bt_vec(min), bt_vec(max)}, out);
}

bool kit_shape_keys_in_obb(const kit_shape* shape, const kit_transform& box, const kit_vec3& half_extents,
                           kit_array<uint32_t>* out) {
  return keys_in(shape, obb_volume{bt_transform(box), bt_vec(half_extents)}, out);
}

bool kit_shape_keys_in_sphere(const kit_shape* shape, const kit_vec3& center, float radius, kit_array<uint32_t>* out) {
  return keys_in(shape, sphere_volume{bt_vec(center), radius}, out);
}

bool kit_body_get_contacts(kit_object_id body, kit_array<kit_body_contact>* out) {
  kit_body* b = kit_body_lookup(body);
  if (!b || !out) return kit_fail("body %08x is stale", body);
  // A body outside a world holds no contacts, so this succeeds without appending anything.
  if (!b->world) return true;
  if (!kit_query_allowed(b->world)) return false;
  btDispatcher* d = b->world->dispatcher;
  // Scans every manifold in the world, so the cost grows with all touching pairs and not just this
  // body's. Manifolds without points add nothing.
  for (int i = 0; i < d->getNumManifolds(); ++i) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    if (m->getBody0() == b->rigid || m->getBody1() == b->rigid) add_contacts(b, m, out);
  }
  return true;
}
