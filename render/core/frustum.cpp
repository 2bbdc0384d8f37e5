/*
 * Builds convex volumes as lists of outward-facing planes and derives points, boxes and further
 * volumes from them. The perspective and field-of-view builders reduce their input to half extents
 * at unit distance and share one pyramid routine, while the orthographic one places its sides
 * directly; all three finish with the same far and near planes. Planes made here are stored
 * through view_frustum_set_plane, which keeps the box-corner indices in step with the normal.
 * Corner lookup intersects the stored planes again, and the bounding box and the caster volume
 * rest on it, so slot order and the apex must be right before they are called.
 */
#include "render/core/frustum.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr int SIDE_COUNT = 4;

plane plane_of(const view_frustum_plane& slot) { return {slot.normal, slot.d}; }

// The far and near planes of a camera frustum, its plane count and its apex.
void finish_camera_frustum(view_frustum& out, const matrix33& o, const vector3& position, float near_distance,
                           float far_distance) {
  plane far_plane, near_plane;
  plane_from_normal_point(far_plane, o.forward, position + o.forward * far_distance);
  plane_from_normal_point(near_plane, -o.forward, position + o.forward * near_distance);
  view_frustum_set_plane(out, VIEW_FRUSTUM_SLOT_FAR, far_plane);
  view_frustum_set_plane(out, VIEW_FRUSTUM_SLOT_NEAR, near_plane);
  out.plane_count = 6;
  out.origin = position;
}

// The side planes through the apex and the four corners of the unit-distance rectangle
// (half extents sx across, sy up), then far and near.
void build_pyramid(view_frustum& out, const matrix33& o, const vector3& position, float sx, float sy,
                   float near_distance, float far_distance) {
  // Start from a fresh frustum, since a side skipped below keeps what this call left in its slot.
  view_frustum_init(out);
  vector3 centre = position + o.forward;
  // Corners at the side-plane pairs: top left, top right, bottom right, bottom left.
  const vector3 corners[SIDE_COUNT] = {centre - o.right * sx + o.up * sy, centre + o.right * sx + o.up * sy,
                                       centre + o.right * sx - o.up * sy, centre - o.right * sx - o.up * sy};
  for (int side = 0; side < SIDE_COUNT; ++side) {
    // Side i lies between the corners of pairs (i - 1, i) and (i, i + 1).
    plane p;
    // With a zero half extent two corners coincide and span no plane with the apex. With sx = 0,
    // for example, the top and bottom sides are skipped.
    if (!plane_from_points(p, position, corners[(side + 3) % SIDE_COUNT], corners[side])) continue;
    // The winding of the three points does not settle which way the normal faces. The centre lies
    // inside the view, so a positive distance means the plane faces inward; negating both normal
    // and d turns the same plane around.
    if (vector3_distance_to_plane(centre, p) > 0.0f) p = {-p.normal, -p.d};
    view_frustum_set_plane(out, side, p);
  }
  finish_camera_frustum(out, o, position, near_distance, far_distance);
}

// Where the edge of side planes a and b meets plane `cap`; false when it runs parallel to it.
bool edge_meets(const view_frustum& f, int a, int b, const view_frustum_plane& cap, vector3& out) {
  // Both side planes must pass through f.origin, as those of a pyramid do; the edge is then the
  // line from the origin along the cross product of their normals.
  vector3 direction = vector3_cross(f.planes[a].normal, f.planes[b].normal);
  float along = vector3_dot(cap.normal, direction);
  if (along == 0.0f) return false;
  // Solves normal . (origin + direction * t) + d = 0 for t. With the origin at 0, a cap of normal
  // (0, 0, 1) and d = -100, and direction (1, 1, 1), t is 100 and the corner (100, 100, 100).
  float t = -(vector3_dot(cap.normal, f.origin) + cap.d) / along;
  out = f.origin + direction * t;
  return true;
}

// The pyramid of a view frustum: vertex 0 the apex, 1-4 the far corners; faces 0-3 the sides,
// 4 the far plane. Each edge joins two vertices and separates two faces.
struct pyramid_edge {
  int vertex[2];
  int face[2];
};
// Vertex numbers match view_frustum_corner's indices. The entry {{1, 2}, {1, 4}} is the edge from
// the top left to the top right far corner, shared by the top side and the far plane.
constexpr pyramid_edge PYRAMID_EDGES[8] = {
    {{0, 1}, {0, 1}}, {{0, 2}, {1, 2}}, {{0, 3}, {2, 3}}, {{0, 4}, {3, 0}},
    {{1, 2}, {1, 4}}, {{2, 3}, {2, 4}}, {{3, 4}, {3, 4}}, {{4, 1}, {0, 4}},
};
constexpr int PYRAMID_FACES = 5;

}  // namespace

void view_frustum_set_plane(view_frustum& f, int slot, const plane& p) {
  if (slot < 0 || slot >= VIEW_FRUSTUM_MAX_PLANES) return;
  view_frustum_plane& s = f.planes[slot];
  s.normal = p.normal;
  s.d = p.d;
  // The corner indices depend on the normal alone and let box tests pick one corner per plane. A
  // normal written without this call would leave them stale.
  bbox_octant_corners(p.normal, s.nearest_corner, s.farthest_corner);
  f.changed = true;
}

void view_frustum_build_perspective(view_frustum& out, const matrix33& orientation, const vector3& position,
                                    const matrix44& projection, float near_distance, float far_distance) {
  float m22 = projection.m[2][2];
  // With m22 = 1 and m00 = 2 the half extent is 0.5 at unit distance, which makes 50 at a far
  // distance of 100. A zero element gives 0 and avoids the division.
  float sx = projection.m[0][0] != 0.0f ? m22 / projection.m[0][0] : 0.0f;
  float sy = projection.m[1][1] != 0.0f ? m22 / projection.m[1][1] : 0.0f;
  build_pyramid(out, orientation, position, sx, sy, near_distance, far_distance);
}

void view_frustum_build_fov(view_frustum& out, const matrix33& orientation, const vector3& position,
                            float horizontal_degrees, float vertical_degrees, float near_distance, float far_distance) {
  // Half the angle's tangent is the half extent at unit distance: 90 degrees gives about 1. The
  // angle has to stay below 180 degrees, where the tangent grows without bound.
  float sx = std::tan(horizontal_degrees * 0.5f * DEGREES_TO_RADIANS);
  float sy = std::tan(vertical_degrees * 0.5f * DEGREES_TO_RADIANS);
  build_pyramid(out, orientation, position, sx, sy, near_distance, far_distance);
}

void view_frustum_build_ortho(view_frustum& out, const vector3& position, const matrix33& orientation,
                              float near_distance, float far_distance, float half_width, float half_height) {
  view_frustum_init(out);
  const matrix33& o = orientation;
  vector3 centre = position + o.forward;
  const vector3 normals[SIDE_COUNT] = {-o.right, o.up, o.right, -o.up};
  const float reach[SIDE_COUNT] = {half_width, half_height, half_width, half_height};
  for (int side = 0; side < SIDE_COUNT; ++side) {
    plane p;
    // The sides run parallel to forward, so the one-unit offset in centre does not move them. A
    // half width of 10 puts the right plane 10 units from the position along o.right.
    plane_from_normal_point(p, normals[side], centre + normals[side] * reach[side]);
    view_frustum_set_plane(out, side, p);
  }
  finish_camera_frustum(out, o, position, near_distance, far_distance);
}

bool view_frustum_corner(const view_frustum& f, int index, vector3& out) {
  if (index == 0) {
    out = f.origin;
    return true;
  }
  if (index < 1 || index >= VIEW_FRUSTUM_CORNER_COUNT) return false;
  // Index 4 gives pair 3, thus sides 3 and 0 with the far plane; index 5 gives pair 0 again, now
  // with the near plane.
  int pair = (index - 1) % SIDE_COUNT;
  int cap = index <= SIDE_COUNT ? VIEW_FRUSTUM_SLOT_FAR : VIEW_FRUSTUM_SLOT_NEAR;
  return edge_meets(f, pair, (pair + 1) % SIDE_COUNT, f.planes[cap], out);
}

void view_frustum_bbox(const view_frustum& f, vector3& out_min, vector3& out_max) {
  // Starting at the apex keeps the box finite when a corner is at infinity and skipped. The near
  // corners lie between the apex and the far corners, so they add nothing.
  out_min = out_max = f.origin;
  for (int corner = 1; corner <= SIDE_COUNT; ++corner) {
    vector3 p;
    if (view_frustum_corner(f, corner, p)) bbox_add_point_min_max(out_min, out_max, p);
  }
}

void view_frustum_caster_volume(view_frustum& out, const view_frustum& view, const vector3& light, float cap_distance) {
  view_frustum_init(out);
  vector3 vertices[PYRAMID_FACES];
  vertices[0] = view.origin;
  vector3 inside = view.origin;
  for (int corner = 1; corner <= SIDE_COUNT; ++corner) {
    // A corner at infinity falls back to the apex, which keeps the average below finite.
    if (!view_frustum_corner(view, corner, vertices[corner])) vertices[corner] = view.origin;
    inside += vertices[corner];
  }
  inside *= 1.0f / PYRAMID_FACES;

  const int face_slots[PYRAMID_FACES] = {0, 1, 2, 3, VIEW_FRUSTUM_SLOT_FAR};
  bool kept[PYRAMID_FACES];
  int count = 0;
  for (int face = 0; face < PYRAMID_FACES; ++face) {
    const view_frustum_plane& slot = view.planes[face_slots[face]];
    // Going from a point in the view toward the light never leaves through a face whose normal has
    // no positive part along it. For a level view lit from straight above, the top face is dropped
    // and the other sides and the far plane stay.
    kept[face] = vector3_dot(slot.normal, light) <= 0.0f;
    if (kept[face]) view_frustum_set_plane(out, count++, plane_of(slot));
  }
  // Silhouette edges along the light: the plane through the edge and the light direction, facing
  // away from the view frustum.
  for (const pyramid_edge& edge : PYRAMID_EDGES) {
    // An edge is on the silhouette when exactly one of its two faces was kept. The limit of one
    // below the maximum reserves a slot for the cap.
    if (kept[edge.face[0]] == kept[edge.face[1]] || count >= VIEW_FRUSTUM_MAX_PLANES - 1) continue;
    const vector3& a = vertices[edge.vertex[0]];
    plane p;
    // An edge parallel to the light, or one of zero length, spans no plane with it and is passed
    // over.
    if (!plane_from_points(p, a, vertices[edge.vertex[1]], a + light)) continue;
    if (vector3_distance_to_plane(inside, p) > 0.0f) p = {-p.normal, -p.d};
    view_frustum_set_plane(out, count++, p);
  }
  plane cap;
  plane_from_normal_point(cap, light, view.origin + light * cap_distance);
  view_frustum_set_plane(out, count++, cap);
  out.plane_count = count;
  out.origin = view.origin;
  // Cleared last, because view_frustum_set_plane raises it with each plane.
  out.changed = false;
}

void view_frustum_transform(const view_frustum& f, view_frustum& out, const matrix33& orientation,
                            const vector3& position) {
  view_frustum_init(out);
  int count = f.plane_count < VIEW_FRUSTUM_MAX_PLANES ? f.plane_count : VIEW_FRUSTUM_MAX_PLANES;
  for (int i = 0; i < count; ++i) {
    plane p;
    plane_transform(p, plane_of(f.planes[i]), orientation, position);
    // Storing through the setter recomputes the corner indices, which a rotation of the normal can
    // change.
    view_frustum_set_plane(out, i, p);
  }
  out.origin = vector3_unrotated(f.origin - position, orientation);
  out.plane_count = f.plane_count;
}

void view_frustum_copy(view_frustum& destination, const view_frustum& source) { destination = source; }

view_frustum& view_frustum_copy_planes(view_frustum& destination, const view_frustum& source) {
  // The destination is emptied before the source is read, so the two must be different frustums.
  destination.plane_count = 0;
  for (view_frustum_plane& slot : destination.planes) slot = view_frustum_plane{};
  destination.changed = true;
  // The low 16 bits of the count are used, then limited to the slots there are: -1 becomes 65535
  // and so the maximum.
  const int32_t count = std::clamp(source.plane_count & 0xFFFF, 0, VIEW_FRUSTUM_MAX_PLANES);
  // Whole slots are copied, so the corner indices come along without being derived again.
  for (int32_t i = 0; i < count; ++i) destination.planes[i] = source.planes[i];
  destination.plane_count = count;
  destination.changed = false;
  return destination;
}

// Multiplying a row vector gives its offsets from the point along right, up and forward. With an
// identity orientation and point (0, 0, -10), the world origin lands at z = 10.
void view_matrix_from_frame(matrix44& out, const matrix33& o, const vector3& point) {
  out = matrix44{{{o.right.x, o.up.x, o.forward.x, 0.0f},
                  {o.right.y, o.up.y, o.forward.y, 0.0f},
                  {o.right.z, o.up.z, o.forward.z, 0.0f},
                  {-vector3_dot(o.right, point), -vector3_dot(o.up, point), -vector3_dot(o.forward, point), 1.0f}}};
}

// The difference of target and eye is the forward direction, so the two must not coincide.
void view_matrix_look_at(const vector3& target, matrix44& out, const vector3& eye, const vector3& up_hint) {
  matrix33 orientation;
  matrix33_from_forward_up(orientation, target - eye, up_hint);
  view_matrix_from_frame(out, orientation, eye);
}
