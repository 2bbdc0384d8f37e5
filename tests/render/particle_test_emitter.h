#pragma once
// A seeded test emitter for the renderer's tests: a particle system record filled with live
// particles placed in a box by a seeded generator (same seed, same particles), with optional tail
// points behind each particle.

#include <algorithm>

#include "base/random.h"
#include "render/scene/particle_system.h"

constexpr int32_t PARTICLE_TEST_EMITTER_CAPACITY = 256;
constexpr int32_t PARTICLE_TEST_TAIL_CAPACITY = 16;

struct particle_test_emitter_params {
  uint32_t seed = 1;
  int32_t count = 16;
  vector3 centre;
  vector3 extent{1.0f, 1.0f, 1.0f};  // half extents of the box the particles are placed in
  float size_min = 0.1f, size_max = 0.3f;
  float colour[4] = {1.0f, 0.6f, 0.2f, 1.0f};
  int32_t tails = 0;  // tail points per particle (at most PARTICLE_TEST_TAIL_CAPACITY)
  float time = 0.5f;
};

struct particle_test_emitter {
  particle_template templ;
  particle_system_record system;
  particle_live particles[PARTICLE_TEST_EMITTER_CAPACITY];
  particle_tail_point tails[PARTICLE_TEST_EMITTER_CAPACITY][PARTICLE_TEST_TAIL_CAPACITY];
};

// Fills the emitter's system (count clamped to the capacity); the template is left to the caller
// apart from its render type.
inline void particle_test_emitter_fill(particle_test_emitter* e, const particle_test_emitter_params& p,
                                       int32_t render_type) {
  mt_random_generator g(p.seed);
  auto between = [&g](float a, float b) { return a + (b - a) * g.unit_float(); };
  const int32_t count = std::clamp(p.count, 0, PARTICLE_TEST_EMITTER_CAPACITY);
  const int32_t tails = std::clamp(p.tails, 0, PARTICLE_TEST_TAIL_CAPACITY);
  e->templ.render_type = render_type;
  for (int32_t i = 0; i < count; ++i) {
    particle_live& q = e->particles[i];
    q = particle_live{};
    q.position = {p.centre.x + between(-p.extent.x, p.extent.x), p.centre.y + between(-p.extent.y, p.extent.y),
                  p.centre.z + between(-p.extent.z, p.extent.z)};
    q.vector = {between(-1.0f, 1.0f), between(0.5f, 1.5f), between(-1.0f, 1.0f)};
    q.size = between(p.size_min, p.size_max);
    q.red = p.colour[0];
    q.green = p.colour[1];
    q.blue = p.colour[2];
    q.alpha = p.colour[3];
    q.lifetime = between(1.0f, 2.0f);
    q.birth = p.time - between(0.0f, q.lifetime);
    q.pv1 = q.size;
    q.second_point = q.position + q.vector * q.size;
    for (int32_t k = 0; k < tails; ++k) {
      particle_tail_point& t = e->tails[i][k];
      t = particle_tail_point{};
      t.position = q.position - q.vector * (q.size * float(k + 1));
      t.red = q.red;
      t.green = q.green;
      t.blue = q.blue;
      t.alpha = q.alpha;
    }
    q.tail_count = tails;
    q.tails = tails > 0 ? e->tails[i] : nullptr;
  }
  e->system = particle_system_record{};
  e->system.particles = e->particles;
  e->system.particle_count = count;
  e->system.time = p.time;
  e->system.templ = &e->templ;
}
