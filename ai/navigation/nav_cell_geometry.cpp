/*
 * Answers horizontal questions about triangular cells and crossing segments. A query first looks
 * up the cell's mesh for its vertices, then works from the sign of a cross product that tells on
 * which side of an edge a point lies; containment and moving a point inside are built on that
 * sign. Segment crossings compute one parameter along the path and one along the edge, and let the
 * side tests settle results too close to the path's ends. The functions that take a vertex array
 * skip the look-up, and that array must belong to the cell's own mesh.
 */
#include "ai/navigation/nav_cell_geometry.h"

#include <algorithm>
#include <cmath>

#include "base/random.h"
#include "physics/queries.h"

namespace {

// Crossing terms smaller than this are too close to call by division alone, so the side tests take
// over.
constexpr float NEAR_END = 0.001f;

// Positive on one side of the line low->high, negative on the other, and zero on it. With x and z,
// for low (0, 0) and high (0, 1), a point at x = 2 gives 2 and one at x = -2 gives -2. The size is
// the distance from the line times the segment's length.
float cross_side(const vector3& low, const vector3& high, float x, float z) {
  return (high.z - low.z) * (x - low.x) + (low.x - high.x) * (z - low.z);
}

vector3 with_terrain_height(vector3 p) {
  float height = 0.0f;
  if (terrain_height_at(p.x, p.z, false, &height, nullptr)) p.y = height;
  return p;
}

// The shared tail of the segment crossings: the kind from the parameters.
int cross_kind(float m, float s, bool reaches) {
  // When `reaches` is false the path stays on one side of the line, so whatever m says, the result
  // can only be EDGE_ONLY or NONE.
  const bool on_edge = s >= 0.0f && s <= 1.0f;
  if (reaches && m >= 0.0f && m <= 1.0f) return on_edge ? NAV_CROSS_BOTH : NAV_CROSS_PATH_ONLY;
  return on_edge ? NAV_CROSS_EDGE_ONLY : NAV_CROSS_NONE;
}

// The path parameter m is num / den and runs from 0 at p to 1 at q; s runs the same way from a to
// b.
struct cross_terms {
  float num, den, m, s;
};

// False for parallel segments, with the kind in `kind`.
bool cross_setup(const vector3& p, const vector3& q, const vector3& a, const vector3& b, cross_terms* t, int* kind) {
  const float ex = b.x - a.x, ez = b.z - a.z;
  const float fx = q.x - p.x, fz = q.z - p.z;
  // Example in x and z: p (0, 0), q (2, 0), a (1, -1), b (1, 1) give den 4, num 2, m 0.5 and s
  // 0.5, so the crossing is at (1, 0).
  t->den = ez * fx - ex * fz;
  t->num = ex * (p.z - a.z) - ez * (p.x - a.x);
  // Leaves before the divisions below. A zero num means p lies on the line of a->b; an edge of no
  // length also ends here as collinear.
  if (t->den == 0.0f) {
    *kind = t->num == 0.0f ? NAV_CROSS_COLLINEAR : NAV_CROSS_PARALLEL;
    return false;
  }
  t->m = t->num / t->den;
  t->s = ((p.z - a.z) * fx - (p.x - a.x) * fz) / t->den;
  return true;
}

// num and den are tested as well as m, because a tiny divisor or dividend makes the quotient
// unreliable even when m looks ordinary.
bool near_ends(const cross_terms& t) {
  return std::fabs(t.num) < NEAR_END || std::fabs(t.den) < NEAR_END || std::fabs(t.m) < NEAR_END ||
         std::fabs(t.m - 1.0f) < NEAR_END;
}

// Decides the parameter from the end points' sides; false when p->q stays on one side.
bool settle_by_sides(int start_side, int end_side, float* m) {
  // The start is asked first, so a path with both ends on the line crosses at 0. Ends on opposite
  // sides must cross, so a rounded m such as 1.0004 is clamped to 1.
  if (start_side == NAV_SIDE_ON) {
    *m = 0.0f;
  } else if (end_side == NAV_SIDE_ON) {
    *m = 1.0f;
  } else if (end_side != start_side) {
    *m = std::clamp(*m, 0.0f, 1.0f);
  } else {
    return false;
  }
  return true;
}

// The cell's vertex array (one look-up of its mesh), or null.
const vector3* mesh_vertices(const nav_cell* cell) {
  // The pointer leads into the mesh's own storage: it is borrowed, and must not outlive that
  // mesh's vertices.
  const nav_mesh* mesh = nav_cell_mesh(cell, nullptr);
  return mesh ? mesh->vertices.data() : nullptr;
}

int edge_side_in(const nav_cell* cell, const vector3* verts, int edge, float x, float z) {
  const uint16_t i = cell->vertices[edge], j = cell->vertices[(edge + 1) % 3];
  // An edge stored as 7->3 is measured as 3->7 with `swapped` set. A neighbour that stores it as
  // 3->7 computes the very same number and reads its sign the other way, so rounding cannot open a
  // gap between the two cells.
  const bool swapped = i > j;
  return nav_edge_side(verts[swapped ? j : i], verts[swapped ? i : j], swapped, x, z);
}

bool contains_in(const nav_cell* cell, const vector3* verts, float x, float z) {
  const vector3& a = verts[cell->vertices[0]];
  const vector3& b = verts[cell->vertices[1]];
  const vector3& c = verts[cell->vertices[2]];
  // Besides being a cheap rejection, the box bounds a cell whose vertices lie on one line: points
  // further along that line are ON for every edge and would otherwise pass.
  if (x < std::min({a.x, b.x, c.x}) || x > std::max({a.x, b.x, c.x}) || z < std::min({a.z, b.z, c.z}) ||
      z > std::max({a.z, b.z, c.z}))
    return false;
  // ON is accepted, so a point on a shared edge belongs to both cells. The vertex order must put
  // the interior on the positive side, as (0, 0), (0, 1), (1, 0) in x and z does; the reverse
  // order would reject interior points.
  for (int e = 0; e < 3; ++e)
    if (edge_side_in(cell, verts, e, x, z) == NAV_SIDE_OUTSIDE) return false;
  return true;
}

}  // namespace

bool nav_cell_vertices(const nav_cell* cell, vector3 out[3]) {
  const nav_mesh* mesh = nav_cell_mesh(cell, nullptr);
  if (!mesh) return false;
  for (int i = 0; i < 3; ++i) out[i] = mesh->vertices[cell->vertices[i]];
  return true;
}

bool nav_cell_edge_points(const nav_cell* cell, int edge, vector3* a, vector3* b) {
  vector3 v[3];
  if (edge < 0 || edge > 2 || !nav_cell_vertices(cell, v)) return false;
  *a = v[edge];
  *b = v[(edge + 1) % 3];
  return true;
}

vector3 nav_cell_center(const nav_cell* cell) {
  vector3 v[3];
  // A cell without a mesh gives the zero vector, which a caller cannot tell from a real centre at
  // the origin.
  if (!nav_cell_vertices(cell, v)) return {};
  return {((v[0].x + v[1].x) + v[2].x) / 3.0f, ((v[0].y + v[1].y) + v[2].y) / 3.0f,
          ((v[0].z + v[1].z) + v[2].z) / 3.0f};
}

void nav_cell_bounds_xz(const nav_cell* cell, float* min_x, float* min_z, float* max_x, float* max_z) {
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) {
    *min_x = *min_z = *max_x = *max_z = 0.0f;
    return;
  }
  *min_x = std::min({v[0].x, v[1].x, v[2].x});
  *max_x = std::max({v[0].x, v[1].x, v[2].x});
  *min_z = std::min({v[0].z, v[1].z, v[2].z});
  *max_z = std::max({v[0].z, v[1].z, v[2].z});
}

float nav_cell_area_xz(const nav_cell* cell) {
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) return 0.0f;
  // The absolute value makes the vertex order irrelevant: (0, 0), (0, 1), (1, 0) sums to -1 and
  // gives 0.5.
  return 0.5f * std::fabs((v[2].z - v[0].z) * v[1].x + (v[1].z - v[2].z) * v[0].x + (v[0].z - v[1].z) * v[2].x);
}

bool nav_cell_plane(const nav_cell* cell, plane* out) {
  vector3 v[3];
  return nav_cell_vertices(cell, v) && plane_from_points(*out, v[0], v[1], v[2]);
}

void nav_cell_plane_height(const nav_cell* cell, vector3* point) {
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) return;
  nav_kept_plane p;
  // The plane is passed by reference and read only inside nav_plane_height, after the inner call
  // has filled it. Passing it by value would make the result depend on the order in which the
  // arguments are evaluated.
  nav_plane_height(nav_triangle_kept_plane(v[0], v[1], v[2], &p), p, point);
}

uint8_t nav_triangle_kept_plane(const vector3& v0, const vector3& v1, const vector3& v2, nav_kept_plane* out) {
  plane p;
  // A plane with no y in its normal is refused because nav_plane_height divides by that component.
  if (!plane_from_points(p, v0, v1, v2) || p.normal.y == 0.0f) return NAV_PLANE_NONE;
  *out = {p.normal.x, p.normal.y, p.normal.z, p.d};
  return NAV_PLANE_KEPT;
}

vector3 nav_cell_edge_direction(const nav_cell* cell, int edge) {
  vector3 a, b;
  if (!nav_cell_edge_points(cell, edge, &a, &b)) return {0.0f, 0.0f, 1.0f};
  const vector3 d = b - a;
  const float length = vector3_length(d);
  // Written as a negation so that a NaN length also takes the fallback direction.
  if (!(length > 0.0f)) return {0.0f, 0.0f, 1.0f};
  return d * (1.0f / length);
}

int nav_edge_side(const vector3& low, const vector3& high, bool swapped, float x, float z) {
  const float a = cross_side(low, high, x, z);
  // Only an exact zero counts as on the edge here, unlike nav_point_line_side with its dead band.
  if (a == 0.0f) return NAV_SIDE_ON;
  return (a > 0.0f) != swapped ? NAV_SIDE_INSIDE : NAV_SIDE_OUTSIDE;
}

int nav_cell_edge_side(const nav_cell* cell, int edge, float x, float z) {
  const vector3* verts = mesh_vertices(cell);
  if (!verts || edge < 0 || edge > 2) return NAV_SIDE_ON;
  return edge_side_in(cell, verts, edge, x, z);
}

int nav_point_line_side(const vector3& a, const vector3& b, const vector3& point) {
  const float v = cross_side(a, b, point.x, point.z);
  // The band applies to distance times the length of a->b, so it narrows as the segment grows:
  // 0.0001 is a distance of 0.0001 for length 1, but 0.00001 for length 10.
  if (std::fabs(v) < NAV_SIDE_DEAD_BAND) return NAV_SIDE_ON;
  return v > 0.0f ? NAV_SIDE_INSIDE : NAV_SIDE_OUTSIDE;
}

bool nav_cell_contains_point_xz(const nav_cell* cell, float x, float z) {
  return nav_cell_contains_point_xz_in(cell, mesh_vertices(cell), x, z);
}

bool nav_cell_contains_point(const nav_cell* cell, const vector3& point) {
  return nav_cell_contains_point_xz(cell, point.x, point.z);
}

vector3 nav_segment_closest_point(const vector3& a, const vector3& b, const vector3& p) {
  const vector3 d = b - a;
  const float l = vector3_length_squared(d);
  if (!(l > 0.0f)) return a;
  // Clamping the projection keeps the result on the segment: beyond either end, the end point
  // itself is returned.
  return a + d * std::clamp(vector3_dot(p - a, d) / l, 0.0f, 1.0f);
}

vector3 nav_segment_closest_point_xz(const vector3& a, const vector3& b, const vector3& p) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float l = dx * dx + dz * dz;
  if (!(l > 0.0f)) return a;
  const float t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / l, 0.0f, 1.0f);
  // The parameter comes from x and z alone but is applied to y too. For a (0, 0, 0), b (4, 8, 0)
  // and p (1, 5, 0), t is 4 / 16 = 0.25 and the result is (1, 2, 0).
  return a + (b - a) * t;
}

float nav_cell_edge_distance(const vector3& point, const nav_cell* cell) {
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) return 3.4e38f;
  // Close to the largest float, so the first edge measured replaces it; a cell without vertices
  // returns it as "very far".
  float best = 3.4e38f;
  for (int e = 0; e < 3; ++e)
    best =
        std::min(best, vector3_distance_squared_xz(point, nav_segment_closest_point_xz(v[e], v[(e + 1) % 3], point)));
  return best;
}

float nav_cell_nearest_edge_distance_3d(const nav_cell* cell, const vector3& point) {
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) return 3.4e38f;
  // Containment ignores height, so a point far above or below the cell also gets 0.
  if (nav_cell_contains_point(cell, point)) return 0.0f;
  float best = 3.4e38f;
  for (int e = 0; e < 3; ++e)
    best = std::min(best, vector3_distance_squared(point, nav_segment_closest_point(v[e], v[(e + 1) % 3], point)));
  return best;
}

vector3 nav_cell_move_inside(const nav_cell* cell, const vector3& point) {
  return nav_cell_move_inside_in(cell, mesh_vertices(cell), point);
}

const vector3* nav_cell_mesh_vertices(const nav_cell* cell) { return mesh_vertices(cell); }

bool nav_cell_contains_point_xz_in(const nav_cell* cell, const vector3* verts, float x, float z) {
  return verts && contains_in(cell, verts, x, z);
}

vector3 nav_cell_move_inside_in(const nav_cell* cell, const vector3* verts, const vector3& point) {
  if (!verts) return point;
  const vector3 v[3] = {verts[cell->vertices[0]], verts[cell->vertices[1]], verts[cell->vertices[2]]};
  int best_edge = -1;
  float best = 0.0f;
  vector3 q;
  for (int e = 0; e < 3; ++e) {
    // A point exactly on an edge is not skipped, so it too is moved inward; only a point strictly
    // inside all three edges comes back unchanged.
    if (edge_side_in(cell, verts, e, point.x, point.z) == NAV_SIDE_INSIDE) continue;
    const vector3 c = nav_segment_closest_point_xz(v[e], v[(e + 1) % 3], point);
    const float d = vector3_distance_squared_xz(point, c);
    if (best_edge < 0 || d < best) {
      best_edge = e;
      best = d;
      q = c;
    }
  }
  if (best_edge < 0) return point;
  const vector3 centre{((v[0].x + v[1].x) + v[2].x) / 3.0f, ((v[0].y + v[1].y) + v[2].y) / 3.0f,
                       ((v[0].z + v[1].z) + v[2].z) / 3.0f};
  vector3 d{centre.x - q.x, 0.0f, centre.z - q.z};
  const float length = vector3_normalize_safe_length(d);
  // The centroid is the fallback when no step lands inside, for example when it lies less than one
  // step from the edge point.
  vector3 result = centre;
  // Starts one step away from the edge point rather than on it and stops once t passes the
  // distance to the centroid, so the result stays close to the edge.
  for (float t = NAV_CLAMP_STEP; !(length < t); t += NAV_CLAMP_STEP) {
    const vector3 p{q.x + t * d.x, q.y, q.z + t * d.z};
    if (contains_in(cell, verts, p.x, p.z)) {
      result = p;
      break;
    }
  }
  result.y = point.y;
  return result;
}

vector3 nav_cell_clamp_point(const nav_cell* cell, const vector3& point) {
  if (!cell) return point;
  // The height is looked up after the move, because it has to belong to the final x and z.
  return with_terrain_height(nav_cell_move_inside(cell, point));
}

vector3 nav_cell_clamp_point_xz(const nav_cell* cell, const vector3& point) {
  vector3 p = nav_cell_clamp_point(cell, point);
  p.y = 0.0f;
  return p;
}

vector3 nav_cell_clamp_point_by_handle(nav_handle handle, const vector3& point) {
  const nav_cell* cell = nav_cell_from_handle(handle);
  // The check is needed because nav_cell_clamp_point hands the point back for a null cell, while
  // this call promises the zero vector.
  return cell ? nav_cell_clamp_point(cell, point) : vector3{};
}

vector3 nav_cell_clamp_point_xz_by_handle(nav_handle handle, const vector3& point) {
  const nav_cell* cell = nav_cell_from_handle(handle);
  return cell ? nav_cell_clamp_point_xz(cell, point) : vector3{};
}

bool nav_cell_random_point(const nav_cell* cell, vector3* out) {
  vector3 v[3];
  if (!nav_cell_vertices(cell, v)) return false;
  vector3 a = v[1] - v[0], b = v[2] - v[0];
  const float la = vector3_length(a), lb = vector3_length(b);
  if (!(la > 0.0f) || !(lb > 0.0f)) return false;
  a *= 1.0f / la;
  b *= 1.0f / lb;
  float r1 = random_unit_float(), r2 = random_unit_float();
  // Two free fractions cover a parallelogram; folding its far half back keeps the point in the
  // triangle and the spread even. For example 0.8 and 0.6 become 0.2 and 0.4.
  if (r1 + r2 > 1.0f) {
    r1 = 1.0f - r1;
    r2 = 1.0f - r2;
  }
  *out = v[0] + a * (r1 * la) + b * (r2 * lb);
  return true;
}

bool nav_cell_accepts(const nav_cell* cell, nav_block_policy policy) {
  if (!cell) return false;
  // An unblocked cell passes under every policy; the crossable flag matters only once a cell is
  // blocked.
  if (!(cell->flags & NAV_CELL_BLOCKED) || policy == NAV_ALLOW_ALL) return true;
  return policy == NAV_ALLOW_CROSSABLE && (cell->flags & NAV_CELL_CROSSABLE);
}

int segment_intersect_xz(const vector3& p, const vector3& q, const vector3& a, const vector3& b, vector3* out) {
  cross_terms t;
  int kind = 0;
  if (!cross_setup(p, q, a, b, &t, &kind)) return kind;
  bool reaches = true;
  if (near_ends(t)) reaches = settle_by_sides(nav_point_line_side(a, b, p), nav_point_line_side(a, b, q), &t.m);
  // Written for every non-parallel pair, even when the kind is NAV_CROSS_NONE, so the point may
  // lie outside both segments. Callers must check the kind before using it.
  if (out) *out = p + (q - p) * t.m;
  return cross_kind(t.m, t.s, reaches);
}

int nav_cell_segment_edge_cross(const nav_cell* cell, int edge, const vector3& p, const vector3& q, vector3* out) {
  vector3 a, b;
  if (!nav_cell_edge_points(cell, edge, &a, &b)) return NAV_CROSS_PARALLEL;
  cross_terms t;
  int kind = 0;
  if (!cross_setup(p, q, a, b, &t, &kind)) return kind;
  bool reaches = true;
  // Same scheme as segment_intersect_xz, but the sides come from the edge test without a dead
  // band, so they agree with the containment test.
  if (near_ends(t))
    reaches = settle_by_sides(nav_cell_edge_side(cell, edge, p.x, p.z), nav_cell_edge_side(cell, edge, q.x, q.z), &t.m);
  if (out) *out = p + (q - p) * t.m;
  return cross_kind(t.m, t.s, reaches);
}

int segment_intersect_xz_pairs(const nav_cell* cell, int edge, const vector3& p, const vector3& q, vector3* out) {
  vector3 a, b;
  if (!nav_cell_edge_points(cell, edge, &a, &b)) return NAV_CROSS_PARALLEL;
  cross_terms t;
  int kind = 0;
  if (!cross_setup(p, q, a, b, &t, &kind)) return kind;
  const bool start_near = std::fabs(t.num) < NEAR_END || std::fabs(t.den) < NEAR_END || std::fabs(t.m) < NEAR_END;
  if (start_near) {
    const int o = nav_cell_edge_side(cell, edge, p.x, p.z);
    // Snaps a crossing near the start onto it when side and parameter disagree slightly: a start
    // inside with m = -0.0005 gets 0, so a path leading out still counts as crossing within its
    // length.
    if (o == NAV_SIDE_ON || (o == NAV_SIDE_OUTSIDE && t.m >= 0.0f) || (o == NAV_SIDE_INSIDE && t.m <= 0.0f)) t.m = 0.0f;
  }
  if (start_near || std::fabs(t.m - 1.0f) < NEAR_END) {
    const int e = nav_cell_edge_side(cell, edge, q.x, q.z);
    // The matching rule for the end: a path ending outside with m = 1.0004 gets 1 and so still
    // reaches the edge.
    if (e == NAV_SIDE_ON || (e == NAV_SIDE_OUTSIDE && t.m >= 1.0f) || (e == NAV_SIDE_INSIDE && t.m <= 1.0f)) t.m = 1.0f;
  }
  if (out) *out = {p.x + (q.x - p.x) * t.m, 0.0f, p.z + (q.z - p.z) * t.m};
  return cross_kind(t.m, t.s, true);
}

bool segment_intersect_2d(vector2 p, vector2 q, vector2 a, vector2 b, vector2* out) {
  const vector2 f = q - p, e = b - a;
  const float den = f.x * e.y - f.y * e.x;
  // Collinear segments return false as well, even where they overlap. There is no near-end
  // handling here: the parameters are compared exactly as computed.
  if (den == 0.0f) return false;
  const vector2 w = a - p;
  const float m = (w.x * e.y - w.y * e.x) / den;
  const float s = (w.x * f.y - w.y * f.x) / den;
  if (m < 0.0f || m > 1.0f || s < 0.0f || s > 1.0f) return false;
  if (out) *out = p + f * m;
  return true;
}
