#pragma once
// Curves over caller-owned point arrays (the records keep pointers, never copies): cardinal and
// Catmull-Rom splines, piecewise cubic Bezier splines, and the two-bone IK solve.

#include "base/vector.h"

// A cardinal spline through points. The parameter counts in points: segment i = floor(t) runs
// from point i to point i + 1, with tangents (1 - tension) (p[i+1] - p[i-1]) / 2; tension 0 is
// Catmull-Rom, tension 1 gives straight-line tangents of zero length. The curve needs at least 4 points (the zero
// vector otherwise); t below 1 gives point 1 and t at or beyond count - 2 gives point count - 2.
struct cardinal_spline {
  const vector3* points = nullptr;
  const vector2* points_2d = nullptr;
  int count = 0;
  float tension = 0.0f;
};
constexpr float CATMULL_ROM_TENSION = 0.0f;
constexpr int SPLINE_MIN_POINTS = 4;

void cardinal_spline_set(cardinal_spline& spline, const vector3* points, int count,
                         float tension = CATMULL_ROM_TENSION);
void cardinal_spline_set(cardinal_spline& spline, const vector2* points, int count,
                         float tension = CATMULL_ROM_TENSION);
vector3 cardinal_spline_evaluate(const cardinal_spline& spline, float t);
// dP/dt at t limited to [1, count - 2]; the zero vector with fewer than 4 points.
vector3 cardinal_spline_tangent(const cardinal_spline& spline, float t);
vector2 cardinal_spline_evaluate_2d(const cardinal_spline& spline, float t);
// The Catmull-Rom curve through the spline's 2D points, whatever its tension.
vector2 catmull_rom_spline_evaluate_2d(const cardinal_spline& spline, float t);

// A Catmull-Rom spline is a cardinal spline of tension 0 (four points give t in 1..2).
using catmull_rom_spline = cardinal_spline;
void catmull_rom_spline_init(catmull_rom_spline& spline, const vector3* points, int count);
vector3 catmull_rom_spline_evaluate(const catmull_rom_spline& spline, float t);
vector3 catmull_rom_spline_tangent(const catmull_rom_spline& spline, float t);

// Piecewise cubic Bezier: segment i runs from points[i] through out_handles[i] and
// in_handles[i + 1] to points[i + 1] (handles are positions). The integer part of the
// parameter picks the segment; t is limited to [0, count - 1].
struct bezier_spline {
  const vector3* points = nullptr;
  const vector3* out_handles = nullptr;
  const vector3* in_handles = nullptr;
  int count = 0;
};
void bezier_spline_set(bezier_spline& spline, const vector3* points, const vector3* out_handles,
                       const vector3* in_handles, int count);
void bezier_spline_clear(bezier_spline& spline);
// The zero vector for a spline of no points; its only point for a one-point spline.
vector3 bezier_spline_evaluate(const bezier_spline& spline, float t);
// First and second derivatives by t.
vector3 bezier_spline_tangent(const bezier_spline& spline, float t);
vector3 bezier_spline_curvature(const bezier_spline& spline, float t);
// The parameter of the curve point nearest to p (sampled, then refined).
float bezier_spline_closest_parameter(const bezier_spline& spline, const vector3& p);
// The box of the control points the curve uses: it holds the whole curve, and a computed curve
// point up to the rounding of its sums (a few float steps of the largest coordinate). False, and
// no box, for a spline of no segments or with a coordinate that is not finite.
bool bezier_spline_bounds(const bezier_spline& spline, vector3* min, vector3* max);
// Length between two parameters as the sum of `chords` chords (at least 1).
float bezier_spline_length(const bezier_spline& spline, float t0, float t1, int chords);
// De Casteljau split of the first segment at t in [0, 1]: left and right as four control
// points each (start, out handle, in handle, end).
void bezier_spline_split(const bezier_spline& spline, float t, vector3 left[4], vector3 right[4]);

// Two-bone IK (hip, knee, foot toward a target): with L1 = |K - H|, L2 = |F - K|,
// d = |T - H|, u = (T - H) / d. Out of reach (d >= L1 + L2) the chain lies straight toward the
// target; otherwise the foot is the target and the knee sits x = (L1^2 + d^2 - L2^2) / (2d)
// along u and h = sqrt(max(0, L1^2 - x^2)) across it, on the side of the current bend
// (normalise(u x ((K - H) x (F - K)))) turned about u by the twist. A straight chain bends
// toward its knee's offset from u, or any perpendicular; a target on the hip leaves the chain.
void two_bone_ik_solve(const vector3& hip, const vector3& knee, const vector3& foot, const vector3& target, float twist,
                       vector3& out_knee, vector3& out_foot);
