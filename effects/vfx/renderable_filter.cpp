/*
 * Runs effect filters that push a game object with per-update impulses and make a mesh follow that
 * object. Creation reads four strength curves from the template's file and takes an instance from
 * a fixed pool; release destroys the object and returns the slot. Each update turns the curves
 * into a linear and an angular impulse, hands them to the body hook, and copies the returned
 * transform to the mesh. The world is reached through a shared hook table, whose defaults do
 * nothing.
 */
#include "effects/vfx/renderable_filter.h"

#include <cmath>
#include <cstring>

#include "base/hook_table.h"
#include "base/quaternion.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/vfx_pool.h"

namespace {

void no_body(vfx_object_request* request) {
  request->orientation = matrix33();
  request->position = {};
}
object_handle no_spawn(const vfx_spawn_request&) { return OBJECT_HANDLE_NONE; }
void no_destroy(object_handle) {}

constexpr vfx_object_hooks DEFAULT_HOOKS = {no_body, no_spawn, no_destroy};
vfx_object_hooks g_hooks = DEFAULT_HOOKS;

vfx_pool<vfx_renderable_filter_instance, VFX_RENDERABLE_FILTER_POOL>& pool() {
  static vfx_pool<vfx_renderable_filter_instance, VFX_RENDERABLE_FILTER_POOL> p;
  return p;
}

// One (count, offset) pair of the properties: the curve over the file, or false when it does not
// fit. Offsets count from the property block.
bool read_curve(const vfx_effect_template* t, size_t properties, int pair, vfx_curve* out) {
  // Each pair takes 8 bytes, so pair 2 starts 16 bytes into the properties.
  const size_t at = properties + size_t(pair) * 8;
  if (t->file == nullptr || at + 8 > t->file_size) return false;
  int32_t count = 0;
  uint32_t offset = 0;
  std::memcpy(&count, t->file + at, 4);
  std::memcpy(&offset, t->file + at + 4, 4);
  if (count < 0) return false;
  // No keys is a valid empty curve, not a failure.
  if (count == 0) return *out = vfx_curve{}, true;
  const size_t start = properties + offset;
  // Dividing the remaining bytes by the key size avoids the overflow that multiplying count could
  // cause.
  if (start < properties || start > t->file_size || size_t(count) > (t->file_size - start) / VFX_KEYED_KEY_SIZE)
    return false;
  out->count = count;
  // The keys stay in the template's file, so it must outlive the curve.
  out->keys = t->file + start;
  return true;
}

// A curve of at most one key gives the same result for every u, so it is converted once and cached
// until orientation_dirty is set again.
matrix33 orientation_at(vfx_renderable_filter_instance* f, float u) {
  if (f->orientation_curve.count <= 1 && !f->orientation_dirty) return f->cached_orientation;
  matrix33 m;
  quaternion_to_matrix33(m, vfx_sampled_quaternion(f->orientation_curve, u));
  if (f->orientation_curve.count <= 1) {
    f->cached_orientation = m;
    f->orientation_dirty = false;
  }
  return m;
}

vector3 randomised(const vector3& direction, float spread) {
  return vector3_random_in_cone(direction, 1.0f - spread, 1.0f);
}

}  // namespace

HOOK_TABLE_DEFINE(vfx_object_hooks, g_hooks, DEFAULT_HOOKS);

vfx_object_hooks& vfx_object_hooks_get() { return g_hooks; }

// A null entry selects the default, not the previously installed hook, so callers can invoke hooks
// without null checks.
void vfx_object_hooks_install(const vfx_object_hooks& hooks) {
  g_hooks.body_transform = hooks.body_transform != nullptr ? hooks.body_transform : DEFAULT_HOOKS.body_transform;
  g_hooks.spawn_object = hooks.spawn_object != nullptr ? hooks.spawn_object : DEFAULT_HOOKS.spawn_object;
  g_hooks.destroy_object = hooks.destroy_object != nullptr ? hooks.destroy_object : DEFAULT_HOOKS.destroy_object;
}

void vfx_object_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

vfx_renderable_filter_instance* vfx_renderable_filter_new(const vfx_effect_template* t, int32_t record) {
  if (t == nullptr || record < 0 || size_t(record) >= t->filters.size()) return nullptr;
  const vfx_filter_record& r = t->filters[size_t(record)];
  // Curves are read before a slot is taken, so a bad curve leaves nothing to give back.
  vfx_curve curves[4];
  for (int i = 0; i < 4; ++i)
    if (!read_curve(t, r.properties, i, &curves[i])) return nullptr;
  vfx_renderable_filter_instance* f = pool().take();
  if (f == nullptr) return nullptr;
  f->record = record;
  f->effect_duration = t->duration;
  f->position_curve = r.position;
  f->orientation_curve = r.orientation;
  f->linear_strength = curves[0];
  f->spread = curves[1];
  f->angular_strength = curves[2];
  f->angular_variance = curves[3];
  return f;
}

void vfx_renderable_filter_release(vfx_renderable_filter_instance* f) {
  if (f == nullptr) return;
  if (f->object != OBJECT_HANDLE_NONE) g_hooks.destroy_object(f->object);
  pool().give_back(f);
}

int32_t vfx_renderable_filters_available() { return pool().available(); }

// The caller supplies effect_time and the parent transform beforehand; neither is advanced here.
void vfx_renderable_filter_update(vfx_renderable_filter_instance* f, float step) {
  if (f == nullptr) return;
  const float t = f->effect_time;
  const float s1 = curve_evaluate(f->linear_strength, t) * step * VFX_RENDERABLE_FILTER_GAIN;
  f->linear_impulse = {};
  f->angular_impulse = {};
  // Without positive linear strength, or on the first frame, both impulses stay zero and the
  // filter keeps its previous position and orientation.
  if (s1 > 0.0f && !f->first_frame) {
    // Placement curves use the fraction of the duration, strength curves the raw time: at time 1
    // of 4, u is 0.25.
    const float u = f->effect_duration > 0.0f ? t / f->effect_duration : 0.0f;
    const vector3 p = vfx_sampled_vector(f->position_curve, u);
    const matrix33 r = orientation_at(f, u);
    f->position = vector3_to_world(p, f->parent_position, f->parent_orientation);
    matrix33_multiply(f->orientation, r, f->parent_orientation);
    const vector3 mesh_position = f->mesh != nullptr ? f->mesh->position : f->parent_position;
    const vector3 d = (mesh_position + f->position_offset) - f->position;
    const float spread = curve_evaluate(f->spread, t);
    const vector3 axis = vector3_random_unit();
    const float v = curve_evaluate(f->angular_variance, t);
    const float s2 =
        (curve_evaluate(f->angular_strength, t) + vfx_random_range(-v, v)) * step * VFX_RENDERABLE_FILTER_GAIN;
    const float dd = vector3_dot(d, d);
    if (f->mode == 0) {
      // A zero distance has no direction and would divide by zero.
      if (dd > 0.0f && std::isfinite(dd)) {
        // Inverse-square falloff capped at full strength: distance 2 gives 0.25, distance 0.5
        // gives 1.
        const float k = std::fmin(1.0f, 1.0f / dd);
        f->linear_impulse = randomised(vector3_normalized(d), spread) * (k * s1);
        f->angular_impulse = axis * (k * s2);
      }
    } else {
      f->linear_impulse = randomised(f->orientation.forward, spread) * s1;
      f->angular_impulse = axis * s2;
    }
  }
  f->first_frame = false;
  vfx_object_request request;
  request.handle = f->object;
  request.linear_impulse = f->linear_impulse;
  request.angular_impulse = f->angular_impulse;
  g_hooks.body_transform(&request);
  // Without an object the mesh stays put; the default hook's zero position would otherwise move it
  // to the origin.
  if (f->mesh != nullptr && f->object != OBJECT_HANDLE_NONE) {
    f->mesh->position = request.position;
    f->mesh->orientation = request.orientation;
  }
}
