#pragma once
// The moves of the prepared filter passes on one simulated particle's motion, and the same moves
// over the motion of all of an emitter's particles held as arrays, as the sub-step runs them.

#include <cstdint>

#include "base/matrix.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/particle_manager.h"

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

// The motion of an emitter's simulated particles through one sub-step's filters, a field to an
// array in the particles' order: each filter then runs as one tight loop over the fields (the moves
// that draw nothing in blocks of eight lanes that vectorise), and every particle still takes the
// filters in their order, drawing its random numbers in the order a walk of one filter at a time
// over the particles draws them.
struct vfx_motion_arrays {
  static constexpr int32_t LANES = 8;
  // The simulated pool's capacity rounded up to whole blocks.
  static constexpr int32_t CAPACITY = (VFX_SIMULATED_CAPACITY + LANES - 1) / LANES * LANES;
  alignas(64) float px[CAPACITY];
  alignas(64) float py[CAPACITY];
  alignas(64) float pz[CAPACITY];
  alignas(64) float vx[CAPACITY];
  alignas(64) float vy[CAPACITY];
  alignas(64) float vz[CAPACITY];
  alignas(64) float weight[CAPACITY];

  void store(int32_t k, const vfx_particle_motion& m) {
    px[k] = m.position.x;
    py[k] = m.position.y;
    pz[k] = m.position.z;
    vx[k] = m.velocity.x;
    vy[k] = m.velocity.y;
    vz[k] = m.velocity.z;
    weight[k] = m.weight;
  }
  // Zero motion after the first n particles to the end of their last block.
  int32_t pad(int32_t n) {
    const int32_t end = (n + LANES - 1) / LANES * LANES;
    for (int32_t k = n; k < end; ++k) store(k, {{}, {}, 0.0f});
    return end;
  }
  vector3 position(int32_t k) const { return {px[k], py[k], pz[k]}; }
  vector3 velocity(int32_t k) const { return {vx[k], vy[k], vz[k]}; }
};

namespace vfx_moves {

// One move over the first n particles of the arrays, a particle at a time.
template <vfx_particle_motion (*MOVE)(const vfx_filter_pass&, vfx_particle_motion)>
void over_arrays(const vfx_filter_pass& pass, vfx_motion_arrays& a, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const vfx_particle_motion m = MOVE(pass, {{a.px[k], a.py[k], a.pz[k]}, {a.vx[k], a.vy[k], a.vz[k]}, a.weight[k]});
    a.px[k] = m.position.x;
    a.py[k] = m.position.y;
    a.pz[k] = m.position.z;
    a.vx[k] = m.velocity.x;
    a.vy[k] = m.velocity.y;
    a.vz[k] = m.velocity.z;
  }
}

// The moves that draw nothing run over whole blocks (`blocks` particles, a multiple of the lanes),
// with the pass's values read into locals first so that no store to the arrays can change them.
inline void gravity_over_arrays(const vfx_filter_pass& pass, vfx_motion_arrays& a, int32_t blocks) {
  const float amount = pass.amount;
  for (int32_t b = 0; b < blocks; b += vfx_motion_arrays::LANES) {
    for (int32_t j = 0; j < vfx_motion_arrays::LANES; ++j) a.vy[b + j] -= amount * a.weight[b + j];
  }
}

// The wind along one direction (no spread: nothing drawn).
inline void still_wind_over_arrays(const vfx_filter_pass& pass, vfx_motion_arrays& a, int32_t blocks) {
  const vector3 d = pass.direction;
  const float amount = pass.amount, step = pass.step;
  for (int32_t b = 0; b < blocks; b += vfx_motion_arrays::LANES) {
    for (int32_t j = 0; j < vfx_motion_arrays::LANES; ++j) {
      const int32_t k = b + j;
      const float s = a.weight[k] * amount * step;
      a.vx[k] = a.vx[k] + d.x * s;
      a.vy[k] = a.vy[k] + d.y * s;
      a.vz[k] = a.vz[k] + d.z * s;
    }
  }
}

// The magnet with both of its branches worked out and one kept, so that the lanes do not branch.
inline void magnet_over_arrays(const vfx_filter_pass& pass, vfx_motion_arrays& a, int32_t blocks) {
  const vector3 c = pass.centre;
  const float amount = pass.amount, spread = pass.spread, step = pass.step;
  for (int32_t b = 0; b < blocks; b += vfx_motion_arrays::LANES) {
    for (int32_t j = 0; j < vfx_motion_arrays::LANES; ++j) {
      const int32_t k = b + j;
      const float vx = a.vx[k], vy = a.vy[k], vz = a.vz[k];
      const float ox = (c.x - a.px[k]) + vx * step;
      const float oy = (c.y - a.py[k]) + vy * step;
      const float oz = (c.z - a.pz[k]) + vz * step;
      const float d = ox * ox + oy * oy + oz * oz;
      const bool moved = d > 0.0f;
      const bool pulled = spread < d;
      // One divide for either branch: the pull amount / d, or the hold 1 / (d + 1).
      const float safe = moved ? d : 1.0f;
      const float r = (pulled ? amount : 1.0f) / (pulled ? safe : safe + 1.0f);
      a.vx[k] = !moved ? vx : pulled ? vx + ox * r : vx * r;
      a.vy[k] = !moved ? vy : pulled ? vy + oy * r : vy * r;
      a.vz[k] = !moved ? vz : pulled ? vz + oz * r : vz * r;
    }
  }
}

}  // namespace vfx_moves

// The prepared passes in their order over the first n particles of the arrays.
inline void vfx_filter_passes_over_arrays(const vfx_filter_pass* passes, int32_t count, vfx_motion_arrays& a,
                                          int32_t n) {
  const int32_t blocks = a.pad(n);
  for (int32_t k = 0; k < count; ++k) {
    const vfx_filter_pass& pass = passes[k];
    switch (pass.move) {
      case vfx_filter_move::gravity: vfx_moves::gravity_over_arrays(pass, a, blocks); break;
      case vfx_filter_move::wind:
        if (pass.spread > 0.0f)
          vfx_moves::over_arrays<vfx_moves::wind>(pass, a, n);
        else
          vfx_moves::still_wind_over_arrays(pass, a, blocks);
        break;
      case vfx_filter_move::magnet: vfx_moves::magnet_over_arrays(pass, a, blocks); break;
      case vfx_filter_move::turbulence: vfx_moves::over_arrays<vfx_moves::turbulence>(pass, a, n); break;
      case vfx_filter_move::vortex: vfx_moves::over_arrays<vfx_moves::vortex>(pass, a, n); break;
    }
  }
}
