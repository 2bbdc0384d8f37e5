// Bullet shapes of the kit's own, given by their support functions: a segment (a capsule is a
// segment with its radius as the collision margin) and a cylinder between two arbitrary points.
// Bullet's own capsule and cylinder lie along a fixed axis through the origin and would need a
// compound around them.

#include "platform/physics/kit_shape_state.h"

namespace {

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

  // The core's extent along each world axis, grown by the margin once.
  void getAabb(const btTransform& t, btVector3& min, btVector3& max) const override {
    btScalar margin = getMargin();
    for (int i = 0; i < 3; ++i) {
      btVector3 axis(0, 0, 0);
      axis[i] = 1.0f;
      max[i] = t(localGetSupportingVertexWithoutMargin(axis * t.getBasis()))[i] + margin;
      min[i] = t(localGetSupportingVertexWithoutMargin(-axis * t.getBasis()))[i] - margin;
    }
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

class kit_segment_shape : public kit_support_shape {
 public:
  using kit_support_shape::kit_support_shape;
  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& v) const override {
    return v.dot(m_b_ - m_a_) > 0.0f ? m_b_ : m_a_;
  }
  const char* getName() const override { return "kit_segment"; }
};

class kit_cylinder_shape : public kit_support_shape {
 public:
  kit_cylinder_shape(const btVector3& a, const btVector3& b, float radius, float convex_radius)
      : kit_support_shape(a, b, convex_radius), m_radius_(radius), m_axis_((b - a).normalized()) {}

  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& v) const override {
    btVector3 p = v.dot(m_axis_) > 0.0f ? m_b_ : m_a_;
    btVector3 side = v - m_axis_ * v.dot(m_axis_);
    btScalar length = side.length();
    if (length > SIMD_EPSILON) p += side * (m_radius_ / length);
    return p;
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
