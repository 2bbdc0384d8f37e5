#pragma once
// Geometry: axis-aligned boxes (`bbox`, `bbox16`), oriented boxes, planes, the `view_frustum`
// record, segments, rays, spheres, cylinders and polygons.

#include <cstdint>

#include "base/matrix.h"

// ---- axis-aligned boxes ----
struct bbox {
  vector3 min;
  vector3 max;
};

// Corner numbering shared by every box routine: corner c takes z from the maximum when c >= 4,
// else from the minimum; x and y by c mod 4: 0 (max x, max y), 1 (max x, min y),
// 2 (min x, min y), 3 (min x, max y).
constexpr int BBOX_CORNER_COUNT = 8;
constexpr int BBOX_SILHOUETTE_MAX = 6;

// An inverted box that any added point replaces.
void bbox_set_empty(bbox& box);
void bbox_add_point(bbox& box, const vector3& p);
void bbox_add_point_min_max(vector3& min, vector3& max, const vector3& p);
void bbox_min_max_add_bbox(vector3& min, vector3& max, const bbox& other);
// Bounds inclusive.
bool bbox_contains_point(const bbox& box, const vector3& p);
// Corner 0-7 of the box spanned by `min` and `max` (other indices are taken mod 8).
void bbox_corner(vector3& out, int index, const vector3& min, const vector3& max);
// The eight corners of the box spanned by opposite corners a and b: (b.x, b.y, a.z),
// (b.x, a.y, a.z), (a.x, a.y, a.z), (a.x, b.y, a.z), then the same four with b.z.
void bbox_corners(vector3 out[BBOX_CORNER_COUNT], const vector3& a, const vector3& b);
// From the signs of the direction: the corner with the least and the one with the greatest
// extent along it (a zero component counts as positive).
void bbox_octant_corners(const vector3& direction, int& nearest, int& farthest);
// The outline corners of the box seen from the eye, in order around the outline; 4 or 6, and
// 0 when the eye is inside or on the box.
int bbox_silhouette(vector3 out[BBOX_SILHOUETTE_MAX], const vector3& eye, const vector3& min, const vector3& max);
// out = p clamped into the box; returns the squared distance from p to it (0 inside).
float bbox_closest_point(vector3& out, const vector3& min, const vector3& max, const vector3& p);
float bbox_distance_squared(const vector3& min, const vector3& max, const vector3& p);
// The same counting x and z only.
float bbox_distance_squared_xz(const vector3& min, const vector3& max, const vector3& p);
bool bbox_within_radius_xz(const vector3& min, const vector3& max, const vector3& p, float radius);
// Squared distance from the centre to the box <= r^2.
bool bbox_intersects_sphere(const vector3& min, const vector3& max, const vector3& centre, float r);
// Whether the cone (apex, unit axis, cosine of the half angle) meets the box; a box holding the
// apex meets it.
bool bbox_intersects_cone(const vector3& min, const vector3& max, const vector3& apex, const vector3& axis,
                          float cos_half_angle);
// Touching counts.
bool bbox_overlap(const bbox& a, const bbox& b);
// The box common to a and b; false (out unchanged) when they do not overlap.
bool bbox_intersection(bbox& out, const bbox& a, const bbox& b);
// The axis-aligned box enclosing the box turned by the matrix and moved by the position.
void bbox_transform_min_max(vector3& out_min, vector3& out_max, const vector3& min, const vector3& max,
                            const matrix33& m, const vector3& position);
void bbox_transform(bbox& out, const bbox& box, const matrix33& m, const vector3& position);
// The box turned by the matrix about the pivot point, enclosed again.
void bbox_transform_about_point(bbox& out, const bbox& box, const matrix33& m, const vector3& pivot);
// Centre and half extents of the world box enclosing the local box under (m, position).
void bbox_center_extents_world(vector3& centre, vector3& extents, const bbox& box, const matrix33& m,
                               const vector3& position);
// A world box expressed in the frame of (origin, m), enclosed in a new axis-aligned box.
void bbox_to_local(bbox& out, const matrix33& m, const vector3& origin, const bbox& box);
// Grows the box to cover its sweep along the displacement.
void bbox_sweep(bbox& box, const vector3& displacement);

// A box in 1/16 units: min x, y, z then max x, y, z.
struct bbox16 {
  int16_t min[3] = {0, 0, 0};
  int16_t max[3] = {0, 0, 0};
};
// min = floor(16 v), max = ceil(16 v), limited to the 16-bit range.
void bbox16_from_min_max(bbox16& out, const vector3& min, const vector3& max);
// Each value x 0.0625.
void bbox16_to_min_max(const bbox16& box, vector3& min, vector3& max);
// Strict: each minimum below the other's maximum.
bool bbox16_overlap(const bbox16& a, const bbox16& b);
// box := union of box and other.
void bbox16_add(bbox16& box, const bbox16& other);
inline void bbox16_copy(bbox16& out, const bbox16& in) { out = in; }

// ---- oriented boxes ----
struct obb {
  vector3 centre;
  matrix33 orientation;
  vector3 half_extents;
};
// Separating-axis test of boxes A and B given in A's frame: half sizes of each, the rotation of
// B in A (rows = B's axes in A's coordinates) and B's centre in A. True when one of the 15 axes
// separates them; 1e-6 is added to each absolute rotation term against parallel edges.
bool obb_separated_relative(const vector3& half_a, const vector3& half_b, const matrix33& rotation_b_in_a,
                            const vector3& offset_in_a);
bool obb_overlap(const obb& a, const obb& b);
bool obb_box_overlap(const obb& a, const bbox& b);
// The point moved into the box frame (origin, orientation) and tested against the local
// bounds, inclusive.
bool obb_contains_point(const vector3& p, const vector3& origin, const matrix33& orientation, const vector3& min,
                        const vector3& max);

// Horizontal rectangle; touching counts as overlap.
struct rect_xz {
  float min_x = 0.0f, min_z = 0.0f, max_x = 0.0f, max_z = 0.0f;
};
inline bool rect_overlap_xz(const rect_xz& a, const rect_xz& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_z <= b.max_z && b.min_z <= a.max_z;
}

// ---- planes: points x on the plane give normal . x + d = 0 ----
struct plane {
  vector3 normal;
  float d = 0.0f;
};
inline void plane_from_normal_point(plane& out, const vector3& unit_normal, const vector3& p) {
  out.normal = unit_normal;
  out.d = -vector3_dot(unit_normal, p);
}
// normal = normalise((p1 - p0) x (p2 - p0)), d = -(normal . p0); false for collinear points
// (out unchanged).
bool plane_from_points(plane& out, const vector3& p0, const vector3& p1, const vector3& p2);
// The world plane expressed in the frame of (orientation, position).
void plane_transform(plane& out, const plane& in, const matrix33& orientation, const vector3& position);
// Signed: positive on the side the normal points to.
inline float vector3_distance_to_plane(const vector3& p, const plane& pl) { return vector3_dot(pl.normal, p) + pl.d; }
// The segment start + s direction, s in [0, 1], against the plane: true and the crossing point
// when it meets the plane in that range (a segment lying in the plane meets it at the start).
bool segment_plane_intersection(vector3& out, const vector3& start, const vector3& direction, const plane& pl);
// The same for the segment a-b.
inline bool segment_plane_intersect(vector3& out, const vector3& a, const vector3& b, const plane& pl) {
  return segment_plane_intersection(out, a, b - a, pl);
}

// ---- convex volumes ----
constexpr int VIEW_FRUSTUM_MAX_PLANES = 9;
struct view_frustum_plane {
  vector3 normal;  // points out of the volume
  float d = 0.0f;
  int32_t nearest_corner = 0;
  int32_t farthest_corner = 0;
};
struct view_frustum {
  int32_t plane_count = 0;
  view_frustum_plane planes[VIEW_FRUSTUM_MAX_PLANES];
  bool changed = false;
  vector3 origin;
};
void view_frustum_init(view_frustum& f);

// The camera's view-control parameter block; the camera code gives the four values meaning.
struct view_params {
  float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
// Sets 10.0, 1.6, 0.1, 0.1.
void view_params_reset(view_params& out);

// ---- segments, rays, spheres, cylinders ----
// out = the point of segment a-b nearest to p; returns its distance from a along the segment,
// in [0, length] (0 for a zero-length segment).
float segment_closest_point(vector3& out, const vector3& p, const vector3& a, const vector3& b);
// Squared distance from p to segment a-b; t = parameter of the nearest point in [0, 1] (0.5
// for a zero-length segment).
float point_segment_distance_squared_t(float& t, const vector3& p, const vector3& a, const vector3& b);
float point_segment_distance_squared(const vector3& p, const vector3& a, const vector3& b);
// In the plane: out = the nearest point of a-b to p (parameter clamped to [0, 1]); returns the
// squared distance from p to it.
float segment_closest_point_2d(vector2& out, vector2 a, vector2 b, vector2 p);
vector2 vector2_closest_point_on_segment(vector2 p, vector2 a, vector2 b);
// out = the point of the ray start + s direction (s >= 0) nearest to p; returns s, which is
// the distance along the ray for a unit direction (0 for a zero direction).
float ray_closest_point(vector3& out, const vector3& p, const vector3& start, const vector3& direction);
// out = the nearest point of a-b to p; true when it lies within `limit` of p.
bool segment_point_test(vector3& out, const vector3& a, const vector3& b, const vector3& p, float limit);
// True when segment a-b meets the sphere; out = its first point inside (a when a lies within
// the radius; a zero-length segment meets only so). A segment stopping short does not meet.
bool segment_sphere_intersect(vector3& out, const vector3& a, const vector3& b, const vector3& centre, float r);
// True with the first point where segment a-b enters the flat-ended cylinder reaching length / 2
// along the unit axis to each side of the centre (a when it starts inside).
bool segment_cylinder_hit(const vector3& a, const vector3& b, const vector3& centre, const vector3& axis, float length,
                          float radius, vector3& out);
// Clips the segment to the part inside the box, in place; false when it misses the box.
bool segment_clip_box(const bbox& box, vector3& start, vector3& end);
// True when segment start-end passes through the box; out = its first point inside.
bool segment_intersects_box(const vector3& start, const vector3& end, const vector3& min, const vector3& max,
                            vector3& out);

// ---- polygons ----
constexpr int POLYGON_MAX_POINTS = 64;
// The part of the subject polygon inside the convex clip polygon (either winding), points
// closer than 0.0001 merged. Returns the point count written to out (at most `capacity`),
// 0 when fewer than 3 remain, -1 when the inputs or the result exceed POLYGON_MAX_POINTS or
// the capacity.
int polygon_clip_convex(int n, const vector2* subject, int m, const vector2* clip, vector2* out, int capacity);
// Ear-clipping of a simple polygon in 3D (n <= POLYGON_MAX_POINTS): writes index triples
// (room for 3 (n - 2)) and returns the triangle count; 0 for fewer than 3 points or when no
// plane can be found.
int polygon_triangulate(int n, const vector3* points, int* out_indices);
// Crossing-number test of the point against the closed polygon of (x, z) pairs held as
// vector2 (y carries z).
bool polygon_contains_point(int count, const vector2* points, vector2 p);
