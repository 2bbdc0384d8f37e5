/*
 * Answers containment, overlap, distance and intersection questions about boxes, planes, segments,
 * cones, cylinders and flat polygons, and builds the shapes needed for them. The box functions
 * share one corner numbering, held in corner_bit, corner_index and BOX_EDGES, which must change
 * together. Lines are cut against axis-aligned boxes by one slab routine, and 3D segment distances
 * rest on one clamped parameter. Results go out through references or caller arrays; polygon work
 * uses fixed stack buffers and sets a message when they are too small. Matrices are taken to be
 * pure rotations, and cone and cylinder axes to have unit length.
 */
#include "base/geometry.h"

#include <cfloat>
#include <utility>

#include "base/message.h"

namespace {

// Component k (0 x, 1 y, 2 z) of a vector.
float& component(vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
float component(const vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// Which bound (1 = maximum) corner c takes on axis k, in the shared corner numbering.
int corner_bit(int c, int k) {
  // Corners 0 to 3 run (max x, max y), (max x, min y), (min x, min y), (min x, max y) at minimum
  // z; 4 to 7 repeat them at maximum z.
  int xy = c & 3;
  if (k == 0) return xy <= 1 ? 1 : 0;
  if (k == 1) return (xy == 0 || xy == 3) ? 1 : 0;
  return c >= 4 ? 1 : 0;
}

// The twelve box edges: two corners and the axis along which they differ.
struct box_edge {
  int a, b, axis;
};
// Edge {0, 3, 0}, for example, joins (max x, max y) to (min x, max y), so it runs along x.
constexpr box_edge BOX_EDGES[12] = {{0, 3, 0}, {1, 2, 0}, {4, 7, 0}, {5, 6, 0}, {0, 1, 1}, {3, 2, 1},
                                    {4, 5, 1}, {7, 6, 1}, {0, 4, 2}, {1, 5, 2}, {2, 6, 2}, {3, 7, 2}};

// The corner index whose bounds on x, y, z are the given bits.
int corner_index(int bx, int by, int bz) {
  // The inverse of corner_bit: bits 1, 0, 1 give 1 + 4 = 5, the corner at max x, min y, max z.
  static const int xy_index[2][2] = {{2, 3}, {1, 0}};  // [max x][max y]
  return xy_index[bx][by] + (bz ? 4 : 0);
}

// Narrows [t0, t1] to the part of the line start + t d inside the box (slab test); false when
// nothing is left.
bool line_box_range(const vector3& start, const vector3& d, const vector3& min, const vector3& max, float& t0,
                    float& t1) {
  // The caller sets the starting range: 0..1 for a segment, 0..FLT_MAX for a ray. Both may already
  // be narrowed when the result is false. For a start of -1, a step of 4 and a slab of 0..1, the
  // range becomes 0.25..0.5.
  for (int k = 0; k < 3; ++k) {
    float s = component(start, k), dk = component(d, k);
    float lo = component(min, k), hi = component(max, k);
    // A line parallel to the slab is either inside it for its whole length or never; dividing by 0
    // could give NaN here.
    if (dk == 0.0f) {
      if (s < lo || s > hi) return false;
      continue;
    }
    float a = (lo - s) / dk, b = (hi - s) / dk;
    if (a > b) std::swap(a, b);
    t0 = float_max(t0, a);
    t1 = float_min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// Parameter in [0, 1] of the point of a + s ab nearest to p; -1 for a zero-length segment.
float segment_parameter(const vector3& p, const vector3& a, const vector3& ab) {
  float length_squared = vector3_length_squared(ab);
  // The clamped result is never negative, so -1 cannot be mistaken for a real parameter.
  if (length_squared <= 0.0f) return -1.0f;
  return float_clamp(vector3_dot(p - a, ab) / length_squared, 0.0f, 1.0f);
}

// Largest cosine between the axis and (p - apex) over the edge p0-p1; the cosine along a line
// has a single critical point, so the endpoints and that point decide.
float edge_max_cosine(const vector3& p0, const vector3& p1, const vector3& apex, const vector3& axis) {
  // With these products the cosine at t is (alpha + beta t) / sqrt(gamma + 2 delta t + eps t²), so
  // no point has to be built for each evaluation.
  vector3 w0 = p0 - apex, d = p1 - p0;
  float alpha = vector3_dot(axis, w0), beta = vector3_dot(axis, d);
  float gamma = vector3_dot(w0, w0), delta = vector3_dot(w0, d), eps = vector3_dot(d, d);
  auto cosine_at = [&](float t) {
    float length_squared = gamma + 2.0f * delta * t + eps * t * t;
    // A point on the apex has no direction; 1 makes it count as inside the cone.
    return length_squared > 0.0f ? (alpha + beta * t) / std::sqrt(length_squared) : 1.0f;
  };
  float best = float_max(cosine_at(0.0f), cosine_at(1.0f));
  // Setting the derivative to zero leaves a linear equation in t, because the square terms cancel.
  // The solution may be a minimum, which is harmless as the endpoints are compared as well.
  float denominator = beta * delta - alpha * eps;
  if (denominator != 0.0f) {
    float t = (alpha * delta - beta * gamma) / denominator;
    if (t > 0.0f && t < 1.0f) best = float_max(best, cosine_at(t));
  }
  return best;
}

// Side 1 is the maximum face. An eye exactly in the plane of a face does not see it.
bool box_face_visible(const vector3& eye, const vector3& min, const vector3& max, int axis, int side) {
  return side ? component(eye, axis) > component(max, axis) : component(eye, axis) < component(min, axis);
}

}  // namespace

// ---- axis-aligned boxes ----

void bbox_set_empty(bbox& box) {
  // Inverted limits make the first added point set both bounds, and no finite point lies inside
  // until then.
  box.min = {FLT_MAX, FLT_MAX, FLT_MAX};
  box.max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
}

void bbox_add_point_min_max(vector3& min, vector3& max, const vector3& p) {
  min = {float_min(min.x, p.x), float_min(min.y, p.y), float_min(min.z, p.z)};
  max = {float_max(max.x, p.x), float_max(max.y, p.y), float_max(max.z, p.z)};
}

void bbox_add_point(bbox& box, const vector3& p) { bbox_add_point_min_max(box.min, box.max, p); }

// `other` must not be an empty box: its corners are added as plain points, so the inverted limits
// would stretch the result over the whole float range.
void bbox_min_max_add_bbox(vector3& min, vector3& max, const bbox& other) {
  bbox_add_point_min_max(min, max, other.min);
  bbox_add_point_min_max(min, max, other.max);
}

bool bbox_contains_point(const bbox& box, const vector3& p) {
  return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
         p.z <= box.max.z;
}

void bbox_corner(vector3& out, int index, const vector3& min, const vector3& max) {
  // Indices beyond 7 wrap around.
  int c = index & 7;
  for (int k = 0; k < 3; ++k) component(out, k) = component(corner_bit(c, k) ? max : min, k);
}

void bbox_corners(vector3 out[BBOX_CORNER_COUNT], const vector3& a, const vector3& b) {
  for (int c = 0; c < BBOX_CORNER_COUNT; ++c) bbox_corner(out[c], c, a, b);
}

void bbox_octant_corners(const vector3& direction, int& nearest, int& farthest) {
  // A zero component counts as positive. Direction (1, -1, 0) gives bits 1, 0, 1, so the farthest
  // corner is 5 and the nearest is the opposite corner, 3.
  int bx = direction.x >= 0.0f, by = direction.y >= 0.0f, bz = direction.z >= 0.0f;
  farthest = corner_index(bx, by, bz);
  nearest = corner_index(!bx, !by, !bz);
}

int bbox_silhouette(vector3 out[BBOX_SILHOUETTE_MAX], const vector3& eye, const vector3& min, const vector3& max) {
  // Outline edges border one face the eye sees and one it does not.
  int edges[BBOX_SILHOUETTE_MAX][2];
  int edge_count = 0;
  for (const box_edge& e : BOX_EDGES) {
    // An edge borders two faces, perpendicular to the two other axes, and the bits of either end
    // tell which sides those are. An eye that sees one face leaves 4 outline edges; two or three
    // visible faces leave 6.
    int k1 = (e.axis + 1) % 3, k2 = (e.axis + 2) % 3;
    if (box_face_visible(eye, min, max, k1, corner_bit(e.a, k1)) ==
        box_face_visible(eye, min, max, k2, corner_bit(e.a, k2)))
      continue;
    if (edge_count == BBOX_SILHOUETTE_MAX) return 0;
    edges[edge_count][0] = e.a;
    edges[edge_count][1] = e.b;
    ++edge_count;
  }
  // An eye inside the box sees no face, so there are no edges and the result is 0.
  if (edge_count < 3) return 0;
  // Walk the closed outline from the first edge.
  bool used[BBOX_SILHOUETTE_MAX] = {};
  // The edges come in table order, so they are chained by shared corners. The winding of the
  // result depends on the first edge and is not fixed.
  used[0] = true;
  int order[BBOX_SILHOUETTE_MAX];
  order[0] = edges[0][0];
  int current = edges[0][1];
  for (int n = 1; n < edge_count; ++n) {
    order[n] = current;
    int next = -1;
    for (int e = 0; e < edge_count && next < 0; ++e) {
      if (used[e]) continue;
      if (edges[e][0] == current) next = edges[e][1];
      if (edges[e][1] == current) next = edges[e][0];
      if (next >= 0) used[e] = true;
    }
    if (next < 0) return 0;
    current = next;
  }
  // The last edge must lead back to the first corner; otherwise the edges form no single loop.
  if (current != order[0]) return 0;
  for (int n = 0; n < edge_count; ++n) bbox_corner(out[n], order[n], min, max);
  return edge_count;
}

float bbox_closest_point(vector3& out, const vector3& min, const vector3& max, const vector3& p) {
  // A point inside the box is its own closest point, at distance 0.
  out = {float_clamp(p.x, min.x, max.x), float_clamp(p.y, min.y, max.y), float_clamp(p.z, min.z, max.z)};
  return vector3_distance_squared(out, p);
}

float bbox_distance_squared(const vector3& min, const vector3& max, const vector3& p) {
  vector3 closest;
  return bbox_closest_point(closest, min, max, p);
}

float bbox_distance_squared_xz(const vector3& min, const vector3& max, const vector3& p) {
  vector3 closest;
  // Each axis is clamped on its own, so the height of p has no effect on the x and z used below.
  bbox_closest_point(closest, min, max, p);
  return vector3_distance_squared_xz(closest, p);
}

bool bbox_within_radius_xz(const vector3& min, const vector3& max, const vector3& p, float radius) {
  return bbox_distance_squared_xz(min, max, p) <= radius * radius;
}

bool bbox_intersects_sphere(const vector3& min, const vector3& max, const vector3& centre, float r) {
  return bbox_distance_squared(min, max, centre) <= r * r;
}

bool bbox_intersects_cone(const vector3& min, const vector3& max, const vector3& apex, const vector3& axis,
                          float cos_half_angle) {
  // The cone has no far end: it reaches from the apex without limit. The cheap tests come first,
  // and they also cover the cases where no edge decides: apex inside the box, or axis passing
  // through it.
  if (bbox_contains_point({min, max}, apex)) return true;
  float t0 = 0.0f, t1 = FLT_MAX;
  if (line_box_range(apex, axis, min, max, t0, t1)) return true;
  // Otherwise the point of the box nearest in angle to the axis lies on an edge.
  vector3 corners[BBOX_CORNER_COUNT];
  bbox_corners(corners, min, max);
  for (const box_edge& e : BOX_EDGES)
    if (edge_max_cosine(corners[e.a], corners[e.b], apex, axis) >= cos_half_angle) return true;
  return false;
}

// Touching boxes overlap here, unlike in bbox16_overlap.
bool bbox_overlap(const bbox& a, const bbox& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
         b.min.z <= a.max.z;
}

bool bbox_intersection(bbox& out, const bbox& a, const bbox& b) {
  // `out` keeps its old value when there is no overlap. Boxes that just touch give a box of zero
  // thickness.
  if (!bbox_overlap(a, b)) return false;
  out.min = {float_max(a.min.x, b.min.x), float_max(a.min.y, b.min.y), float_max(a.min.z, b.min.z)};
  out.max = {float_min(a.max.x, b.max.x), float_min(a.max.y, b.max.y), float_min(a.max.z, b.max.z)};
  return true;
}

// The result encloses the turned box and is usually larger: half extents of (1, 1, 1) turned 45
// degrees about the up axis give about 1.414 on x and z. Transforming a result again lets it grow
// further, so start from the original box.
void bbox_center_extents_world(vector3& centre, vector3& extents, const bbox& box, const matrix33& m,
                               const vector3& position) {
  vector3 local_centre = (box.min + box.max) * 0.5f;
  vector3 half = (box.max - box.min) * 0.5f;
  centre = vector3_to_world(local_centre, position, m);
  // Each world half extent sums the local ones through the absolute rotation.
  for (int k = 0; k < 3; ++k)
    component(extents, k) = std::fabs(component(m.right, k)) * half.x + std::fabs(component(m.up, k)) * half.y +
                            std::fabs(component(m.forward, k)) * half.z;
}

void bbox_transform_min_max(vector3& out_min, vector3& out_max, const vector3& min, const vector3& max,
                            const matrix33& m, const vector3& position) {
  vector3 centre, extents;
  bbox_center_extents_world(centre, extents, {min, max}, m, position);
  out_min = centre - extents;
  out_max = centre + extents;
}

void bbox_transform(bbox& out, const bbox& box, const matrix33& m, const vector3& position) {
  bbox_transform_min_max(out.min, out.max, box.min, box.max, m, position);
}

void bbox_transform_about_point(bbox& out, const bbox& box, const matrix33& m, const vector3& pivot) {
  // This offset makes the pivot map to itself: R p + pivot - R pivot equals R (p - pivot) + pivot.
  bbox_transform(out, box, m, pivot - vector3_rotated(pivot, m));
}

void bbox_to_local(bbox& out, const matrix33& m, const vector3& origin, const bbox& box) {
  matrix33 inverse;
  // The transpose inverts a rotation only; a matrix with scale would give a wrong box.
  matrix33_transpose_to(inverse, m);
  bbox_transform(out, box, inverse, -vector3_unrotated(origin, m));
}

void bbox_sweep(bbox& box, const vector3& displacement) {
  // Both moved corners are taken before the box changes. For 0..1 moved by 3 the result is 0..4;
  // if the maximum were moved after the first add, it would already be 3 and end at 6.
  vector3 moved_min = box.min + displacement, moved_max = box.max + displacement;
  bbox_add_point(box, moved_min);
  bbox_add_point(box, moved_max);
}

// ---- bbox16 ----

namespace {

int16_t to_int16(float v) {
  // Limits come before the cast because converting a float that does not fit is undefined.
  if (!(v > -32768.0f)) return -32768;  // also NaN
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

}  // namespace

void bbox16_from_min_max(bbox16& out, const vector3& min, const vector3& max) {
  for (int k = 0; k < 3; ++k) {
    // Steps are 1/16 unit, rounded outwards so the small box encloses the original: 1.03 * 16 =
    // 16.48 becomes 16 as a minimum and 17 as a maximum. Coordinates from -2048 to 2047.9375 fit;
    // others are held at the limits.
    out.min[k] = to_int16(std::floor(component(min, k) * 16.0f));
    out.max[k] = to_int16(std::ceil(component(max, k) * 16.0f));
  }
}

void bbox16_to_min_max(const bbox16& box, vector3& min, vector3& max) {
  for (int k = 0; k < 3; ++k) {
    component(min, k) = box.min[k] * 0.0625f;
    component(max, k) = box.max[k] * 0.0625f;
  }
}

// Strict comparisons: boxes that merely share a face do not overlap.
bool bbox16_overlap(const bbox16& a, const bbox16& b) {
  for (int k = 0; k < 3; ++k)
    if (!(a.min[k] < b.max[k] && b.min[k] < a.max[k])) return false;
  return true;
}

void bbox16_add(bbox16& box, const bbox16& other) {
  for (int k = 0; k < 3; ++k) {
    if (other.min[k] < box.min[k]) box.min[k] = other.min[k];
    if (other.max[k] > box.max[k]) box.max[k] = other.max[k];
  }
}

// ---- oriented boxes ----

bool obb_separated_relative(const vector3& half_a, const vector3& half_b, const matrix33& rotation_b_in_a,
                            const vector3& offset_in_a) {
  // Separating axis test over 15 directions: three axes of A, three of B and their nine cross
  // products. A gap on any one proves the boxes apart. For nearly parallel edges the cross product
  // shrinks to rounding noise, and this margin keeps such noise from passing as a gap.
  constexpr float PARALLEL_GUARD = 1e-6f;
  const vector3* rows[3] = {&rotation_b_in_a.right, &rotation_b_in_a.up, &rotation_b_in_a.forward};
  // r[i][j] = A axis i . B axis j.
  float r[3][3], abs_r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = component(*rows[j], i);
      abs_r[i][j] = std::fabs(r[i][j]) + PARALLEL_GUARD;
    }
  const float a[3] = {half_a.x, half_a.y, half_a.z};
  const float b[3] = {half_b.x, half_b.y, half_b.z};
  const float t[3] = {offset_in_a.x, offset_in_a.y, offset_in_a.z};
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > a[i] + b[0] * abs_r[i][0] + b[1] * abs_r[i][1] + b[2] * abs_r[i][2]) return true;
  for (int j = 0; j < 3; ++j) {
    // The offset projected on axis j of B, using B's axes as seen from A.
    float projection = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(projection) > a[0] * abs_r[0][j] + a[1] * abs_r[1][j] + a[2] * abs_r[2][j] + b[j]) return true;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // The offset along the cross product of A's axis i and B's axis j. That axis is not
      // normalised, which does not matter since distance and reach scale alike.
      float distance = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      float reach = a[i1] * abs_r[i2][j] + a[i2] * abs_r[i1][j] + b[j1] * abs_r[i][j2] + b[j2] * abs_r[i][j1];
      if (distance > reach) return true;
    }
  }
  return false;
}

bool obb_overlap(const obb& a, const obb& b) {
  // Boxes whose bounding spheres lie apart cannot meet: the common far pair skips the axis tests.
  const float reach = vector3_length(a.half_extents) + vector3_length(b.half_extents);
  if (vector3_distance_squared(a.centre, b.centre) > reach * reach) return false;
  matrix33 relative;
  // Everything is turned into the frame of A, where A is axis-aligned and centred at 0.
  relative.right = vector3_unrotated(b.orientation.right, a.orientation);
  relative.up = vector3_unrotated(b.orientation.up, a.orientation);
  relative.forward = vector3_unrotated(b.orientation.forward, a.orientation);
  vector3 offset = vector3_unrotated(b.centre - a.centre, a.orientation);
  return !obb_separated_relative(a.half_extents, b.half_extents, relative, offset);
}

bool obb_box_overlap(const obb& a, const bbox& b) {
  // The orientation keeps its default, which has to be the identity for this box to be
  // axis-aligned.
  obb box;
  box.centre = (b.min + b.max) * 0.5f;
  box.half_extents = (b.max - b.min) * 0.5f;
  return obb_overlap(a, box);
}

bool obb_contains_point(const vector3& p, const vector3& origin, const matrix33& orientation, const vector3& min,
                        const vector3& max) {
  // The bounds are in the local frame and need not be centred on `origin`.
  vector3 local = p;
  vector3_to_local(local, origin, orientation);
  return bbox_contains_point({min, max}, local);
}

// ---- planes and convex volumes ----

bool plane_from_points(plane& out, const vector3& p0, const vector3& p1, const vector3& p2) {
  // The order of the points sets the facing: (0,0,0), (1,0,0), (0,1,0) gives a normal of +z.
  vector3 normal = vector3_cross(p1 - p0, p2 - p0);
  float length = vector3_length(normal);
  // The length is twice the triangle's area, so points on a line are refused, as are tiny
  // triangles. `out` then stays as it was.
  if (length < VECTOR_ZERO_EPSILON) return false;
  plane_from_normal_point(out, normal * (1.0f / length), p0);
  return true;
}

void plane_transform(plane& out, const plane& in, const matrix33& orientation, const vector3& position) {
  // Brings a plane into the local frame: putting p = R q + position into n.p + d = 0 adds
  // n.position to d. It is computed before the normal is written, so `out` may be the same plane
  // as `in`.
  float d = in.d + vector3_dot(in.normal, position);
  out.normal = vector3_unrotated(in.normal, orientation);
  out.d = d;
}

bool segment_plane_intersection(vector3& out, const vector3& start, const vector3& direction, const plane& pl) {
  float distance = vector3_distance_to_plane(start, pl);
  float denominator = vector3_dot(pl.normal, direction);
  // A segment parallel to the plane hits only if it lies in it, and then its start is the answer.
  if (denominator == 0.0f) {
    if (distance != 0.0f) return false;
    out = start;
    return true;
  }
  // `direction` spans the whole segment, so t runs 0..1. A start 2 above the plane with a step of
  // -4 along the normal gives t = 0.5.
  float t = -distance / denominator;
  if (t < 0.0f || t > 1.0f) return false;
  out = start + direction * t;
  return true;
}

void view_frustum_init(view_frustum& f) {
  f.plane_count = 0;
  vector3_zero(f.origin);
}

void view_params_reset(view_params& out) {
  out.value[0] = 10.0f;
  out.value[1] = 1.6f;
  out.value[2] = 0.1f;
  out.value[3] = 0.1f;
}

// ---- segments, rays, spheres, cylinders ----

float segment_closest_point(vector3& out, const vector3& p, const vector3& a, const vector3& b) {
  // Returns the distance from a to the closest point, not the distance to p. For a at 0, b at
  // (10,0,0) and p at (4,3,0), the result is 4.
  vector3 ab = b - a;
  float t = segment_parameter(p, a, ab);
  if (t < 0.0f) {
    out = a;
    return 0.0f;
  }
  out = a + ab * t;
  return t * vector3_length(ab);
}

float point_segment_distance_squared_t(float& t, const vector3& p, const vector3& a, const vector3& b) {
  vector3 ab = b - a;
  t = segment_parameter(p, a, ab);
  if (t < 0.0f) {
    // Both ends coincide, so any t names the same point; callers still get one within 0..1.
    t = 0.5f;
    return vector3_distance_squared(p, a);
  }
  return vector3_distance_squared(p, a + ab * t);
}

float point_segment_distance_squared(const vector3& p, const vector3& a, const vector3& b) {
  float t;
  return point_segment_distance_squared_t(t, p, a, b);
}

float segment_closest_point_2d(vector2& out, vector2 a, vector2 b, vector2 p) {
  vector2 ab = b - a;
  float length_squared = vector2_dot(ab, ab);
  float t = length_squared > 0.0f ? float_clamp(vector2_dot(p - a, ab) / length_squared, 0.0f, 1.0f) : 0.0f;
  out = a + ab * t;
  // The squared distance to p, unlike the 3D version, which returns the length along the segment.
  return vector2_distance_squared(out, p);
}

vector2 vector2_closest_point_on_segment(vector2 p, vector2 a, vector2 b) {
  vector2 out;
  segment_closest_point_2d(out, a, b, p);
  return out;
}

float ray_closest_point(vector3& out, const vector3& p, const vector3& start, const vector3& direction) {
  float length_squared = vector3_length_squared(direction);
  // s counts multiples of `direction`, so it is a distance only for a unit direction. Points
  // behind the start give the start itself.
  float s = length_squared > 0.0f ? float_max(0.0f, vector3_dot(p - start, direction) / length_squared) : 0.0f;
  out = start + direction * s;
  return s;
}

bool segment_point_test(vector3& out, const vector3& a, const vector3& b, const vector3& p, float limit) {
  // `out` is set even when the point turns out to be too far away.
  segment_closest_point(out, p, a, b);
  return vector3_within_distance(out, p, limit);
}

bool segment_sphere_intersect(vector3& out, const vector3& a, const vector3& b, const vector3& centre, float r) {
  vector3 m = a - centre;
  float c = vector3_dot(m, m) - r * r;
  // A start inside the sphere is itself the hit, not the place where the segment leaves.
  if (c <= 0.0f) {
    out = a;
    return true;
  }
  vector3 d = b - a;
  float dd = vector3_dot(d, d);
  float half_b = vector3_dot(m, d);
  float discriminant = half_b * half_b - dd * c;
  // Rejecting a zero-length segment here also keeps the division below valid.
  if (dd <= 0.0f || discriminant < 0.0f) return false;
  // The start lies outside, so both crossings share a sign; the nearer one must lie in [0, 1].
  float t = (-half_b - std::sqrt(discriminant)) / dd;
  // Rejects a sphere behind the start or beyond the end. From 0 to 10 on x with a sphere of radius
  // 1 at 5, t = (50 - 10) / 100 = 0.4, a hit at x = 4.
  if (t < 0.0f || t > 1.0f) return false;
  out = a + d * t;
  return true;
}

bool segment_cylinder_hit(const vector3& a, const vector3& b, const vector3& centre, const vector3& axis, float length,
                          float radius, vector3& out) {
  vector3 d = b - a, m = a - centre;
  // The range of t is cut first by the caps and then by the round side; what is left lies inside
  // the cylinder. `centre` is the middle of the axis, so each cap is half the length away.
  float t0 = 0.0f, t1 = 1.0f;
  // Between the two caps.
  float half = 0.5f * length;
  float s0 = vector3_dot(m, axis), sd = vector3_dot(d, axis);
  if (sd == 0.0f) {
    if (std::fabs(s0) > half) return false;
  } else {
    float u0 = (-half - s0) / sd, u1 = (half - s0) / sd;
    if (u0 > u1) std::swap(u0, u1);
    t0 = float_max(t0, u0);
    t1 = float_min(t1, u1);
  }
  // Within the radius of the axis.
  vector3 mr = m - axis * s0, dr = d - axis * sd;
  float qa = vector3_dot(dr, dr), qb = vector3_dot(mr, dr), qc = vector3_dot(mr, mr) - radius * radius;
  // The segment runs along the axis or has no length, so its distance from the axis is constant
  // and one check decides.
  if (qa == 0.0f) {
    if (qc > 0.0f) return false;
  } else {
    float discriminant = qb * qb - qa * qc;
    if (discriminant < 0.0f) return false;
    float root = std::sqrt(discriminant);
    t0 = float_max(t0, (-qb - root) / qa);
    t1 = float_min(t1, (-qb + root) / qa);
  }
  if (t0 > t1) return false;
  // The entry point, or `a` when the segment starts inside.
  out = a + d * t0;
  return true;
}

bool segment_clip_box(const bbox& box, vector3& start, vector3& end) {
  vector3 d = end - start;
  float t0 = 0.0f, t1 = 1.0f;
  if (!line_box_range(start, d, box.min, box.max, t0, t1)) return false;
  // Both new ends are measured from the old start, so it is saved before being overwritten.
  vector3 s = start;
  start = s + d * t0;
  end = s + d * t1;
  return true;
}

bool segment_intersects_box(const vector3& start, const vector3& end, const vector3& min, const vector3& max,
                            vector3& out) {
  vector3 d = end - start;
  float t0 = 0.0f, t1 = 1.0f;
  if (!line_box_range(start, d, min, max, t0, t1)) return false;
  // The entry point, or `start` when that already lies in the box.
  out = start + d * t0;
  return true;
}

// ---- polygons ----

namespace {

// A distance when merging points, but compared with a cross product when clipping: there it stands
// for distance times edge length, so an edge of length 10 allows just a tenth of it.
constexpr float POLYGON_TOLERANCE = 0.0001f;

float cross2(vector2 a, vector2 b) { return a.x * b.y - a.y * b.x; }

// Twice the area, positive for a counter-clockwise outline.
float signed_area2(int n, const vector2* p) {
  float area = 0.0f;
  for (int i = 0; i < n; ++i) area += cross2(p[i], p[(i + 1) % n]);
  return area;
}

// One Sutherland-Hodgman pass against the edge e0-e1 (inside where side x cross >= -tol).
int clip_against_edge(const vector2* in, int n, vector2 e0, vector2 e1, float side, vector2* out, int capacity) {
  vector2 edge = e1 - e0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    vector2 p = in[i], q = in[(i + 1) % n];
    float dp = side * cross2(edge, p - e0), dq = side * cross2(edge, q - e0);
    bool p_in = dp >= -POLYGON_TOLERANCE, q_in = dq >= -POLYGON_TOLERANCE;
    if (p_in) {
      if (count == capacity) return -1;
      out[count++] = p;
    }
    // An edge that changes sides adds its crossing point. With dp = 3 and dq = -1 that is 3/4 of
    // the way from p to q. The divisor cannot be 0, as only one of the two passes the tolerance.
    if (p_in != q_in) {
      if (count == capacity) return -1;
      out[count++] = p + (q - p) * (dp / (dp - dq));
    }
  }
  return count;
}

// Drops points closer than the tolerance to their predecessor (cyclically).
int merge_close_points(vector2* p, int n) {
  // Works in place, since the write position never passes the read position. The loop after it
  // compares the tail with the first point to close the ring.
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (count == 0 || vector2_distance_squared(p[i], p[count - 1]) > POLYGON_TOLERANCE * POLYGON_TOLERANCE)
      p[count++] = p[i];
  while (count > 1 && vector2_distance_squared(p[count - 1], p[0]) <= POLYGON_TOLERANCE * POLYGON_TOLERANCE) --count;
  return count;
}

}  // namespace

// Returns the number of points, 0 when no area is left, or -1 with a message. `out` is written
// only on success, and the result keeps the subject's winding.
int polygon_clip_convex(int n, const vector2* subject, int m, const vector2* clip, vector2* out, int capacity) {
  if (n > POLYGON_MAX_POINTS || m > POLYGON_MAX_POINTS) {
    msg_set("polygon_clip_convex: more than %d points", POLYGON_MAX_POINTS);
    return -1;
  }
  if (n < 3 || m < 3) return 0;
  // Each pass reads one buffer and writes the other, and `current` names the latest result.
  vector2 buffers[2][POLYGON_MAX_POINTS];
  for (int i = 0; i < n; ++i) buffers[0][i] = subject[i];
  int count = n, current = 0;
  // Makes the inside test work for either winding of the clip polygon, which must be convex.
  float side = signed_area2(m, clip) < 0.0f ? -1.0f : 1.0f;
  for (int e = 0; e < m && count > 0; ++e) {
    count = clip_against_edge(buffers[current], count, clip[e], clip[(e + 1) % m], side, buffers[1 - current],
                              POLYGON_MAX_POINTS);
    if (count < 0) {
      msg_set("polygon_clip_convex: result exceeds %d points", POLYGON_MAX_POINTS);
      return -1;
    }
    current = 1 - current;
  }
  count = merge_close_points(buffers[current], count);
  if (count < 3) return 0;
  if (count > capacity) {
    msg_set("polygon_clip_convex: %d points do not fit in %d", count, capacity);
    return -1;
  }
  for (int i = 0; i < count; ++i) out[i] = buffers[current][i];
  return count;
}

namespace {

// Inside or on triangle a-b-c (counter-clockwise). A point on an edge must block the ear too,
// or a reflex vertex touching the cut would leave part of the triangle outside the outline.
bool in_triangle_closed(vector2 p, vector2 a, vector2 b, vector2 c) {
  return cross2(b - a, p - a) >= 0.0f && cross2(c - b, p - b) >= 0.0f && cross2(a - c, p - c) >= 0.0f;
}

bool same_point(vector2 a, vector2 b) { return a.x == b.x && a.y == b.y; }

bool is_ear(const vector2* p, const int* ring, int count, int i) {
  vector2 a = p[ring[(i + count - 1) % count]], b = p[ring[i]], c = p[ring[(i + 1) % count]];
  // A reflex or straight corner cannot be cut off.
  if (cross2(b - a, c - b) <= 0.0f) return false;
  for (int j = 0; j < count; ++j) {
    vector2 q = p[ring[j]];
    // Compared by position, not index, so a second vertex at the same place as a corner does not
    // block the ear.
    if (same_point(q, a) || same_point(q, b) || same_point(q, c)) continue;
    if (in_triangle_closed(q, a, b, c)) return false;
  }
  return true;
}

}  // namespace

// Returns the number of triangles, n - 2, or 0 on failure. `out_indices` needs room for 3 * (n -
// 2) entries: 6 for a square.
int polygon_triangulate(int n, const vector3* points, int* out_indices) {
  if (n < 3) return 0;
  if (n > POLYGON_MAX_POINTS) {
    msg_set("polygon_triangulate: more than %d points", POLYGON_MAX_POINTS);
    return 0;
  }
  // Newell normal; its largest component picks the axis to drop.
  vector3 normal;
  for (int i = 0; i < n; ++i) {
    const vector3& a = points[i];
    const vector3& b = points[(i + 1) % n];
    normal += vector3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
  }
  if (vector3_length(normal) < VECTOR_ZERO_EPSILON) return 0;
  float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
  // Dropping the largest component keeps the flat outline from collapsing to a line.
  int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
  vector2 flat[POLYGON_MAX_POINTS];
  for (int i = 0; i < n; ++i) {
    const vector3& p = points[i];
    flat[i] = drop == 0 ? vector2{p.y, p.z} : (drop == 1 ? vector2{p.z, p.x} : vector2{p.x, p.y});
  }
  // Work counter-clockwise in the flat copy; triangles keep the input's order.
  if (signed_area2(n, flat) < 0.0f)
    for (int i = 0; i < n; ++i) flat[i].x = -flat[i].x;
  // Indices of the vertices not yet cut. Any mirroring touched only the flat copy, so these still
  // follow the input order.
  int ring[POLYGON_MAX_POINTS];
  for (int i = 0; i < n; ++i) ring[i] = i;
  int count = n, triangles = 0;
  while (count > 3) {
    int ear = -1;
    for (int i = 0; i < count && ear < 0; ++i)
      if (is_ear(flat, ring, count, i)) ear = i;
    if (ear < 0) ear = 0;  // degenerate outline: cut anyway so the loop ends
    // Previous, ear, next: the order that keeps the outline's winding.
    out_indices[triangles * 3 + 0] = ring[(ear + count - 1) % count];
    out_indices[triangles * 3 + 1] = ring[ear];
    out_indices[triangles * 3 + 2] = ring[(ear + 1) % count];
    ++triangles;
    for (int j = ear; j < count - 1; ++j) ring[j] = ring[j + 1];
    --count;
  }
  out_indices[triangles * 3 + 0] = ring[0];
  out_indices[triangles * 3 + 1] = ring[1];
  out_indices[triangles * 3 + 2] = ring[2];
  return triangles + 1;
}

bool polygon_contains_point(int count, const vector2* points, vector2 p) {
  // Crossings of the ray towards +x, no division: an edge covers the heights from its lower end
  // (included) to its upper end (excluded), so horizontal edges never count.
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is tested too. With no points the
  // loop is skipped and the result is false.
  for (int i = 0, j = count - 1; i < count; j = i++) {
    const vector2& from = points[j];
    const vector2& to = points[i];
    float side = vector2_side_of_line(p, from, to);
    // The first case is an edge going down, the second one going up; the sign of `side` then keeps
    // crossings on the +x side only. For an edge from height 0 to 2, a point at 0 can count but
    // one at 2 cannot, so a vertex where the outline passes through is counted once.
    bool crosses = p.y < from.y ? p.y >= to.y && side < 0.0f : p.y < to.y && side > 0.0f;
    if (crosses) inside = !inside;
  }
  return inside;
}
