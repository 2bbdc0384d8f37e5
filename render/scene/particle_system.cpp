/*
 * Builds a repeatable particle system from a seed: random particles with optional tail points,
 * then a system record that points at them. The same parameters draw the same random numbers in
 * the same order, so adding or moving a draw changes the values after it.
 */
#include "render/scene/particle_system.h"

#include <algorithm>

#include "base/random.h"

namespace {

float between(mt_random_generator& g, float a, float b) { return a + (b - a) * g.unit_float(); }

}  // namespace

void particle_test_emitter_fill(particle_test_emitter* e, const particle_test_emitter_params& p, int32_t render_type) {
  mt_random_generator g(p.seed);
  const int32_t count = std::clamp(p.count, 0, PARTICLE_TEST_EMITTER_CAPACITY);
  const int32_t tails = std::clamp(p.tails, 0, PARTICLE_TEST_TAIL_CAPACITY);
  e->templ.render_type = render_type;
  for (int32_t i = 0; i < count; ++i) {
    particle_live& q = e->particles[i];
    q = particle_live{};
    q.position = {p.centre.x + between(g, -p.extent.x, p.extent.x), p.centre.y + between(g, -p.extent.y, p.extent.y),
                  p.centre.z + between(g, -p.extent.z, p.extent.z)};
    q.vector = {between(g, -1.0f, 1.0f), between(g, 0.5f, 1.5f), between(g, -1.0f, 1.0f)};
    q.size = between(g, p.size_min, p.size_max);
    q.red = p.colour[0];
    q.green = p.colour[1];
    q.blue = p.colour[2];
    q.alpha = p.colour[3];
    q.lifetime = between(g, 1.0f, 2.0f);
    // Needs the lifetime drawn just above: birth lies at most one lifetime before the system's
    // time, so no particle starts out expired.
    q.birth = p.time - between(g, 0.0f, q.lifetime);
    q.pv1 = q.size;
    q.second_point = q.position + q.vector * q.size;
    for (int32_t k = 0; k < tails; ++k) {
      particle_tail_point& t = e->tails[i][k];
      t = particle_tail_point{};
      // Tail points step backwards along the vector: with size 2 and vector (0, 1, 0) they lie 2,
      // 4, 6 below the particle.
      t.position = q.position - q.vector * (q.size * float(k + 1));
      t.red = q.red;
      t.green = q.green;
      t.blue = q.blue;
      t.alpha = q.alpha;
    }
    q.tail_count = tails;
    q.tails = tails > 0 ? e->tails[i] : nullptr;
  }
  // The record points into the emitter, which must therefore outlive it and stay in place.
  e->system = particle_system_record{};
  e->system.particles = e->particles;
  e->system.particle_count = count;
  e->system.time = p.time;
  e->system.templ = &e->templ;
}
