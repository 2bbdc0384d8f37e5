// Mass properties of shapes: volume, centre and inertia about the centre, for density 1, from
// closed forms for the primitives, a tetrahedron sum over the hull for convex vertices, and the
// parallel-axis rule for wrappers and containers.

#include <LinearMath/btConvexHullComputer.h>

#include <cmath>

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"

namespace {

constexpr float PI = 3.14159265358979f;

// Each use passes the same vector twice, so the result is symmetric and the order of rows and
// columns does not matter.
btMatrix3x3 outer(const btVector3& a, const btVector3& b) {
  return btMatrix3x3(a.x() * b.x(), a.x() * b.y(), a.x() * b.z(), a.y() * b.x(), a.y() * b.y(), a.y() * b.z(),
                     a.z() * b.x(), a.z() * b.y(), a.z() * b.z());
}

btMatrix3x3 scaled(const btMatrix3x3& m, btScalar s) { return btMatrix3x3(m[0] * s, m[1] * s, m[2] * s); }

btMatrix3x3 added(const btMatrix3x3& a, const btMatrix3x3& b) {
  return btMatrix3x3(a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}

btMatrix3x3 diagonal(btScalar x, btScalar y, btScalar z) { return btMatrix3x3(x, 0, 0, 0, y, 0, 0, 0, z); }

// Inertia of mass m moved a distance d away from its centre.
btMatrix3x3 parallel_axis(btScalar mass, const btVector3& d) {
  // Computes m (\|d\|² 1 - d dᵀ): distance along an axis adds nothing about that axis. Mass 3
  // moved by (2, 0, 0) adds 0 about x and 12 about y and z.
  return scaled(added(diagonal(d.length2(), d.length2(), d.length2()), scaled(outer(d, d), -1.0f)), mass);
}

// A body of revolution about the unit axis u: perpendicular and axial moments.
btMatrix3x3 about_axis(btScalar perpendicular, btScalar axial, const btVector3& u) {
  // Along u the outer product turns the perpendicular moment into the axial one. This holds only
  // for a unit u: (0, 1, 0) gives the diagonal (perpendicular, axial, perpendicular).
  return added(diagonal(perpendicular, perpendicular, perpendicular), scaled(outer(u, u), axial - perpendicular));
}

// Density is 1 throughout, so the volume also serves as the mass, and the inertia is about
// `center`. The zero defaults matter: spheres and boxes never write `center`, so core() must be
// handed a fresh result.
struct mass_result {
  btScalar volume = 0.0f;
  btVector3 center{0, 0, 0};
  btMatrix3x3 inertia = diagonal(0, 0, 0);
};

bool capsule(const kit_shape* s, mass_result* out) {
  btVector3 a = bt_vec(s->a), b = bt_vec(s->b);
  btScalar r = s->radius, length = (b - a).length();
  // A capsule without length has no direction, and any unit axis will do: the two moments below
  // are then equal, both those of a sphere.
  btVector3 u = length > 1e-6f ? (b - a) / length : btVector3(0, 1, 0);
  btScalar cylinder = PI * r * r * length, sphere = 4.0f / 3.0f * PI * r * r * r;
  // The end caps are two half spheres, each with its centroid 3r/8 beyond the segment's end. With
  // r = 1 and length 2 the offset is 1 + 0.375 = 1.375.
  btScalar half = sphere * 0.5f, offset = length * 0.5f + 3.0f * r / 8.0f;
  btScalar axial = cylinder * r * r * 0.5f + sphere * 0.4f * r * r;
  // 83/320 m r² is a half sphere's moment about its own centroid; the offset term then moves each
  // cap to the capsule's centre.
  btScalar perpendicular = cylinder * (3.0f * r * r + length * length) / 12.0f +
                           2.0f * (half * 83.0f / 320.0f * r * r + half * offset * offset);
  out->volume = cylinder + sphere;
  out->center = (a + b) * 0.5f;
  out->inertia = about_axis(perpendicular, axial, u);
  return true;
}

bool cylinder(const kit_shape* s, mass_result* out) {
  btVector3 a = bt_vec(s->a), b = bt_vec(s->b);
  btScalar r = s->radius, length = (b - a).length();
  btScalar volume = PI * r * r * length;
  out->volume = volume;
  out->center = (a + b) * 0.5f;
  out->inertia = about_axis(volume * (3.0f * r * r + length * length) / 12.0f, volume * r * r * 0.5f, (b - a) / length);
  return true;
}

// Tetrahedra from a point inside the hull to every hull face triangle: volume, first and second
// moments summed, then moved to the centre.
bool hull(const kit_shape* s, mass_result* out) {
  btConvexHullComputer computer;
  computer.compute(&s->vertices[0][0], sizeof(btVector3), int(s->vertices.size()), 0.0f, 0.0f);
  // A solid has at least four faces; this also keeps the average below from dividing by zero
  // vertices.
  if (computer.faces.size() < 4) return false;
  btVector3 reference(0, 0, 0);
  for (int i = 0; i < computer.vertices.size(); ++i) reference += computer.vertices[i];
  reference /= btScalar(computer.vertices.size());
  btScalar volume = 0.0f;
  btVector3 first(0, 0, 0);
  btMatrix3x3 second = diagonal(0, 0, 0);
  for (int f = 0; f < computer.faces.size(); ++f) {
    const btConvexHullComputer::Edge* edge = &computer.edges[computer.faces[f]];
    int apex = edge->getSourceVertex();
    // Fans each face from its first vertex: the walk stops at the edge that returns to the apex,
    // so a face of n corners gives n - 2 triangles.
    for (edge = edge->getNextEdgeOfFace(); edge->getTargetVertex() != apex; edge = edge->getNextEdgeOfFace()) {
      btVector3 p = computer.vertices[apex] - reference;
      btVector3 q = computer.vertices[edge->getSourceVertex()] - reference;
      btVector3 t = computer.vertices[edge->getTargetVertex()] - reference;
      // Six times the tetrahedron's signed volume. The sums below are linear in it, so a reversed
      // winding flips them all together.
      btScalar det = p.dot(q.cross(t));
      volume += det / 6.0f;
      first += (p + q + t) * (det / 24.0f);
      btVector3 sum = p + q + t;
      btMatrix3x3 moments = added(added(outer(p, p), outer(q, q)), added(outer(t, t), outer(sum, sum)));
      second = added(second, scaled(moments, det / 120.0f));
    }
  }
  if (volume < 0.0f) {  // faces wound the other way round
    volume = -volume;
    first = -first;
    second = scaled(second, -1.0f);
  }
  if (volume <= 1e-12f) return false;
  btVector3 centroid = first / volume;
  // The second moment was summed about the reference point; taking off volume times c cᵀ moves it
  // to the centroid.
  btMatrix3x3 covariance = added(second, scaled(outer(centroid, centroid), -volume));
  btScalar trace = covariance[0][0] + covariance[1][1] + covariance[2][2];
  out->volume = volume;
  out->center = reference + centroid;
  // Inertia is the trace on the diagonal less the covariance. A unit cube has 1/12 per axis, so
  // 1/4 - 1/12 = 1/6.
  out->inertia = added(diagonal(trace, trace, trace), scaled(covariance, -1.0f));
  return true;
}

bool core(const kit_shape* s, mass_result* out);

// The child's result is moved in place, so nested wrappers compose from the inside out. The
// inertia is about the centre, so only the rotation changes it.
bool placed(const kit_shape* s, mass_result* out) {
  if (!core(s->child, out)) return false;
  btTransform t = bt_transform(s->placement);
  const btMatrix3x3& r = t.getBasis();
  out->center = t * out->center;
  out->inertia = r * out->inertia * r.transpose();
  return true;
}

// Children of one density: masses follow volumes; inertias move to the common centre.
bool container(const kit_shape* s, mass_result* out) {
  // The parts are kept for a second pass, since the common centre is known only once all volumes
  // are summed.
  kit_vector<mass_result> parts;
  btScalar volume = 0.0f;
  btVector3 weighted(0, 0, 0);
  for (const kit_shape* child : s->children) {
    mass_result part;
    // Children without a volume are skipped and do not fail the whole. The enabled bits are not
    // consulted, so disabled children count too.
    if (!core(child, &part)) continue;
    parts.push_back(part);
    volume += part.volume;
    weighted += part.center * part.volume;
  }
  if (volume <= 0.0f) return false;
  out->volume = volume;
  // Volumes 1 at x = 0 and 3 at x = 4 put the centre at x = 3; the loop below then adds 1 · 9 + 3
  // · 1 = 12 to the y and z moments.
  out->center = weighted / volume;
  out->inertia = diagonal(0, 0, 0);
  for (const mass_result& part : parts) {
    out->inertia = added(out->inertia, added(part.inertia, parallel_axis(part.volume, part.center - out->center)));
  }
  return true;
}

bool core(const kit_shape* s, mass_result* out) {
  switch (s->type) {
    case KIT_SHAPE_SPHERE: {
      btScalar r = s->radius;
      out->volume = 4.0f / 3.0f * PI * r * r * r;
      btScalar i = 0.4f * out->volume * r * r;
      out->inertia = diagonal(i, i, i);
      return true;
    }
    case KIT_SHAPE_BOX: {
      btVector3 h = bt_vec(s->half_extents);
      out->volume = 8.0f * h.x() * h.y() * h.z();
      // The usual m/12 over full sides becomes m/3 over half extents. Half extents (1, 2, 3) give
      // volume 48, and 16 · (4 + 9) = 208 about x.
      btScalar m = out->volume / 3.0f;
      out->inertia = diagonal(m * (h.y() * h.y() + h.z() * h.z()), m * (h.x() * h.x() + h.z() * h.z()),
                              m * (h.x() * h.x() + h.y() * h.y()));
      return out->volume > 0.0f;
    }
    case KIT_SHAPE_CAPSULE: return capsule(s, out);
    case KIT_SHAPE_CYLINDER: return cylinder(s, out);
    case KIT_SHAPE_CONVEX_VERTICES: return hull(s, out);
    case KIT_SHAPE_TRANSLATE:
    case KIT_SHAPE_TRANSFORM: return placed(s, out);
    case KIT_SHAPE_BV_TREE:
    case KIT_SHAPE_BOUNDING_VOLUME: return core(s->child, out);
    case KIT_SHAPE_LIST:
    case KIT_SHAPE_COLLECTION: return container(s, out);
    default: return false;
  }
}

}  // namespace

bool kit_shape_compute_mass_properties(const kit_shape* shape, float mass, kit_mass_properties* out) {
  mass_result r;
  // The finite test is needed beside the sign test, as NaN would pass `mass <= 0`.
  if (!shape || !std::isfinite(mass) || mass <= 0.0f) return kit_fail("no shape or mass %g", mass);
  // The volume is tested again because spheres, capsules and cylinders report success even with a
  // zero radius. `out` is written only after this point.
  if (!core(shape, &r) || r.volume <= 0.0f) return kit_fail("shape type %d has no volume", shape->type);
  // Inertia grows linearly with density while the centre does not depend on it, so only the
  // inertia is scaled.
  btScalar density = mass / r.volume;
  out->volume = r.volume;
  out->mass = mass;
  out->center_of_mass = kit_from_bt(r.center);
  out->inertia = kit_from_bt(scaled(r.inertia, density));
  return true;
}
