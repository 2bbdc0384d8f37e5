/*
 * Makes lights from a fixed pool, files them in the default scene and turns a light's fields into
 * shader constants. The general maker and the sun maker share one pool, and both return null when
 * it has nothing left to give. Static initialisers describe the pool and offer the sun maker to
 * the scene before ordinary code runs. The destructor takes a filed light out of its scene, and
 * the upload does nothing when the calling thread has no render context.
 */
#include "render/resources/light.h"

#include <cmath>

#include "render/core/rl_context.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/object_pool.h"
#include "render/scene/scene.h"

namespace {

constexpr uint32_t RL_LIGHT_TAG = 0x2B7C11A4u;

int32_t g_live_lights = 0;

// The scene takes its sun from here unless someone else installed a maker.
[[maybe_unused]] const bool G_SUN_INSTALLED = [] {
  if (rl_scene_hooks_get().create_sun_light == nullptr) rl_scene_hooks_get().create_sun_light = rl_light_create_sun;
  return true;
}();

}  // namespace

rl_object_pool& rl_light_pool() {
  static rl_object_pool pool("rl_light", RL_LIGHT_TAG, sizeof(rl_light), RL_LIGHT_POOL_SIZE, true);
  return pool;
}

namespace {

// Described at static initialisation, so the factory's start-up builds the pool.
[[maybe_unused]] const bool G_POOL_DESCRIBED = (rl_light_pool(), true);

}  // namespace

rl_light::rl_light() {
  kind = RL_KIND_LIGHT;
  visibility_list = RL_LIST_LIGHTS;
  ++g_live_lights;
}

rl_light::~rl_light() {
  // A light that was built but never filed has no partition, so there is nothing to detach.
  if (partition != nullptr) rl_scene_detach_light(scene, this);
  --g_live_lights;
}

int32_t rl_light_live_count() { return g_live_lights; }

rl_light* rl_light::create() {
  rl_light* light = rl_light_pool().make<rl_light>();
  if (light != nullptr) rl_scene_add_light(rl_scene_default(), light);
  return light;
}

void rl_light::release() { rl_light_pool().give_back(this); }

void rl_light::apply() {
  rl_device* device;
  rl_state_manager* s;
  if (!rl_context_get(&device, &s)) return;
  const float colour_constant[4] = {colour[0], colour[1], colour[2], 0.0f};
  device->set_ps_float_constants(5, colour_constant, 1);
  if (light_type == RL_LIGHT_DIRECTIONAL) {
    device->set_vs_float_constants(5, direction, 1);
    return;
  }
  // The two terms make far/range - d/range, which is 1 at the near distance and 0 at the far one.
  // Near 2 and far 10 give 1.25 and 0.125. The minimum also covers a far distance below the near
  // one.
  const double range = std::fmax(double(far_range) - double(near_range), RL_LIGHT_MIN_RANGE);
  const float terms[4] = {float(double(far_range) / range), float(1.0 / range), 0.0f, 0.0f};
  device->set_vs_float_constants(13, terms, 1);
  device->set_ps_float_constants(13, terms, 1);
  const int32_t spot[4] = {light_type == RL_LIGHT_SPOT ? 1 : 0, 0, 0, 0};
  device->set_vs_bool_constants(1, spot, 1);
  device->set_ps_bool_constants(1, spot, 1);
  if (light_type == RL_LIGHT_SPOT) {
    const double ci = std::cos(double(inner_angle));
    double co = std::cos(double(outer_angle));
    // Keeps the divisor below positive. Cosines 0.9 and 0.7 give a scale of 5; equal angles give
    // about 100000 instead of a division by zero.
    if (co >= ci) co = ci - RL_LIGHT_CONE_EPSILON;
    const float cone[4] = {float(ci), float(co), float(1.0 / (ci - co)), 0.0f};
    device->set_ps_float_constants(6, cone, 1);
  }
  // The subtraction is done in double and narrowed afterwards, so a light close to a distant
  // camera keeps its small offset.
  const vector3 camera = s->render_origin + s->camera_vector;
  const float position[4] = {float(double(transform.position.x) - camera.x),
                             float(double(transform.position.y) - camera.y),
                             float(double(transform.position.z) - camera.z), 0.0f};
  device->set_vs_float_constants(5, position, 1);
  float axis[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (light_type == RL_LIGHT_SPOT) {
    const vector3& f = transform.orientation.forward;
    const double length = std::sqrt(double(f.x) * f.x + double(f.y) * f.y + double(f.z) * f.z);
    // A zero forward vector leaves the axis at zero rather than dividing by it.
    if (length > 0.0) {
      axis[0] = float(f.x / length);
      axis[1] = float(f.y / length);
      axis[2] = float(f.z / length);
    }
  }
  device->set_vs_float_constants(6, axis, 1);
}

rl_scene_entity* rl_light_create_sun() {
  rl_light* sun = rl_light_pool().make<rl_light>();
  if (sun == nullptr) return nullptr;
  sun->light_type = RL_LIGHT_DIRECTIONAL;
  sun->colour[0] = sun->colour[1] = sun->colour[2] = 0.0f;
  sun->colour[3] = 1.0f;
  sun->near_range = 10000.0f;
  sun->far_range = 10001.0f;
  bbox_to_bounding_volume({-10001, -10001, -10001}, {10001, 10001, 10001}, sun->local_bounds);
  sun->flags |= RL_ENTITY_BOUNDS_DIRTY;
  rl_scene_add_light(rl_scene_default(), sun);
  return sun;
}
