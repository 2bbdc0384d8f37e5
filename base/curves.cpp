#include "base/curves.h"

#include <algorithm>
#include <cmath>

#include "base/matrix.h"

namespace {

// Cubic Hermite segment p1 -> p2 with tangents m1, m2, at u in [0, 1].
template <typename P>
P hermite(const P& p1, const P& m1, const P& p2, const P& m2, float u) {
  float u2 = u * u, u3 = u2 * u;
  return p1 * (2.0f * u3 - 3.0f * u2 + 1.0f) + m1 * (u3 - 2.0f * u2 + u) + p2 * (-2.0f * u3 + 3.0f * u2) +
         m2 * (u3 - u2);
}

template <typename P>
P hermite_derivative(const P& p1, const P& m1, const P& p2, const P& m2, float u) {
  float u2 = u * u;
  return p1 * (6.0f * u2 - 6.0f * u) + m1 * (3.0f * u2 - 4.0f * u + 1.0f) + p2 * (-6.0f * u2 + 6.0f * u) +
         m2 * (3.0f * u2 - 2.0f * u);
}

// Value (or derivative) of the cardinal curve through p[0..count) at t, by the end rules above.
template <typename P>
P cardinal_at(const P* p, int count, float tension, float t, bool derivative) {
  if (!p || count < SPLINE_MIN_POINTS) return P{};
  float last = static_cast<float>(count - 2);
  if (!derivative) {
    if (!(t >= 1.0f)) return p[1];  // NaN lands here too
    if (t >= last) return p[count - 2];
  }
  t = float_clamp(std::isnan(t) ? 1.0f : t, 1.0f, last);
  int i = static_cast<int>(t);
  if (i > count - 3) i = count - 3;
  float u = t - static_cast<float>(i);
  float scale = 0.5f * (1.0f - tension);
  P m1 = (p[i + 1] - p[i - 1]) * scale;
  P m2 = (p[i + 2] - p[i]) * scale;
  return derivative ? hermite_derivative(p[i], m1, p[i + 1], m2, u) : hermite(p[i], m1, p[i + 1], m2, u);
}

}  // namespace

void cardinal_spline_set(cardinal_spline& spline, const vector3* points, int count, float tension) {
  spline = cardinal_spline{};
  spline.points = points;
  spline.count = count;
  spline.tension = tension;
}

void cardinal_spline_set(cardinal_spline& spline, const vector2* points, int count, float tension) {
  spline = cardinal_spline{};
  spline.points_2d = points;
  spline.count = count;
  spline.tension = tension;
}

vector3 cardinal_spline_evaluate(const cardinal_spline& spline, float t) {
  return cardinal_at(spline.points, spline.count, spline.tension, t, false);
}

vector3 cardinal_spline_tangent(const cardinal_spline& spline, float t) {
  return cardinal_at(spline.points, spline.count, spline.tension, t, true);
}

vector2 cardinal_spline_evaluate_2d(const cardinal_spline& spline, float t) {
  return cardinal_at(spline.points_2d, spline.count, spline.tension, t, false);
}

vector2 catmull_rom_spline_evaluate_2d(const cardinal_spline& spline, float t) {
  return cardinal_at(spline.points_2d, spline.count, CATMULL_ROM_TENSION, t, false);
}

void catmull_rom_spline_init(catmull_rom_spline& spline, const vector3* points, int count) {
  cardinal_spline_set(spline, points, count, CATMULL_ROM_TENSION);
}

vector3 catmull_rom_spline_evaluate(const catmull_rom_spline& spline, float t) {
  return cardinal_at(spline.points, spline.count, CATMULL_ROM_TENSION, t, false);
}

vector3 catmull_rom_spline_tangent(const catmull_rom_spline& spline, float t) {
  return cardinal_at(spline.points, spline.count, CATMULL_ROM_TENSION, t, true);
}

// ---- Bezier ----

namespace {

struct bezier_segment {
  vector3 p0, c0, c1, p1;
  float u = 0.0f;
};

// The segment holding t (limited to [0, count - 1]) and the local parameter; needs count >= 2.
inline bezier_segment bezier_locate(const bezier_spline& s, float t) {
  float last = static_cast<float>(s.count - 1);
  t = float_clamp(std::isnan(t) ? 0.0f : t, 0.0f, last);
  int i = static_cast<int>(t);
  if (i > s.count - 2) i = s.count - 2;
  return {s.points[i], s.out_handles[i], s.in_handles[i + 1], s.points[i + 1], t - static_cast<float>(i)};
}

bool bezier_has_segments(const bezier_spline& s) { return s.count >= 2 && s.points && s.out_handles && s.in_handles; }

inline vector3 bezier_segment_point(const bezier_segment& g) {
  float u = g.u, v = 1.0f - u;
  return g.p0 * (v * v * v) + g.c0 * (3.0f * v * v * u) + g.c1 * (3.0f * v * u * u) + g.p1 * (u * u * u);
}

// The curve point at t of a spline with segments (the search's inner loops call it directly).
inline vector3 bezier_point(const bezier_spline& s, float t) { return bezier_segment_point(bezier_locate(s, t)); }

constexpr int SAMPLES_PER_SEGMENT = 16;
// Beyond this size a coordinate's square may leave the float range, and the culling's bound
// below no longer holds; such splines take every sample.
constexpr float CULL_COORDINATE_MAX = 1e15f;

// Largest absolute coordinate of segment i's control points and of p; -1 when one is not finite.
float cull_scale(const bezier_spline& s, int i, const vector3& p) {
  const vector3 c[5] = {s.points[i], s.out_handles[i], s.in_handles[i + 1], s.points[i + 1], p};
  float m = 0.0f;
  for (const vector3& q : c) {
    for (float x : {q.x, q.y, q.z}) {
      if (!(std::fabs(x) <= CULL_COORDINATE_MAX)) return -1.0f;
      m = float_max(m, std::fabs(x));
    }
  }
  return m;
}

// A lower bound, below every computed sample distance squared of segment i, from the box of its
// control points: a curve point is their convex combination, and the rounding of the weights and
// sums moves a computed point by far less than the slack (a few float steps of the scale).
double segment_distance_floor(const bezier_spline& s, int i, const vector3& p, float scale) {
  const vector3 c[4] = {s.points[i], s.out_handles[i], s.in_handles[i + 1], s.points[i + 1]};
  const double slack = 1e-5 * static_cast<double>(scale) + 1e-6;
  const auto gap = [&](float vector3::*axis) {
    double lo = c[0].*axis, hi = lo;
    for (int k = 1; k < 4; ++k) {
      lo = std::min(lo, static_cast<double>(c[k].*axis));
      hi = std::max(hi, static_cast<double>(c[k].*axis));
    }
    const double x = p.*axis;
    const double g = std::max({0.0, lo - slack - x, x - hi - slack});
    return g * g;
  };
  return (gap(&vector3::x) + gap(&vector3::y) + gap(&vector3::z)) * (1.0 - 1e-5);
}

// The first sample parameter k / SAMPLES_PER_SEGMENT (k in 0..samples) whose computed distance
// squared to p is least, and that distance: the same answer as trying every sample in order.
// The spline's knots are samples too (a curve point at u = 0 or 1 is exactly the end point), so
// the nearest knot bounds the answer, and a segment whose box lies farther than that holds no
// sample that could win; such segments are skipped.
float nearest_sample(const bezier_spline& s, const vector3& p, float* best_distance) {
  const float step = 1.0f / SAMPLES_PER_SEGMENT;
  const int segments = s.count - 1, samples = segments * SAMPLES_PER_SEGMENT;
  double bound = 0.0;
  bool cull = true;
  for (int i = 0; i <= segments; ++i) {
    const double d = vector3_distance_squared(bezier_point(s, static_cast<float>(i * SAMPLES_PER_SEGMENT) * step), p);
    if (!(d == d)) cull = false;
    bound = i == 0 ? d : std::min(bound, d);
  }
  float best = 0.0f;
  *best_distance = vector3_distance_squared(bezier_point(s, 0.0f), p);
  for (int i = 0; i < segments; ++i) {
    const int first = i == 0 ? 1 : i * SAMPLES_PER_SEGMENT;
    const int end = i + 1 == segments ? samples : (i + 1) * SAMPLES_PER_SEGMENT - 1;
    if (cull) {
      const float scale = cull_scale(s, i, p);
      if (scale >= 0.0f && segment_distance_floor(s, i, p, scale) > bound) continue;
    }
    for (int k = first; k <= end; ++k) {
      const float t = k * step;
      const float d = vector3_distance_squared(bezier_point(s, t), p);
      if (d < *best_distance) {
        *best_distance = d;
        best = t;
      }
    }
  }
  return best;
}

}  // namespace

void bezier_spline_set(bezier_spline& spline, const vector3* points, const vector3* out_handles,
                       const vector3* in_handles, int count) {
  spline.points = points;
  spline.out_handles = out_handles;
  spline.in_handles = in_handles;
  spline.count = count;
}

void bezier_spline_clear(bezier_spline& spline) { spline = bezier_spline{}; }

vector3 bezier_spline_evaluate(const bezier_spline& spline, float t) {
  if (!bezier_has_segments(spline)) return (spline.count == 1 && spline.points) ? spline.points[0] : vector3{};
  return bezier_point(spline, t);
}

vector3 bezier_spline_tangent(const bezier_spline& spline, float t) {
  if (!bezier_has_segments(spline)) return {};
  bezier_segment g = bezier_locate(spline, t);
  float u = g.u, v = 1.0f - u;
  return (g.c0 - g.p0) * (3.0f * v * v) + (g.c1 - g.c0) * (6.0f * v * u) + (g.p1 - g.c1) * (3.0f * u * u);
}

vector3 bezier_spline_curvature(const bezier_spline& spline, float t) {
  if (!bezier_has_segments(spline)) return {};
  bezier_segment g = bezier_locate(spline, t);
  float u = g.u, v = 1.0f - u;
  return (g.c1 - g.c0 * 2.0f + g.p0) * (6.0f * v) + (g.p1 - g.c1 * 2.0f + g.c0) * (6.0f * u);
}

float bezier_spline_closest_parameter(const bezier_spline& spline, const vector3& p) {
  if (!bezier_has_segments(spline)) return 0.0f;
  constexpr int REFINE_STEPS = 30;
  constexpr int NEWTON_STEPS = 4;
  float last = static_cast<float>(spline.count - 1);
  float step = 1.0f / SAMPLES_PER_SEGMENT;
  float best_distance = 0.0f;
  const float best = nearest_sample(spline, p, &best_distance);
  // Ternary search around the best sample, then Newton steps on (B - p) . B' = 0, whose
  // root the flat distance alone cannot pin down in single precision.
  float lo = float_max(0.0f, best - step), hi = float_min(last, best + step);
  // The window only shrinks, and its thirds stay inside it: when it starts inside one segment,
  // every evaluation picks that segment, so its control points are read once (the local
  // parameter is found as the segment lookup finds it).
  const int segment = static_cast<int>(lo);
  const bool one_segment = lo >= 0.0f && segment <= spline.count - 2 && hi < static_cast<float>(segment + 1);
  bezier_segment g = one_segment ? bezier_locate(spline, lo) : bezier_segment{};
  const auto distance_at = [&](float u) {
    if (!one_segment) return vector3_distance_squared(bezier_point(spline, u), p);
    g.u = u - static_cast<float>(segment);
    return vector3_distance_squared(bezier_segment_point(g), p);
  };
  for (int k = 0; k < REFINE_STEPS; ++k) {
    float a = lo + (hi - lo) / 3.0f, b = hi - (hi - lo) / 3.0f;
    if (distance_at(a) < distance_at(b))
      hi = b;
    else
      lo = a;
  }
  float t = 0.5f * (lo + hi);
  for (int k = 0; k < NEWTON_STEPS; ++k) {
    vector3 offset = bezier_spline_evaluate(spline, t) - p;
    vector3 d1 = bezier_spline_tangent(spline, t);
    float slope = vector3_dot(d1, d1) + vector3_dot(offset, bezier_spline_curvature(spline, t));
    if (!(slope > 0.0f)) break;
    float next = float_clamp(t - vector3_dot(offset, d1) / slope, 0.0f, last);
    if (vector3_distance_squared(bezier_spline_evaluate(spline, next), p) > vector3_length_squared(offset)) break;
    t = next;
  }
  // The refinement never lands exactly on an end, and rounding in the evaluation can make a
  // parameter a hair inside look nearer than the end itself. Where the distance grows from an end
  // into the curve and still grows at the refined parameter, that end is the nearest point.
  const auto slope_at = [&](float u) {
    return vector3_dot(bezier_spline_evaluate(spline, u) - p, bezier_spline_tangent(spline, u));
  };
  if (best <= step && slope_at(0.0f) >= 0.0f && slope_at(t) > 0.0f) return 0.0f;
  if (best >= last - step && slope_at(last) <= 0.0f && slope_at(t) < 0.0f) return last;
  return t;
}

bool bezier_spline_bounds(const bezier_spline& spline, vector3* min, vector3* max) {
  if (!bezier_has_segments(spline)) return false;
  vector3 lo = spline.points[0], hi = lo;
  const auto take = [&](const vector3& q) {
    lo = {float_min(lo.x, q.x), float_min(lo.y, q.y), float_min(lo.z, q.z)};
    hi = {float_max(hi.x, q.x), float_max(hi.y, q.y), float_max(hi.z, q.z)};
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
  };
  bool finite = take(spline.points[0]);
  for (int i = 0; i + 1 < spline.count; ++i)
    finite = take(spline.out_handles[i]) && take(spline.in_handles[i + 1]) && take(spline.points[i + 1]) && finite;
  if (!finite) return false;
  *min = lo;
  *max = hi;
  return true;
}

float bezier_spline_length(const bezier_spline& spline, float t0, float t1, int chords) {
  if (chords < 1) chords = 1;
  float length = 0.0f;
  vector3 previous = bezier_spline_evaluate(spline, t0);
  for (int k = 1; k <= chords; ++k) {
    vector3 next = bezier_spline_evaluate(spline, t0 + (t1 - t0) * (static_cast<float>(k) / chords));
    length += vector3_distance(previous, next);
    previous = next;
  }
  return length;
}

void bezier_spline_split(const bezier_spline& spline, float t, vector3 left[4], vector3 right[4]) {
  if (!bezier_has_segments(spline)) {
    vector3 only = bezier_spline_evaluate(spline, 0.0f);
    for (int k = 0; k < 4; ++k) left[k] = right[k] = only;
    return;
  }
  bezier_segment g = {spline.points[0], spline.out_handles[0], spline.in_handles[1], spline.points[1],
                      float_clamp(std::isnan(t) ? 0.0f : t, 0.0f, 1.0f)};
  vector3 a = vector3_lerp(g.p0, g.c0, g.u), b = vector3_lerp(g.c0, g.c1, g.u), c = vector3_lerp(g.c1, g.p1, g.u);
  vector3 d = vector3_lerp(a, b, g.u), e = vector3_lerp(b, c, g.u);
  vector3 m = vector3_lerp(d, e, g.u);
  left[0] = g.p0;
  left[1] = a;
  left[2] = d;
  left[3] = m;
  right[0] = m;
  right[1] = e;
  right[2] = c;
  right[3] = g.p1;
}

// ---- two-bone IK ----

namespace {

// The side the knee bends to, perpendicular to the unit axis u.
vector3 bend_direction(const vector3& hip, const vector3& knee, const vector3& foot, const vector3& u) {
  vector3 v = vector3_cross(u, vector3_cross(knee - hip, foot - knee));
  if (vector3_length(v) >= VECTOR_ZERO_EPSILON) return vector3_normalized(v);
  v = vector3_project_on_plane(knee - hip, u);
  if (vector3_length(v) >= VECTOR_ZERO_EPSILON) return vector3_normalized(v);
  matrix33 frame;
  matrix33_from_direction(frame, u);
  return frame.up;
}

}  // namespace

void two_bone_ik_solve(const vector3& hip, const vector3& knee, const vector3& foot, const vector3& target, float twist,
                       vector3& out_knee, vector3& out_foot) {
  float l1 = vector3_distance(knee, hip), l2 = vector3_distance(foot, knee);
  float d = vector3_distance(target, hip);
  if (d < VECTOR_ZERO_EPSILON) {
    out_knee = knee;
    out_foot = foot;
    return;
  }
  vector3 u = (target - hip) * (1.0f / d);
  if (d >= l1 + l2) {
    out_knee = hip + u * l1;
    out_foot = out_knee + u * l2;
    return;
  }
  float x = (l1 * l1 + d * d - l2 * l2) / (2.0f * d);
  float h = std::sqrt(float_max(0.0f, l1 * l1 - x * x));
  vector3 v = bend_direction(hip, knee, foot, u);
  if (twist != 0.0f) v = vector3_rotated_about_unit_axis(v, u, twist);
  out_knee = hip + u * x + v * h;
  out_foot = target;
}
