/*
 * Turns the visible light list into a block of shader registers. Gathering filters the lights,
 * keeps the nearest in a small sorted array and then writes their values out, so the set holds
 * copies and no light pointers. Applying uploads only the part in use. The frame's shared set must
 * be gathered again when the camera, the render origin or a light changes.
 */
#include "render/scene/local_lights.h"

#include <algorithm>
#include <cmath>

#include "render/device/rl_device.h"
#include "render/resources/light.h"

namespace {

constexpr float MIN_RADIUS = 0.01f;
constexpr float MIN_COLOUR = 0.001f;

struct candidate {
  const rl_light* light;
  float distance;
};

bool lights_locally(const rl_scene_entity* entity) {
  // The kind is checked before the cast, since the list holds plain scene entities.
  if (entity == nullptr || entity->kind != RL_KIND_LIGHT) return false;
  const auto* light = static_cast<const rl_light*>(entity);
  if (light->light_type != RL_LIGHT_POINT && light->light_type != RL_LIGHT_SPOT) return false;
  const float brightest = std::max({light->colour[0], light->colour[1], light->colour[2]});
  // The radius limit also keeps the reciprocal written by fill at 100 or less.
  return light->far_range >= MIN_RADIUS && brightest >= MIN_COLOUR;
}

void fill(float (*r)[4], const rl_light& light, const vector3& render_origin) {
  const vector3& p = light.transform.position;
  r[0][0] = float(double(p.x) - render_origin.x);
  r[0][1] = float(double(p.y) - render_origin.y);
  r[0][2] = float(double(p.z) - render_origin.z);
  r[0][3] = 1.0f / light.far_range;
  for (int i = 0; i < 3; ++i) r[1][i] = light.colour[i];
  r[1][3] = 1.0f;
  // These are the point-light values: no axis and cosines of 1 and -1. A spot light whose forward
  // has no length keeps them too.
  r[2][0] = r[2][1] = r[2][2] = 0.0f;
  r[2][3] = -1.0f;
  if (light.light_type != RL_LIGHT_SPOT) return;
  const vector3& f = light.transform.orientation.forward;
  const float length = vector3_length(f);
  if (length <= 0.0f) return;
  r[2][0] = f.x / length;
  r[2][1] = f.y / length;
  r[2][2] = f.z / length;
  const float inner = std::cos(light.inner_angle);
  float outer = std::cos(light.outer_angle);
  // A wider angle has a smaller cosine, so outer belongs below inner. Equal angles would make the
  // two cosines the same; the epsilon keeps them apart.
  if (outer >= inner) outer = inner - float(RL_LIGHT_CONE_EPSILON);
  r[1][3] = inner;
  r[2][3] = outer;
}

}  // namespace

void rl_local_lights_gather(rl_local_light_set& out, rl_scene_entity* const* lights, int32_t count,
                            const vector3& camera, const vector3& render_origin) {
  // Clearing first leaves zeros in unused registers and a count of 0 when the list is null or
  // empty.
  out = rl_local_light_set{};
  out.registers[0][1] = camera.x - render_origin.x;
  out.registers[0][2] = camera.y - render_origin.y;
  out.registers[0][3] = camera.z - render_origin.z;
  candidate chosen[RL_LOCAL_LIGHTS_MAX];
  int32_t n = 0;
  for (int32_t i = 0; lights != nullptr && i < count; ++i) {
    if (!lights_locally(lights[i])) continue;
    const auto* light = static_cast<const rl_light*>(lights[i]);
    const candidate c{light, vector3_length(light->transform.position - camera)};
    // Kept sorted by distance; a farther light than the last of a full set is left out.
    int32_t at = n < RL_LOCAL_LIGHTS_MAX ? n++ : RL_LOCAL_LIGHTS_MAX;
    if (at == RL_LOCAL_LIGHTS_MAX) {
      if (c.distance >= chosen[RL_LOCAL_LIGHTS_MAX - 1].distance) continue;
      at = RL_LOCAL_LIGHTS_MAX - 1;
    }
    // Insertion step: with 2 and 9 held, a light at 5 moves 9 up one slot and lands between them.
    // Of two equally distant lights the earlier in the list stays first.
    while (at > 0 && chosen[at - 1].distance > c.distance) {
      chosen[at] = chosen[at - 1];
      --at;
    }
    chosen[at] = c;
  }
  out.count = n;
  out.registers[0][0] = float(n);
  // Light 0 fills rows 1 to 3 and light 7 rows 22 to 24, the last of the set.
  for (int32_t i = 0; i < n; ++i) fill(&out.registers[1 + 3 * i], *chosen[i].light, render_origin);
}

void rl_local_lights_apply(const rl_local_light_set& set, rl_device* device) {
  if (device == nullptr) return;
  // Two lights upload 1 + 3 x 2 = 7 registers. Higher ones keep their earlier contents, so the
  // count in the first register decides which are valid.
  device->set_ps_float_constants(RL_LOCAL_LIGHT_FIRST_REGISTER, &set.registers[0][0], uint32_t(1 + 3 * set.count));
}

rl_local_light_set& rl_local_lights_frame() {
  static rl_local_light_set set;
  return set;
}
