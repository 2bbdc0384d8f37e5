/*
 * Turns a resting obstacle's box into a widened convex polygon on the x-z plane and keeps the
 * results in one table. nav_detour_build picks the box, margin and flags by object type, takes a
 * record and calls nav_detour_footprint, which rotates the eight corners into the world, takes
 * their outline from above, cleans it and widens it. Cleaning has to come first, because the
 * widening derives its directions from neighbouring points. The table resets itself on first use,
 * or earlier through nav_detour_footprints_reset.
 */
#include "ai/navigation/nav_detour_footprints.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ai/navigation/nav_ai_services.h"
#include "ai/navigation/nav_obstacle_checks.h"
#include "ai/navigation/nav_obstacle_state.h"
#include "destruction/object_mover.h"
#include "physics/rigid_body.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr float UPWARD_MIN = 0.1f;

nav_detour_table g_detours;
bool g_ready = false;

nav_detour_table& table() {
  if (!g_ready) {
    g_detours.reset();
    g_ready = true;
  }
  return g_detours;
}

// The six faces as corner quadruples: top, bottom, minimum x, maximum x, maximum z, minimum z.
constexpr int FACES[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {4, 6, 2, 0}, {1, 3, 7, 5}, {5, 7, 6, 4}, {0, 2, 3, 1}};

vector3 cross(const vector3& a, const vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

nav_xz unit(nav_xz from, nav_xz to) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  return length > 0.0f ? nav_xz{dx / length, dz / length} : nav_xz{};
}

float distance_sq(nav_xz a, nav_xz b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }

// The silhouette from above: the boundary of the upward faces as a ring of corner indices. Edges
// shared by two upward faces run both ways and cancel; with two faces the two corners of their
// shared edge drop out (the outline runs straight through them).
int silhouette(const vector3 corners[8], int out[6]) {
  // Corner bits are x = 1, y = 2 and z = 4, as nav_detour_footprint sets them, so corner 6 has
  // minimum x, maximum y and maximum z. Opposite faces are neighbours in FACES and one normal
  // decides between them, hence at most three upward faces.
  int upward[3], faces = 0;
  for (int pair = 0; pair < 3; ++pair) {
    const int* f = FACES[pair * 2];
    vector3 n = cross(corners[f[1]] - corners[f[0]], corners[f[2]] - corners[f[0]]);
    const float length = vector3_length(n);
    // Faces without area and faces within about 6 degrees of vertical are left out, so an upright
    // box yields just its top and four points.
    if (length <= 0.0f || std::fabs(n.y / length) < UPWARD_MIN) continue;
    upward[faces++] = n.y > 0.0f ? pair * 2 : pair * 2 + 1;
  }
  if (faces == 0) return 0;
  if (faces == 1) {
    for (int k = 0; k < 4; ++k) out[k] = FACES[upward[0]][k];
    return 4;
  }
  // Three faces have 12 directed edges, of which 6 cancel, leaving a ring of six points. Two faces
  // leave 8 - 2 = 6 edges, and dropping the two shared corners gives four points.
  int from[12], to[12], edges = 0;
  for (int a = 0; a < faces; ++a)
    for (int k = 0; k < 4; ++k) {
      const int s = FACES[upward[a]][k], e = FACES[upward[a]][(k + 1) % 4];
      bool shared = false;
      for (int b = 0; b < faces && !shared; ++b)
        for (int j = 0; j < 4 && b != a; ++j)
          if (FACES[upward[b]][j] == e && FACES[upward[b]][(j + 1) % 4] == s) shared = true;
      if (!shared) {
        from[edges] = s;
        to[edges++] = e;
      }
    }
  auto in_face = [&](int corner, int face) {
    for (int k = 0; k < 4; ++k)
      if (FACES[face][k] == corner) return true;
    return false;
  };
  int n = 0, at = from[0];
  for (int step = 0; step < edges && n < 6; ++step) {
    if (faces == 3 || !(in_face(at, upward[0]) && in_face(at, upward[1]))) out[n++] = at;
    int next = -1;
    for (int e = 0; e < edges; ++e)
      if (from[e] == at) next = to[e];
    if (next < 0 || next == from[0]) break;
    at = next;
  }
  return n;
}

void remove_point(nav_xz* p, int* n, int i) {
  for (int k = i; k + 1 < *n; ++k) p[k] = p[k + 1];
  --*n;
}

// Drops points closer than 0.05 to their successor, then points where the outline runs straight on.
void clean(nav_xz* p, int* n) {
  // The index stays put after a removal so that the point moved into its place is tested too.
  for (int i = 0; i<*n&& * n> 1;) {
    if (distance_sq(p[i], p[(i + 1) % *n]) < NAV_DETOUR_CLOSE * NAV_DETOUR_CLOSE)
      remove_point(p, n, i);
    else
      ++i;
  }
  // A dot product of 0.999 means a turn of about 2.6 degrees. This loop stops at two points, which
  // widen then treats as a segment.
  for (int i = 0; i<*n&& * n> 2;) {
    const nav_xz in = unit(p[(i + *n - 1) % *n], p[i]), out = unit(p[i], p[(i + 1) % *n]);
    if (in.x * out.x + in.z * out.z >= NAV_DETOUR_STRAIGHT)
      remove_point(p, n, i);
    else
      ++i;
  }
}

// Pushes the outline out by the margin: a point becomes a square, two points a rectangle round
// their segment, and every corner of a ring moves along both of its edges' outward directions.
int widen(const nav_xz* p, int n, float m, nav_xz* out) {
  if (n == 1) {
    out[0] = {p[0].x - m, p[0].z - m};
    out[1] = {p[0].x - m, p[0].z + m};
    out[2] = {p[0].x + m, p[0].z + m};
    out[3] = {p[0].x + m, p[0].z - m};
    return 4;
  }
  if (n == 2) {
    const nav_xz d = unit(p[0], p[1]), s = {-d.z, d.x};
    out[0] = {p[0].x + m * (s.x - d.x), p[0].z + m * (s.z - d.z)};
    out[1] = {p[1].x + m * (s.x + d.x), p[1].z + m * (s.z + d.z)};
    out[2] = {p[1].x + m * (d.x - s.x), p[1].z + m * (d.z - s.z)};
    out[3] = {p[0].x - m * (s.x + d.x), p[0].z - m * (s.z + d.z)};
    return 4;
  }
  // The difference of the two directions points outward only for the ring direction that
  // silhouette produces; a ring running the other way would shrink. A square's corner at (0, 0),
  // reached along (-1, 0) and left along (0, 1), moves with m = 0.6 to (-0.6, -0.6).
  for (int i = 0; i < n; ++i) {
    const nav_xz before = unit(p[(i + n - 1) % n], p[i]), after = unit(p[i], p[(i + 1) % n]);
    out[i] = {p[i].x + m * (before.x - after.x), p[i].z + m * (before.z - after.z)};
  }
  return n;
}

bool choose_source(object* obj, int part, nav_footprint_source* s) {
  // Place and rotation start as the object's own, and the margin stays at 0.6 unless a case below
  // changes it.
  s->position = obj->position;
  s->orientation = obj->orientation;
  switch (obj->type) {
    case OBJECT_TYPE_HUMAN:
      s->min = {-NAV_DETOUR_HUMAN_HALF, 0.0f, -NAV_DETOUR_HUMAN_HALF};
      s->max = {NAV_DETOUR_HUMAN_HALF, NAV_DETOUR_HUMAN_HEIGHT, NAV_DETOUR_HUMAN_HALF};
      s->margin = NAV_DETOUR_HUMAN_MARGIN;
      return true;
    case OBJECT_TYPE_MOVER: {
      obj->get_local_bbox(&s->min, &s->max);
      const auto* mover = static_cast<const object_mover*>(obj);
      if (mover->mover_flags & MOVER_DEBRIS) s->flags |= NAV_DETOUR_MOVER_LARGE;
      int kind = 0, count = 1;
      if (mover_damage_record(mover, &kind, &count) && count <= 0) s->flags |= NAV_DETOUR_MOVER_SPENT;
      return true;
    }
    case OBJECT_TYPE_VEHICLE: return nav_ai_services_get().vehicle_footprint(obj, part, s);
    case NAV_OBJECT_TYPE_ITEM:
    case NAV_OBJECT_TYPE_TURRET: obj->get_local_bbox(&s->min, &s->max); return true;
    default: return false;
  }
}

}  // namespace

// no_adjustments overrides the rest; among walkers, flamer, walker_min and ridden are tried in
// that order. Adding 0.75 to both z limits shifts the box without resizing it, so -2..2 becomes
// -1.25..2.75, whereas the last walker case stretches maximum z alone. The raider step is
// independent of walker: it cuts 4 off at minimum z and leaves the margin as it was.
void nav_detour_vehicle_adjust(const nav_vehicle_footprint_kind& kind, vector3* min, vector3* max, float* margin) {
  if (kind.no_adjustments) return;
  if (kind.walker) {
    if (kind.flamer) {
      min->x -= 1.0f;
      max->x += 1.0f;
      *margin = kind.ridden ? 1.6f : 1.3f;
    } else if (kind.walker_min) {
      min->z += 0.75f;
      max->z += 0.75f;
      *margin = kind.ridden ? 2.1f : 1.6f;
    } else if (kind.ridden) {
      min->z += 0.75f;
      max->z += 0.75f;
      *margin = 3.35f;
    } else {
      max->z += 1.5f;
      *margin = 2.6f;
    }
  }
  if (kind.raider) min->z += 4.0f;
}

nav_detour_table& nav_detours() { return table(); }
uint16_t& nav_detour_ungrouped_head() { return table().used_head(); }
nav_detour* nav_detour_at(int index) { return table().at(index); }
int nav_detour_index(const nav_detour* detour) { return table().index_of(detour); }

nav_detour_group* nav_detour_visited() { return reinterpret_cast<nav_detour_group*>(~uintptr_t{0}); }

nav_xz nav_detour_point(const nav_detour& d, int i) {
  if (d.vertex_count == 0) return d.jitter;
  // The double remainder lets i run below zero: with four vertices, -1 gives (-1 + 4) % 4 = 3.
  const nav_xz& v = d.vertices[((i % d.vertex_count) + d.vertex_count) % d.vertex_count];
  return {v.x + d.jitter.x, v.z + d.jitter.z};
}

void nav_detour_footprints_reset() {
  g_detours.reset();
  // Set here so that the next table() call does not reset again and drop detours built in the
  // meantime.
  g_ready = true;
  nav_ai_services_get().vehicle_footprint_rows_find();
}

void nav_detour_footprint(const vector3& box_min, const vector3& box_max, const vector3& position,
                          const matrix33& orientation, float margin, nav_detour* d) {
  vector3 corners[8];
  for (int k = 0; k < 8; ++k) {
    const vector3 local{k & 1 ? box_max.x : box_min.x, k & 2 ? box_max.y : box_min.y, k & 4 ? box_max.z : box_min.z};
    corners[k] = position + vector3_rotated(local, orientation);
  }
  int ring[6];
  int n = silhouette(corners, ring);
  nav_xz points[6];
  for (int i = 0; i < n; ++i) points[i] = {corners[ring[i]].x, corners[ring[i]].z};
  clean(points, &n);
  d->vertex_count = static_cast<uint8_t>(n > 0 ? widen(points, n, margin, d->vertices) : 0);
  // Heights come from the unwidened corners, while x and z are replaced below from the widened
  // vertices. An upright human facing along the axes reaches 0.25 + 0.3125 = 0.5625 to each side
  // of its position.
  d->box_min = d->box_max = corners[0];
  for (const vector3& c : corners) {
    d->box_min.y = std::fmin(d->box_min.y, c.y);
    d->box_max.y = std::fmax(d->box_max.y, c.y);
  }
  if (d->vertex_count == 0) {
    d->box_min.x = d->box_max.x = position.x;
    d->box_min.z = d->box_max.z = position.z;
    return;
  }
  d->box_min.x = d->box_max.x = d->vertices[0].x;
  d->box_min.z = d->box_max.z = d->vertices[0].z;
  for (int i = 1; i < d->vertex_count; ++i) {
    d->box_min.x = std::fmin(d->box_min.x, d->vertices[i].x);
    d->box_max.x = std::fmax(d->box_max.x, d->vertices[i].x);
    d->box_min.z = std::fmin(d->box_min.z, d->vertices[i].z);
    d->box_max.z = std::fmax(d->box_max.z, d->vertices[i].z);
  }
}

bool nav_detour_build(nav_obstacle* obstacle) {
  if (!obstacle || obstacle->detour != NAV_LIST_NONE) return false;
  object* obj = object_from_handle(obstacle->object);
  nav_footprint_source s;
  if (!obj || !choose_source(obj, obstacle->part, &s)) return false;
  // The record is taken after the object and its footprint source are known, so those failures
  // leave nothing to give back.
  nav_detour_table& t = table();
  const uint16_t index = t.take();
  if (index == NAV_LIST_NONE) return false;
  nav_detour& d = t[index];
  nav_detour_footprint(s.min, s.max, s.position, s.orientation, s.margin, &d);
  // A reused record still holds its last owner's values, so these are set anew. The next and
  // previous links belong to the list that take() put the record in and must stay as they are.
  d.jitter = nav_xz{};
  d.group = nullptr;
  d.object_type = obj->type;
  d.object_subtype = obj->subtype;
  d.flags = s.flags;
  obstacle->detour = index;
  obstacle->last_position = obj->position;
  obstacle->state = nav_obstacle_off_mesh(obj) ? NAV_OBSTACLE_OFF_MESH : 0;
  return true;
}
