#pragma once
// The moves of the prepared filter passes on one simulated particle's motion, and the same moves
// over the motion of all of an emitter's particles held as arrays, as the sub-step runs them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Four raw draws as the generator's [0, 1) floats: each raw value rounded once to a float (its two
// halves are exact and their sum rounds once) and scaled by 2^-32 is the value the generator's own
// conversion through a double gives, folded below 1 the same way.
inline __m128 unit_floats_x4(__m128i raw) {
  const __m128 high = _mm_cvtepi32_ps(_mm_srli_epi32(raw, 16));
  const __m128 low = _mm_cvtepi32_ps(_mm_and_si128(raw, _mm_set1_epi32(0xffff)));
  const __m128 f =
      _mm_mul_ps(_mm_add_ps(_mm_mul_ps(high, _mm_set1_ps(65536.0f)), low), _mm_set1_ps(1.0f / 4294967296.0f));
  const __m128 below = _mm_cmplt_ps(f, _mm_set1_ps(1.0f));
  return _mm_or_ps(_mm_and_ps(below, f), _mm_andnot_ps(below, _mm_set1_ps(0.99999994f)));
}

// `vfx_unit_turn` on four rolls, the same steps in the same order.
inline void unit_turn_x4(__m128 u, __m128* cos_out, __m128* sin_out) {
  constexpr float S3 = -1.0f / 6.0f, S5 = 1.0f / 120.0f, S7 = -1.0f / 5040.0f;
  constexpr float C2 = -0.5f, C4 = 1.0f / 24.0f, C6 = -1.0f / 720.0f, C8 = 1.0f / 40320.0f;
  const __m128 quarters = _mm_mul_ps(u, _mm_set1_ps(4.0f));
  const __m128i k = _mm_cvttps_epi32(_mm_add_ps(quarters, _mm_set1_ps(0.5f)));
  const __m128 r = _mm_mul_ps(_mm_sub_ps(quarters, _mm_cvtepi32_ps(k)), _mm_set1_ps(1.57079632679f));
  const __m128 r2 = _mm_mul_ps(r, r);
  const __m128 s_poly =
      _mm_add_ps(_mm_set1_ps(S3), _mm_mul_ps(r2, _mm_add_ps(_mm_set1_ps(S5), _mm_mul_ps(r2, _mm_set1_ps(S7)))));
  const __m128 s = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, r2), s_poly));
  const __m128 c_poly =
      _mm_add_ps(_mm_set1_ps(C4), _mm_mul_ps(r2, _mm_add_ps(_mm_set1_ps(C6), _mm_mul_ps(r2, _mm_set1_ps(C8)))));
  const __m128 c = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r2, _mm_add_ps(_mm_set1_ps(C2), _mm_mul_ps(r2, c_poly))));
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(k, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
  const __m128 flip = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(k, _mm_set1_epi32(2)), 30));
  const __m128 x = _mm_or_ps(_mm_and_ps(odd, _mm_xor_ps(s, sign)), _mm_andnot_ps(odd, c));
  const __m128 y = _mm_or_ps(_mm_and_ps(odd, c), _mm_andnot_ps(odd, s));
  *cos_out = _mm_xor_ps(x, flip);
  *sin_out = _mm_xor_ps(y, flip);
}

// The pushes of four particles (from the k-th) along their cone directions about the frame.
inline void cone_push_x4(const matrix33& f, __m128 u_cos, __m128 u_roll, float min_cos, float cos_range, float amount,
                         float step, vfx_motion_arrays& a, int32_t k) {
  const __m128 c = _mm_add_ps(_mm_set1_ps(min_cos), _mm_mul_ps(u_cos, _mm_set1_ps(cos_range)));
  const __m128 s = _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(c, c)), _mm_setzero_ps()));
  __m128 roll_cos, roll_sin;
  unit_turn_x4(u_roll, &roll_cos, &roll_sin);
  const __m128 x = _mm_mul_ps(s, roll_cos), y = _mm_mul_ps(s, roll_sin);
  const __m128 push = _mm_mul_ps(_mm_mul_ps(_mm_load_ps(a.weight + k), _mm_set1_ps(amount)), _mm_set1_ps(step));
  const auto along = [&](float right, float up, float forward) {
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(right), x), _mm_mul_ps(_mm_set1_ps(up), y)),
                                _mm_mul_ps(_mm_set1_ps(forward), c));
    return _mm_mul_ps(d, push);
  };
  _mm_store_ps(a.vx + k, _mm_add_ps(_mm_load_ps(a.vx + k), along(f.right.x, f.up.x, f.forward.x)));
  _mm_store_ps(a.vy + k, _mm_add_ps(_mm_load_ps(a.vy + k), along(f.right.y, f.up.y, f.forward.y)));
  _mm_store_ps(a.vz + k, _mm_add_ps(_mm_load_ps(a.vz + k), along(f.right.z, f.up.z, f.forward.z)));
}
#endif

// The wind within its cone over the first n particles (the arrays padded to whole blocks). In
// lanes where the target has them: a block's draws first (two a particle in the particles' order,
// the cosine's then the roll's, as the one-particle move takes them from the engine's generator),
// then the block's turns about the emitter's frame and pushes, four lanes at a time with the
// one-particle move's arithmetic (the same values); elsewhere the one-particle move itself.
inline void cone_wind_over_arrays(const vfx_filter_pass& pass, vfx_motion_arrays& a, int32_t n) {
#if defined(__SSE2__)
  constexpr int32_t LANES = vfx_motion_arrays::LANES;
  mt19937_inline& generator = vfx_random_generator();
  const float min_cos = 1.0f - pass.spread, cos_range = 1.0f - min_cos;
  for (int32_t b = 0; b < n; b += LANES) {
    const int32_t drawn = n - b < LANES ? n - b : LANES;
    alignas(16) uint32_t raw_cos[LANES] = {}, raw_roll[LANES] = {};
    for (int32_t j = 0; j < drawn; ++j) {
      raw_cos[j] = generator.next();
      raw_roll[j] = generator.next();
    }
    for (int32_t j = 0; j < LANES; j += 4) {
      const __m128 u_cos = unit_floats_x4(_mm_load_si128(reinterpret_cast<const __m128i*>(raw_cos + j)));
      const __m128 u_roll = unit_floats_x4(_mm_load_si128(reinterpret_cast<const __m128i*>(raw_roll + j)));
      cone_push_x4(pass.frame, u_cos, u_roll, min_cos, cos_range, pass.amount, pass.step, a, b + j);
    }
  }
#else
  over_arrays<wind>(pass, a, n);
#endif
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
          vfx_moves::cone_wind_over_arrays(pass, a, n);
        else
          vfx_moves::still_wind_over_arrays(pass, a, blocks);
        break;
      case vfx_filter_move::magnet: vfx_moves::magnet_over_arrays(pass, a, blocks); break;
      case vfx_filter_move::turbulence: vfx_moves::over_arrays<vfx_moves::turbulence>(pass, a, n); break;
      case vfx_filter_move::vortex: vfx_moves::over_arrays<vfx_moves::vortex>(pass, a, n); break;
    }
  }
}
