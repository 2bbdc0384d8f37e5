// The cloth step: sub-stepped Verlet integration of the free particles with wind and gravity,
// pinned particles blended towards their targets, pushes out of the owner's capsules and distance
// constraints with a stretch tolerance. Runs as a job and touches only its own instance.
#include <algorithm>
#include <cmath>

#include "render/assets/cloth_instance.h"

namespace {

// Particles are held this far outside a capsule's radius, while collide_edges tests edges against
// the bare radius.
constexpr float COLLISION_MARGIN = 0.03f;
constexpr float CAPSULE_END_MARGIN = 0.002f;
constexpr float UNBOUNDED_HALF_LENGTH = 1000.0f;
constexpr float DEPTH_BIAS = 0.0003f;
constexpr float MAX_WIND_CHANGE = 10.0f;  // wind speed per second
constexpr float GUST_SQUALL_SPEED = 250.0f;

bool pinned(const cloth_instance* c, int i) { return (c->particles[i].flags & CLOTH_PARTICLE_PINNED) != 0; }

// A capsule as the sub-step sees it: its axis segment, its radius and reference point.
struct capsule_pose {
  vector3 start, axis, reference;
  float length, radius;
  bool unbounded;
};

// Placement of capsule k at fraction f of the frame. With 4 sub-steps f runs 0.25, 0.5, 0.75, 1,
// so the last sub-step uses the current placement. The blend is skipped when the owner's motion is
// carried, and on the first step, when there is no previous placement to blend from. The reference
// point is not blended.
capsule_pose capsule_at(const cloth_instance* c, int k, float f, int substeps) {
  const cloth_sim_capsule& cap = c->sim->capsules[k];
  const cloth_capsule_placement& cur = c->capsule_current[k];
  const cloth_capsule_placement& prev = c->capsule_previous[k];
  bool current_only = (c->flags & CLOTH_CARRY_OWNER_MOTION) || !c->capsules_placed;
  vector3 centre = current_only ? cur.centre : prev.centre * (1.0f - f) + cur.centre * f;
  quaternion q = cur.orientation;
  if (substeps > 1 && !current_only) quaternion_slerp(q, prev.orientation, cur.orientation, f);
  matrix33 m;
  quaternion_to_matrix33(m, q);
  capsule_pose pose;
  pose.axis = vector3_rotated(cap.axis, m);
  pose.length = cap.length;
  pose.radius = cap.radius;
  pose.unbounded = cap.unbounded != 0;
  // The placement gives the middle of the segment, so the start lies half a length back along the
  // axis.
  pose.start = centre - pose.axis * (cap.length * 0.5f);
  pose.reference = cur.reference;
  return pose;
}

// Pushes free particles straight out from the axis. Pinned ones come first in the array and are
// left out by the loop's start. For one-sided cloth, a particle behind the capsule's reference
// point, as seen along its own normal, is left alone.
void collide_particles(cloth_instance* c, int k, const capsule_pose& cap) {
  const cloth_sim_file& sim = *c->sim;
  const float reach = cap.radius + COLLISION_MARGIN;
  const bool one_sided = (c->flags & CLOTH_ONE_SIDED) != 0;
  for (int i = sim.pinned_count; i < static_cast<int>(sim.particles.size()); ++i) {
    if (!(sim.particles[i].collide_mask & (1u << k))) continue;
    vector3& p = c->working[i];
    float t = vector3_dot(p - cap.start, cap.axis);
    if (!cap.unbounded && !(t > 0.0f && t < cap.length - CAPSULE_END_MARGIN)) continue;
    vector3 closest = cap.start + cap.axis * t;
    vector3 out = p - closest;
    float distance = vector3_length(out);
    // A particle practically on the axis has no direction to be pushed in, and the division by
    // distance below would blow up.
    if (distance >= reach || distance < VECTOR_ZERO_EPSILON) continue;
    if (one_sided) {
      vector3 normal = vector3_rotated(sim.particles[i].normal, c->root_orientation);
      if (vector3_dot(p - cap.reference, normal) < 0.0f) continue;
    }
    // With a radius of 0.10 the reach is 0.13: a particle 0.08 from the axis moves to 0.13 and
    // records a depth of 0.05, which constraint_shares uses later.
    p = closest + out * (reach / distance);
    c->particles[i].depth = reach - distance;
    c->particles[i].flags |= CLOTH_PARTICLE_COLLIDING;
  }
}

// Catches capsules that pass between two particles, by comparing each edge with the capsule's
// axis. An unbounded capsule is stretched by 1000 at both ends to get a finite segment for the
// test.
void collide_edges(cloth_instance* c, int k, const capsule_pose& cap) {
  const cloth_sim_file& sim = *c->sim;
  float half = cap.unbounded ? UNBOUNDED_HALF_LENGTH : 0.0f;
  vector3 q0 = cap.start - cap.axis * half;
  vector3 q1 = cap.start + cap.axis * (cap.length + half);
  for (size_t j = 0; j < sim.constraints.size(); ++j) {
    const cloth_sim_constraint& e = sim.constraints[j];
    if (!(e.collide_mask & (1u << k))) continue;
    vector3& a = c->working[e.a];
    vector3& b = c->working[e.b];
    float s, t;
    float d2 = cloth_segment_segment(a, b, q0, q1, &s, &t);
    if (d2 >= cap.radius * cap.radius) continue;
    float distance = std::sqrt(d2);
    if (distance < VECTOR_ZERO_EPSILON) continue;
    vector3 on_edge = vector3_lerp(a, b, s);
    vector3 normal = (on_edge - vector3_lerp(q0, q1, t)) * (1.0f / distance);
    float overlap = cap.radius - distance;
    // The push is doubled because it is split between the ends by s. For a hit at mid-edge, s is
    // 0.5, so each end moves by exactly the overlap and so does the point between them. A pinned
    // end stays put and its part of the push is dropped.
    vector3 push = normal * (2.0f * overlap);
    if (!pinned(c, e.a)) a += push * (1.0f - s);
    if (!pinned(c, e.b)) b += push * s;
    for (int end : {static_cast<int>(e.a), static_cast<int>(e.b)}) {
      c->particles[end].depth = std::max(c->particles[end].depth, overlap);
      c->particles[end].flags |= CLOTH_PARTICLE_COLLIDING;
    }
  }
}

// The shares of the correction the two ends take.
void constraint_shares(const cloth_instance* c, int j, const vector3& direction, float* share_a, float* share_b) {
  // The cases are tried in order, and the shares sum to 1 in each of them. A pinned end takes
  // nothing, which outranks both the primary constraint and the collision depths.
  const cloth_sim_constraint& e = c->sim->constraints[j];
  const cloth_particle_state& pa = c->particles[e.a];
  const cloth_particle_state& pb = c->particles[e.b];
  *share_a = 0.5f;
  *share_b = 0.5f;
  if (pa.flags & CLOTH_PARTICLE_PINNED) {
    *share_a = 0.0f;
    *share_b = 1.0f;
  } else if (pb.flags & CLOTH_PARTICLE_PINNED) {
    *share_a = 1.0f;
    *share_b = 0.0f;
  } else if (c->sim->particles[e.b].primary == j) {
    // When this is b's primary constraint, a yields less the more it lines up with a's own primary
    // constraint. In a straight line the dot product is 1 and b takes everything; at 60 degrees it
    // is 0.5 and both take half.
    int primary_a = c->sim->particles[e.a].primary;
    if (primary_a >= 0) {
      *share_a = std::clamp(1.0f - vector3_dot(direction, c->constraints[primary_a].direction), 0.0f, 0.5f);
      *share_b = 1.0f - *share_a;
    }
  } else if ((pa.flags | pb.flags) & CLOTH_PARTICLE_COLLIDING) {
    // Each end is weighted by the other's depth, so the one pushed further out of a capsule moves
    // less and is not dragged back in. Depths of 0.0297 for a and 0 for b give a about 1% of the
    // correction. The bias keeps the sum above zero when both depths are 0.
    float weight_a = pb.depth + DEPTH_BIAS, weight_b = pa.depth + DEPTH_BIAS;
    *share_a = weight_a / (weight_a + weight_b);
    *share_b = weight_b / (weight_a + weight_b);
  }
}

// One pass in file order, working in place, so later constraints see the positions earlier ones
// have moved. It runs after the collisions because the shares depend on their flags and depths.
void solve_constraints(cloth_instance* c) {
  const cloth_sim_file& sim = *c->sim;
  for (int j = 0; j < static_cast<int>(sim.constraints.size()); ++j) {
    const cloth_sim_constraint& e = sim.constraints[j];
    if (pinned(c, e.a) && pinned(c, e.b)) continue;
    vector3& a = c->working[e.a];
    vector3& b = c->working[e.b];
    cloth_constraint_state& state = c->constraints[j];
    vector3 delta = b - a;
    float length = vector3_length(delta);
    // For ends that nearly coincide, the last known direction is kept, so there is still a way to
    // part them.
    if (length > 0.0001f) state.direction = delta * (1.0f / length);
    state.stretch = length / e.rest_length;
    float error = e.rest_length - length;
    // The correction grows with the error until the tolerance is reached. With rest length 1 and
    // tolerance 0.1, a length of 1.05 gives factor 0.5 and correction -0.025, which draws the ends
    // together; at 1.1 or more the whole error is removed.
    float factor = std::clamp(std::fabs(error) / (e.tolerance * e.rest_length), 0.0f, 1.0f);
    bool b_primary = sim.particles[e.b].primary == j;
    // Compressed edges resist far less than stretched ones, so cloth can fold: a quarter of the
    // factor, and a twentieth on b's primary constraint.
    if (error > 0.0f) {
      factor *= 0.25f;
      if (b_primary) factor *= 0.2f;
    }
    float correction = factor * error;
    float share_a, share_b;
    constraint_shares(c, j, state.direction, &share_a, &share_b);
    a -= state.direction * (correction * share_a);
    b += state.direction * (correction * share_b);
  }
}

// Frame damping: the rest damping, blended towards the fast-motion damping when the root moves fast.
float frame_damping(const cloth_instance* c) {
  const cloth_sim_file& sim = *c->sim;
  float fs = c->frame_seconds;
  float speed = vector3_length(c->root_velocity);
  float d = sim.rest_damping;
  // The root velocity is a distance per frame, hence the scaling by frame seconds. The blend
  // starts at 5 units per second and is complete at 7.
  if (speed > 5.0f * fs) {
    float s = std::clamp((speed - 5.0f * fs) * 0.5f / fs, 0.0f, 1.0f);
    d += ((1.0f - sim.fast_damping) - d) * s;
  }
  return d;
}

// A new gust sets the target once and clears its flag. The speed then follows by at most 10 per
// second, about 0.33 in a frame of 1/30 second, so the cloth is not jerked.
void move_wind(cloth_instance* c) {
  if (c->flags & CLOTH_NEW_GUST_DIRECTION) {
    c->wind_target = GUST_SQUALL_SPEED;
    c->flags &= ~CLOTH_NEW_GUST_DIRECTION;
  }
  float most = MAX_WIND_CHANGE * c->frame_seconds;
  c->wind_speed += std::clamp(c->wind_target - c->wind_speed, -most, most);
}

}  // namespace

// Squared distance between the closest points of two segments, with s and t as their fractions
// along p and q. Zero-length segments are treated as points so that nothing is divided by their
// length.
float cloth_segment_segment(const vector3& p0, const vector3& p1, const vector3& q0, const vector3& q1, float* s,
                            float* t) {
  vector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  float a = vector3_dot(d1, d1), e = vector3_dot(d2, d2), f = vector3_dot(d2, r);
  float sc = 0.0f, tc = 0.0f;
  if (a <= VECTOR_ZERO_EPSILON && e <= VECTOR_ZERO_EPSILON) {
    // Both are points.
  } else if (a <= VECTOR_ZERO_EPSILON) {
    tc = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float cdot = vector3_dot(d1, r);
    if (e <= VECTOR_ZERO_EPSILON) {
      sc = std::clamp(-cdot / a, 0.0f, 1.0f);
    } else {
      float b = vector3_dot(d1, d2);
      float denom = a * e - b * b;
      // Parallel segments have no unique closest pair, so s starts at 0 and t is worked out from
      // it.
      sc = denom > VECTOR_ZERO_EPSILON ? std::clamp((b * f - cdot * e) / denom, 0.0f, 1.0f) : 0.0f;
      tc = (b * sc + f) / e;
      // Once t is clamped to an end of q, the earlier s no longer fits, so s is solved again for
      // that end point.
      if (tc < 0.0f) {
        tc = 0.0f;
        sc = std::clamp(-cdot / a, 0.0f, 1.0f);
      } else if (tc > 1.0f) {
        tc = 1.0f;
        sc = std::clamp((b - cdot) / a, 0.0f, 1.0f);
      }
    }
  }
  *s = sc;
  *t = tc;
  return vector3_distance_squared(p0 + d1 * sc, q0 + d2 * tc);
}

// Velocities are worked out once per frame. Each sub-step then moves pinned particles, moves free
// ones, applies the capsules and solves the constraints, in that order. The particle count must
// fit the fixed velocity array.
void cloth_step(cloth_instance* c) {
  if (!c || !c->sim || !(c->flags & CLOTH_STEPPED)) return;
  const cloth_sim_file& sim = *c->sim;
  const int n = sim.substeps;
  const int count = static_cast<int>(sim.particles.size());
  const float fs = c->frame_seconds;
  const float h = fs / static_cast<float>(n);
  const float inv_n = 1.0f / static_cast<float>(n);

  move_wind(c);
  const float d = frame_damping(c);
  const float push = std::max(sim.wind_scale * c->wind_speed * 0.1f, 0.001f) * c->gust_factor;

  // Each free particle's velocity for the frame.
  vector3 velocity[CLOTH_SIM_MAX_PARTICLES];
  for (int i = sim.pinned_count; i < count; ++i) {
    cloth_particle_state& p = c->particles[i];
    vector3 v = p.position - p.previous;
    // The flag is still the one left by the previous step, as it is cleared only inside the
    // sub-steps below. Cloth that touched the body takes over 35% of the root's motion.
    if (p.flags & CLOTH_PARTICLE_COLLIDING) v = c->root_velocity * 0.35f + v * 0.65f;
    v *= d * inv_n;
    if (v.y > 0.0f) v *= 0.75f;
    p.previous = p.position;
    c->working[i] = p.position;
    v += c->wind_direction * (sim.particles[i].wind_weight * h * push * inv_n);
    velocity[i] = v;
  }
  const vector3 root_step = c->root_velocity * (inv_n * sim.fast_damping);
  const float gravity_drop = sim.gravity_scale * h * 9.8f * 0.0333f * 0.5f;

  for (int s = 1; s <= n; ++s) {
    const float f = static_cast<float>(s) * inv_n;
    for (int i = 0; i < sim.pinned_count; ++i) {
      c->working[i] = c->particles[i].position * (1.0f - f) + c->pinned_targets[i] * f;
    }
    for (int i = sim.pinned_count; i < count; ++i) {
      cloth_particle_state& p = c->particles[i];
      p.flags &= ~CLOTH_PARTICLE_COLLIDING;
      p.depth = 0.0f;
      vector3& w = c->working[i];
      // Velocity is added separately below, so this difference holds just what gravity, capsules
      // and constraints did to the particle in the previous sub-step. It is zero in the first one,
      // where both start equal. Storing the position before the gravity drop is what lets the drop
      // carry over.
      w += w - p.position;
      w += velocity[i] + root_step;
      p.position = w;
      w.y -= gravity_drop;
    }
    for (int k = 0; k < static_cast<int>(sim.capsules.size()); ++k) {
      capsule_pose cap = capsule_at(c, k, f, n);
      collide_particles(c, k, cap);
      collide_edges(c, k, cap);
    }
    solve_constraints(c);
  }

  // The next step sweeps the capsules from where this one ended. Setting the placed flag allows
  // capsule_at to start blending.
  for (int k = 0; k < static_cast<int>(sim.capsules.size()); ++k) c->capsule_previous[k] = c->capsule_current[k];
  c->capsules_placed = true;
  for (int i = 0; i < sim.pinned_count; ++i) {
    c->particles[i].position = c->pinned_targets[i];
    c->working[i] = c->pinned_targets[i];
  }
}

void cloth_step_job(void* instance) { cloth_step(static_cast<cloth_instance*>(instance)); }
