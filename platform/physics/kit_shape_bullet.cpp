// Bullet shapes of the kit's own, given by their support functions: a segment (a capsule is a
// segment with its radius as the collision margin) and a cylinder between two arbitrary points.
// Bullet's own capsule and cylinder lie along a fixed axis through the origin and would need a
// compound around them.

#include "platform/physics/kit_shape_state.h"

namespace {

// The core's extent along each world axis, grown by the margin once. The shape's own support
// function is called directly: the box is asked for at every broadphase update and for every
// child of a compound pair, and six virtual calls cost more than the box itself.
template <typename Support>
void support_aabb(const btTransform& t, btScalar margin, const Support& support, btVector3& min, btVector3& max) {
  for (int i = 0; i < 3; ++i) {
    btVector3 axis(0, 0, 0);
    axis[i] = 1.0f;
    max[i] = t(support(axis * t.getBasis()))[i] + margin;
    min[i] = t(support(-axis * t.getBasis()))[i] - margin;
  }
}

btVector3 cylinder_support(const btVector3& a, const btVector3& b, const btVector3& axis, btScalar radius,
                           const btVector3& v) {
  btVector3 p = v.dot(axis) > 0.0f ? b : a;
  btVector3 side = v - axis * v.dot(axis);
  btScalar length = side.length();
  if (length > SIMD_EPSILON) p += side * (radius / length);
  return p;
}

class kit_support_shape : public btConvexInternalShape {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();

  kit_support_shape(const btVector3& a, const btVector3& b, float margin) : m_a_(a), m_b_(b) {
    m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
    btConvexInternalShape::setMargin(margin);
  }

  void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* vectors, btVector3* out,
                                                         int count) const override {
    for (int i = 0; i < count; ++i) out[i] = localGetSupportingVertexWithoutMargin(vectors[i]);
  }

  // A box's inertia over the local bounds: Bullet asks only when a caller does, and the kit
  // computes its own mass properties.
  void calculateLocalInertia(btScalar mass, btVector3& inertia) const override {
    btVector3 min, max;
    getAabb(btTransform::getIdentity(), min, max);
    btVector3 e = max - min;
    inertia = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) *
              (mass / 12.0f);
  }

 protected:
  btVector3 m_a_, m_b_;
};

class kit_segment_shape final : public kit_support_shape {
 public:
  using kit_support_shape::kit_support_shape;
  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& v) const override {
    return v.dot(m_b_ - m_a_) > 0.0f ? m_b_ : m_a_;
  }
  // The support along a world axis is the end toward which the segment steps along that row of
  // the basis, so each side of the box is a coordinate of one of the two placed ends: the ends
  // and sums of the walk over the support function, with two placements instead of six.
  void getAabb(const btTransform& t, btVector3& min, btVector3& max) const override {
    const btVector3 along = m_b_ - m_a_;
    const btVector3 a = t(m_a_), b = t(m_b_);
    const btMatrix3x3& basis = t.getBasis();
    for (int i = 0; i < 3; ++i) {
      const btScalar step = basis[i].dot(along);
      max[i] = (step > 0.0f ? b : a)[i] + m_collisionMargin;
      min[i] = (step < 0.0f ? b : a)[i] - m_collisionMargin;
    }
  }
  const char* getName() const override { return "kit_segment"; }
};

class kit_cylinder_shape final : public kit_support_shape {
 public:
  kit_cylinder_shape(const btVector3& a, const btVector3& b, float radius, float convex_radius)
      : kit_support_shape(a, b, convex_radius), m_radius_(radius), m_axis_((b - a).normalized()) {}

  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& v) const override {
    return cylinder_support(m_a_, m_b_, m_axis_, m_radius_, v);
  }
  void getAabb(const btTransform& t, btVector3& min, btVector3& max) const override {
    const btVector3 a = m_a_, b = m_b_, axis = m_axis_;
    const btScalar radius = m_radius_;
    support_aabb(
        t, m_collisionMargin, [&](const btVector3& v) { return cylinder_support(a, b, axis, radius, v); }, min, max);
  }
  const char* getName() const override { return "kit_cylinder"; }

 private:
  btScalar m_radius_;
  btVector3 m_axis_;
};

}  // namespace

btConvexInternalShape* kit_bullet_segment_create(const btVector3& a, const btVector3& b, float radius) {
  return new kit_segment_shape(a, b, radius);
}

btConvexInternalShape* kit_bullet_cylinder_create(const btVector3& a, const btVector3& b, float radius,
                                                  float convex_radius) {
  return new kit_cylinder_shape(a, b, radius, convex_radius);
}
