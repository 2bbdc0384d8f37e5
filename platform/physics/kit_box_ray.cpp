// The exact box ray test: slabs in the box's frame, with a band around the box where Bullet's
// convex cast is asked instead.

#include "platform/physics/kit_box_ray.h"

#include <cmath>
#include <utility>

namespace {

bool inside(const btVector3& p, const btVector3& half) {
  return std::fabs(p.x()) <= half.x() && std::fabs(p.y()) <= half.y() && std::fabs(p.z()) <= half.z();
}

// The part of the segment p + t d, t in [0, 1], inside the box of half extents `half`: false when
// none. `axis` is the axis of the slab entered last (-1 when the segment starts inside).
bool slabs(const btVector3& p, const btVector3& d, const btVector3& half, btScalar* enter, int* axis) {
  btScalar near = 0, far = 1;
  *axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == btScalar(0)) {
      if (std::fabs(p[i]) > half[i]) return false;
      continue;
    }
    const btScalar inverse = btScalar(1) / d[i];
    btScalar t0 = (-half[i] - p[i]) * inverse, t1 = (half[i] - p[i]) * inverse;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > near) {
      near = t0;
      *axis = i;
    }
    if (t1 < far) far = t1;
    if (near > far) return false;
  }
  *enter = near;
  return true;
}

}  // namespace

kit_box_ray_answer kit_box_ray(const btBoxShape& box, const btTransform& at, const btVector3& from, const btVector3& to,
                               btScalar* fraction, btVector3* normal) {
  const btVector3 half = box.getHalfExtentsWithMargin();
  const btVector3 band(KIT_BOX_RAY_BAND, KIT_BOX_RAY_BAND, KIT_BOX_RAY_BAND);
  const btVector3 grown = half + band;
  // The ray in the box's frame (v * basis is the inverse rotation of v).
  const btVector3 p = (from - at.getOrigin()) * at.getBasis();
  const btVector3 e = (to - at.getOrigin()) * at.getBasis();
  const btVector3 d = e - p;
  // Ends near the box: where Bullet stops decides.
  if (inside(p, grown) || inside(e, grown)) return KIT_BOX_RAY_ASK_BULLET;
  btScalar enter = 0;
  int axis = -1;
  if (!slabs(p, d, grown, &enter, &axis)) return KIT_BOX_RAY_MISS;
  if (!slabs(p, d, half, &enter, &axis) || axis < 0) return KIT_BOX_RAY_ASK_BULLET;
  // The entry point must lie inside its face by the band, away from the edges.
  const btVector3 q = p + d * enter;
  for (int i = 0; i < 3; ++i) {
    if (i != axis && std::fabs(q[i]) > half[i] - KIT_BOX_RAY_EDGE) return KIT_BOX_RAY_ASK_BULLET;
  }
  // A ray at a grazing angle to its face runs long inside Bullet's band before it enters.
  if (std::fabs(d[axis]) < KIT_BOX_RAY_STEEPEST * d.length()) return KIT_BOX_RAY_ASK_BULLET;
  *fraction = enter;
  const btScalar side = d[axis] > 0 ? btScalar(-1) : btScalar(1);
  *normal = at.getBasis().getColumn(axis) * side;
  return KIT_BOX_RAY_HIT;
}
