// Contact area between two pieces' boxes: the overlap's largest face, or for boxes apart the
// common part of their outlines seen along the line between their centres.
#include <algorithm>
#include <cmath>

#include "destruction/destroyable_base.h"

namespace {

struct point2 {
  float x, y;
};

constexpr int CORNERS = 8;
constexpr int POLYGON_MAX = 32;

float cross(const point2& o, const point2& a, const point2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise hull of the points (monotone chain); its vertex count.
int convex_hull(point2* pts, int count, point2* hull) {
  std::sort(pts, pts + count, [](const point2& a, const point2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  int k = 0;
  for (int i = 0; i < count; ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
    hull[k++] = pts[i];
  }
  for (int i = count - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
    hull[k++] = pts[i];
  }
  return k > 1 ? k - 1 : k;
}

// Clips the polygon by the convex counter-clockwise `clip` (Sutherland-Hodgman).
int clip_polygon(const point2* subject, int count, const point2* clip, int clip_count, point2* out) {
  point2 buffer[2][POLYGON_MAX];
  int n = std::min(count, POLYGON_MAX);
  std::copy(subject, subject + n, buffer[0]);
  int current = 0;
  for (int e = 0; e < clip_count && n > 0; ++e) {
    const point2& a = clip[e];
    const point2& b = clip[(e + 1) % clip_count];
    const point2* in = buffer[current];
    point2* next = buffer[current ^ 1];
    int m = 0;
    for (int i = 0; i < n && m < POLYGON_MAX - 1; ++i) {
      const point2& p = in[i];
      const point2& q = in[(i + 1) % n];
      const float dp = cross(a, b, p), dq = cross(a, b, q);
      if (dp >= 0.0f) next[m++] = p;
      if ((dp >= 0.0f) != (dq >= 0.0f)) {
        const float t = dp / (dp - dq);
        next[m++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
      }
    }
    n = m;
    current ^= 1;
  }
  std::copy(buffer[current], buffer[current] + n, out);
  return n;
}

float shoelace(const point2* poly, int n) {
  float twice = 0.0f;
  for (int i = 0; i < n; ++i) {
    const point2& a = poly[i];
    const point2& b = poly[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) * 0.5f;
}

vector3 cross3(const vector3& a, const vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot3(const vector3& a, const vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The box's outline on the plane across `dir` (u, v span the plane).
int outline(const bbox& box, const vector3& u, const vector3& v, point2* hull) {
  point2 pts[CORNERS];
  for (int i = 0; i < CORNERS; ++i) {
    const vector3 c{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z};
    pts[i] = {dot3(c, u), dot3(c, v)};
  }
  return convex_hull(pts, CORNERS, hull);
}

}  // namespace

float destroyable_piece_contact_area(const bbox& a, const bbox& b) {
  const float ex = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
  const float ey = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
  const float ez = std::min(a.max.z, b.max.z) - std::max(a.min.z, b.min.z);
  if (ex >= 0.0f && ey >= 0.0f && ez >= 0.0f) {
    const float face = std::max({ex * ey, ey * ez, ex * ez});
    if (face > 0.0f) return face;
  }
  // Apart: both outlines seen along the line between the centres (the views from 100 units away
  // are taken as parallel projections).
  const vector3 ca = (a.min + a.max) * 0.5f, cb = (b.min + b.max) * 0.5f;
  vector3 dir = cb - ca;
  const float length = std::sqrt(dot3(dir, dir));
  if (!(length > 0.0f)) return 0.0f;
  dir = dir * (1.0f / length);
  const vector3 helper = std::fabs(dir.x) < 0.9f ? vector3{1.0f, 0.0f, 0.0f} : vector3{0.0f, 1.0f, 0.0f};
  vector3 u = cross3(dir, helper);
  u = u * (1.0f / std::sqrt(dot3(u, u)));
  const vector3 v = cross3(dir, u);
  point2 ha[2 * CORNERS], hb[2 * CORNERS], common[POLYGON_MAX];
  const int na = outline(a, u, v, ha);
  const int nb = outline(b, u, v, hb);
  if (na < 3 || nb < 3) return 0.0f;
  const int n = clip_polygon(ha, na, hb, nb, common);
  return n >= 3 ? shoelace(common, n) : 0.0f;
}
