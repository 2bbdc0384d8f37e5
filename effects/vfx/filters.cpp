#include "effects/vfx/filters.h"

#include <cmath>

#include "base/quaternion.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filter_classes.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/vfx_curves.h"
#include "effects/vfx/vfx_pool.h"

namespace {

constexpr float LENGTH_EPSILON = 0.0000001f;

vfx_pool<vfx_filter_instance, VFX_FILTER_INSTANCE_POOL>& instance_pool() {
  static vfx_pool<vfx_filter_instance, VFX_FILTER_INSTANCE_POOL> pool;
  return pool;
}

vector3 normalised_or(const vector3& v, const vector3& fallback) {
  const float length = vector3_length(v);
  return length < LENGTH_EPSILON ? fallback : v * (1.0f / length);
}

// A direction within the cone about `direction` whose cosine lies in [1 - spread, 1]; the
// direction itself for a spread of 0.
vector3 in_cone(const vector3& direction, float spread) {
  if (spread <= 0.0f) return direction;
  return vfx_random_in_cone(direction, 1.0f - spread, 1.0f);
}

// The filter's own orientation at u: the cached matrix for a one-key curve once computed.
matrix33 filter_orientation(vfx_particle_system_filter* f, float u) {
  if (f->orientation.count <= 1 && !f->orientation_dirty) return f->cached_orientation;
  matrix33 m;
  quaternion_to_matrix33(m, vfx_sampled_quaternion(f->orientation, u));
  if (f->orientation.count <= 1) {
    f->cached_orientation = m;
    f->orientation_dirty = false;
  }
  return m;
}

// A particle's motion while the passes move it: held in registers from the first pass to the last.
struct moving {
  vector3 position;
  vector3 velocity;
  float weight;
};

moving gravity_move(const vfx_filter_pass& pass, moving m) {
  m.velocity.y -= pass.amount * m.weight;
  return m;
}

// The wind's direction and cone frame are the emitter's, built once for all its particles.
moving wind_move(const vfx_filter_pass& pass, moving m) {
  const vector3 push = pass.spread > 0.0f ? vfx_random_in_cone(pass.frame, 1.0f - pass.spread, 1.0f) : pass.direction;
  m.velocity = m.velocity + push * (m.weight * pass.amount * pass.step);
  return m;
}

moving magnet_move(const vfx_filter_pass& pass, moving m) {
  const vector3 offset = (pass.centre - m.position) + m.velocity * pass.step;
  const float d = vector3_dot(offset, offset);
  if (!(d > 0.0f)) return m;
  if (pass.spread < d)
    m.velocity = m.velocity + offset * (pass.amount / d);
  else
    m.velocity = m.velocity * (1.0f / (d + 1.0f));
  return m;
}

moving turbulence_move(const vfx_filter_pass& pass, moving m) {
  const float speed = vector3_length(m.velocity);
  const vector3 direction = normalised_or(m.velocity, {1.0f, 0.0f, 0.0f});
  m.velocity = in_cone(direction, pass.spread) * (speed * pass.amount);
  return m;
}

moving vortex_move(const vfx_filter_pass& pass, moving m) {
  const vfx_filter_instance* f = pass.instance;
  vector3 q = vector3_unrotated(m.position - f->position, f->orientation);
  const float k = 1.0f / (vector3_dot(q, q) + 1.0f);
  q = vector3_rotated(q, matrix33_make_euler(k * pass.direction.x, k * pass.direction.y, k * pass.direction.z));
  m.position = vector3_to_world(q, f->position, f->orientation);
  return m;
}

}  // namespace

vfx_filter_instance* vfx_filter_instance_new(vfx_particle_system_filter* filter) {
  if (!filter) return nullptr;
  vfx_filter_instance* instance = instance_pool().take();
  if (instance) instance->filter = filter;
  return instance;
}

void vfx_filter_instance_release(vfx_filter_instance* instance) {
  if (instance) instance_pool().give_back(instance);
}

int32_t vfx_filter_instances_available() { return instance_pool().available(); }

void vfx_filter_update(vfx_filter_instance* instance, float) {
  vfx_particle_system_filter* f = instance ? instance->filter : nullptr;
  if (!f) return;
  const float u = f->effect_duration > 0.0f ? instance->effect_time / f->effect_duration : 0.0f;
  const vector3 p = vfx_sampled_vector(f->position, u);
  matrix33 r = filter_orientation(f, u);
  instance->position = vector3_to_world(p, instance->parent_position, instance->parent_orientation);
  matrix33_multiply(instance->orientation, r, instance->parent_orientation);
  const float t = instance->effect_time;
  switch (f->class_id) {
    case VFX_FILTER_GRAVITY_ID: instance->parameter1 = curve_evaluate(f->curves[0], t); break;
    case VFX_FILTER_WIND_ID:
    case VFX_FILTER_MAGNET_ID:
    case VFX_FILTER_TURBULENCE_ID:
      instance->parameter1 = curve_evaluate(f->curves[0], t);
      instance->parameter2 = curve_evaluate(f->curves[1], t);
      break;
    case VFX_FILTER_VORTEX_ID: instance->rotation = vfx_sampled_vector(f->curves[0], u); break;
    default: break;
  }
}

bool vfx_filter_prepare(vfx_emitter_instance* e, vfx_filter_instance* f, float step, vfx_filter_pass* out) {
  if (!e || !f || !f->filter) return false;
  *out = vfx_filter_pass{};
  out->instance = f;
  out->step = step;
  switch (f->filter->class_id) {
    case VFX_FILTER_GRAVITY_ID:
      out->move = vfx_filter_move::gravity;
      out->amount = f->parameter1 * step;
      return out->amount != 0.0f;
    case VFX_FILTER_WIND_ID: {
      vector3 direction = normalised_or(f->orientation.forward, {0.0f, 0.0f, 1.0f});
      if (e->emitter && e->emitter->local_space)
        direction = normalised_or(vector3_unrotated(direction, e->parent_orientation), direction);
      out->move = vfx_filter_move::wind;
      out->direction = direction;
      out->spread = f->parameter2;
      if (out->spread > 0.0f) out->frame = vfx_cone_frame(direction);
      out->amount = f->parameter1;
      out->draws = out->spread > 0.0f;
      // A still wind that draws nothing moves nothing.
      return out->amount != 0.0f || out->draws;
    }
    case VFX_FILTER_MAGNET_ID:
      out->move = vfx_filter_move::magnet;
      out->centre = f->position;
      out->amount = f->parameter1 * step;
      out->spread = f->parameter2 * f->parameter2;
      return true;
    case VFX_FILTER_TURBULENCE_ID:
      out->move = vfx_filter_move::turbulence;
      out->amount = f->parameter1;
      out->spread = f->parameter2;
      out->draws = out->spread > 0.0f;
      return true;
    case VFX_FILTER_VORTEX_ID:
      out->move = vfx_filter_move::vortex;
      out->direction = {f->rotation.x * f->orientation.up.x, f->rotation.y * f->orientation.up.y,
                        f->rotation.z * f->orientation.up.z};
      return true;
    case VFX_FILTER_ORIENTOR_ID:
      e->local_transform = true;
      e->local = {f->orientation, f->position};
      return false;
    default: return false;
  }
}

void vfx_filter_passes_apply(const vfx_filter_pass* passes, int32_t count, vfx_particle* p) {
  moving m{p->position, p->velocity, static_cast<const vfx_simulated_particle*>(p)->weight};
  for (int32_t k = 0; k < count; ++k) {
    const vfx_filter_pass& pass = passes[k];
    switch (pass.move) {
      case vfx_filter_move::gravity: m = gravity_move(pass, m); break;
      case vfx_filter_move::wind: m = wind_move(pass, m); break;
      case vfx_filter_move::magnet: m = magnet_move(pass, m); break;
      case vfx_filter_move::turbulence: m = turbulence_move(pass, m); break;
      case vfx_filter_move::vortex: m = vortex_move(pass, m); break;
    }
  }
  p->position = m.position;
  p->velocity = m.velocity;
}

void vfx_filter_apply(vfx_emitter_instance* emitter, vfx_filter_instance* instance, float step) {
  vfx_filter_pass pass;
  if (!vfx_filter_prepare(emitter, instance, step, &pass)) return;
  for (vfx_particle* p = emitter->simulated.head; p; p = p->next) vfx_filter_passes_apply(&pass, 1, p);
}
