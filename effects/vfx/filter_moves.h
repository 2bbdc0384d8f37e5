#pragma once
// The moves of the prepared filter passes on one simulated particle, inline so that the sub-step's
// walk keeps the particle's motion in registers from the first filter through its integration and
// writes the record once.

#include "base/matrix.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filters.h"

// A particle's motion while the passes move it.
struct vfx_particle_motion {
  vector3 position;
  vector3 velocity;
  float weight;
};

namespace vfx_moves {

constexpr float LENGTH_EPSILON = 0.0000001f;

inline vector3 normalised_or(const vector3& v, const vector3& fallback) {
  const float length = vector3_length(v);
  return length < LENGTH_EPSILON ? fallback : v * (1.0f / length);
}

inline vfx_particle_motion gravity(const vfx_filter_pass& pass, vfx_particle_motion m) {
  m.velocity.y -= pass.amount * m.weight;
  return m;
}

// The wind's direction and cone frame are the emitter's, built once for all its particles.
inline vfx_particle_motion wind(const vfx_filter_pass& pass, vfx_particle_motion m) {
  const vector3 push = pass.spread > 0.0f ? vfx_random_in_cone(pass.frame, 1.0f - pass.spread, 1.0f) : pass.direction;
  m.velocity = m.velocity + push * (m.weight * pass.amount * pass.step);
  return m;
}

inline vfx_particle_motion magnet(const vfx_filter_pass& pass, vfx_particle_motion m) {
  const vector3 offset = (pass.centre - m.position) + m.velocity * pass.step;
  const float d = vector3_dot(offset, offset);
  if (!(d > 0.0f)) return m;
  if (pass.spread < d)
    m.velocity = m.velocity + offset * (pass.amount / d);
  else
    m.velocity = m.velocity * (1.0f / (d + 1.0f));
  return m;
}

inline vfx_particle_motion turbulence(const vfx_filter_pass& pass, vfx_particle_motion m) {
  const float speed = vector3_length(m.velocity);
  const vector3 direction = normalised_or(m.velocity, {1.0f, 0.0f, 0.0f});
  const vector3 turned = pass.spread <= 0.0f ? direction : vfx_random_in_cone(direction, 1.0f - pass.spread, 1.0f);
  m.velocity = turned * (speed * pass.amount);
  return m;
}

inline vfx_particle_motion vortex(const vfx_filter_pass& pass, vfx_particle_motion m) {
  const vfx_filter_instance* f = pass.instance;
  vector3 q = vector3_unrotated(m.position - f->position, f->orientation);
  const float k = 1.0f / (vector3_dot(q, q) + 1.0f);
  q = vector3_rotated(q, matrix33_make_euler(k * pass.direction.x, k * pass.direction.y, k * pass.direction.z));
  m.position = vector3_to_world(q, f->position, f->orientation);
  return m;
}

}  // namespace vfx_moves

// The motion after `count` prepared passes in their order.
[[gnu::always_inline]] inline vfx_particle_motion vfx_filter_passes_move(const vfx_filter_pass* passes, int32_t count,
                                                                         vfx_particle_motion m) {
  for (int32_t k = 0; k < count; ++k) {
    const vfx_filter_pass& pass = passes[k];
    switch (pass.move) {
      case vfx_filter_move::gravity: m = vfx_moves::gravity(pass, m); break;
      case vfx_filter_move::wind: m = vfx_moves::wind(pass, m); break;
      case vfx_filter_move::magnet: m = vfx_moves::magnet(pass, m); break;
      case vfx_filter_move::turbulence: m = vfx_moves::turbulence(pass, m); break;
      case vfx_filter_move::vortex: m = vfx_moves::vortex(pass, m); break;
    }
  }
  return m;
}
