/*
 * Turns filter templates into passes that move an emitter's simulated particles. The update
 * samples a template's curves into the pooled instance's world transform and parameters; prepare
 * combines those with the sub-step's length into a pass, and the moves run it on each particle.
 * Prepare samples no curve, so a new effect time reaches the particles only through an update. The
 * orientor yields no pass and writes the emitter's local transform instead.
 */
#include "effects/vfx/filters.h"

#include <cmath>

#include "base/quaternion.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filter_classes.h"
#include "effects/vfx/filter_moves.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/vfx_curves.h"
#include "effects/vfx/vfx_pool.h"

namespace {

vfx_pool<vfx_filter_instance, VFX_FILTER_INSTANCE_POOL>& instance_pool() {
  static vfx_pool<vfx_filter_instance, VFX_FILTER_INSTANCE_POOL> pool;
  return pool;
}

// The filter's own orientation at u: the cached matrix for a one-key curve once computed.
matrix33 filter_orientation(vfx_particle_system_filter* f, float u) {
  // The cache sits in the template, so its instances share it. Once the flag is cleared, a changed
  // key shows only after orientation_dirty is set again; curves of two or more keys are sampled on
  // every call.
  if (f->orientation.count <= 1 && !f->orientation_dirty) return f->cached_orientation;
  matrix33 m;
  quaternion_to_matrix33(m, vfx_sampled_quaternion(f->orientation, u));
  if (f->orientation.count <= 1) {
    f->cached_orientation = m;
    f->orientation_dirty = false;
  }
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
  // The transform and the vortex's rotation are sampled at this fraction, the other parameters at
  // the time itself: at time 2 of a duration of 8, u is 0.25 but the strength curve is read at 2.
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
      // The step goes in here because the gravity move multiplies by weight alone; the wind's move
      // multiplies by the step itself.
      out->amount = f->parameter1 * step;
      return out->amount != 0.0f;
    case VFX_FILTER_WIND_ID: {
      vector3 direction = vfx_moves::normalised_or(f->orientation.forward, {0.0f, 0.0f, 1.0f});
      if (e->emitter && e->emitter->local_space)
        direction = vfx_moves::normalised_or(vector3_unrotated(direction, e->parent_orientation), direction);
      out->move = vfx_filter_move::wind;
      out->direction = direction;
      out->spread = f->parameter2;
      if (out->spread > 0.0f) out->frame = vfx_cone_frame(direction);
      out->amount = f->parameter1;
      // With a spread the pass runs even at zero strength, so its random draws still happen and
      // later draws do not shift.
      out->draws = out->spread > 0.0f;
      // A still wind that draws nothing moves nothing.
      return out->amount != 0.0f || out->draws;
    }
    case VFX_FILTER_MAGNET_ID:
      out->move = vfx_filter_move::magnet;
      out->centre = f->position;
      out->amount = f->parameter1 * step;
      // Squared to compare with a squared distance. A radius of 3 gives 9: an offset of length 2
      // has d = 4, so the velocity is scaled by 1 / 5; at length 4, d = 16 and the pull is offset
      // * amount / 16.
      out->spread = f->parameter2 * f->parameter2;
      return true;
    case VFX_FILTER_TURBULENCE_ID:
      out->move = vfx_filter_move::turbulence;
      // A speed factor for each sub-step: 0.5 leaves a quarter after two. Zero stops the particle,
      // so it cannot be skipped as gravity's zero is.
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
  // The cast is unchecked: p must be a simulated particle, as a parametric record has no weight.
  const vfx_particle_motion m = vfx_filter_passes_move(
      passes, count, {p->position, p->velocity, static_cast<const vfx_simulated_particle*>(p)->weight});
  p->position = m.position;
  p->velocity = m.velocity;
}

void vfx_filter_apply(vfx_emitter_instance* emitter, vfx_filter_instance* instance, float step) {
  vfx_filter_pass pass;
  if (!vfx_filter_prepare(emitter, instance, step, &pass)) return;
  for (vfx_particle* p = emitter->simulated.head; p; p = p->next) vfx_filter_passes_apply(&pass, 1, p);
}
