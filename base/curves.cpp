#include "base/curves.h"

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
bezier_segment bezier_locate(const bezier_spline& s, float t) {
  float last = static_cast<float>(s.count - 1);
  t = float_clamp(std::isnan(t) ? 0.0f : t, 0.0f, last);
  int i = static_cast<int>(t);
  if (i > s.count - 2) i = s.count - 2;
  return {s.points[i], s.out_handles[i], s.in_handles[i + 1], s.points[i + 1], t - static_cast<float>(i)};
}

bool bezier_has_segments(const bezier_spline& s) { return s.count >= 2 && s.points && s.out_handles && s.in_handles; }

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
  bezier_segment g = bezier_locate(spline, t);
  float u = g.u, v = 1.0f - u;
  return g.p0 * (v * v * v) + g.c0 * (3.0f * v * v * u) + g.c1 * (3.0f * v * u * u) + g.p1 * (u * u * u);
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
  constexpr int SAMPLES_PER_SEGMENT = 16;
  constexpr int REFINE_STEPS = 30;
  constexpr int NEWTON_STEPS = 4;
  float last = static_cast<float>(spline.count - 1);
  float step = 1.0f / SAMPLES_PER_SEGMENT;
  int samples = (spline.count - 1) * SAMPLES_PER_SEGMENT;
  float best = 0.0f, best_distance = vector3_distance_squared(bezier_spline_evaluate(spline, 0.0f), p);
  for (int k = 1; k <= samples; ++k) {
    float t = k * step;
    float d = vector3_distance_squared(bezier_spline_evaluate(spline, t), p);
    if (d < best_distance) {
      best_distance = d;
      best = t;
    }
  }
  // Ternary search around the best sample, then Newton steps on (B - p) . B' = 0, whose
  // root the flat distance alone cannot pin down in single precision.
  float lo = float_max(0.0f, best - step), hi = float_min(last, best + step);
  for (int k = 0; k < REFINE_STEPS; ++k) {
    float a = lo + (hi - lo) / 3.0f, b = hi - (hi - lo) / 3.0f;
    if (vector3_distance_squared(bezier_spline_evaluate(spline, a), p) <
        vector3_distance_squared(bezier_spline_evaluate(spline, b), p))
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
