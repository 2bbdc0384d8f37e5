/*
 * Builds the skybox once and refreshes its inputs from the time of day on each render callback.
 * sky_init links the callback node, and from then on sky_update overwrites the same file-level
 * objects. The accessors return those objects, so a reader sees the latest update.
 */
#include "world/level/sky.h"

#include "render/assets/time_of_day.h"
#include "render/scene/render_callbacks.h"
#include "render/scene/sky_draw.h"
#include "world/districts.h"

namespace {

rl_skybox_renderable_instance* g_sky = nullptr;
sky_dome_layer g_dome;
sky_frame_values g_values;
game_render_callback g_node;

}  // namespace

// The first test takes both sides of midnight, so the later ones see only 3 to 22. At 5 the result
// is 2 / 4 = 0.5; at 19.5 it is 1 - 2.5 / 5 = 0.5.
float sky_star_strength(float h) {
  if (h > 22.0f || h < 3.0f) return 1.0f;
  if (h < 7.0f) return (7.0f - h) / 4.0f;
  if (h <= 17.0f) return 0.0f;
  return 1.0f - (22.0f - h) / 5.0f;
}

bool sky_init() {
  if (!g_sky) {
    g_sky = skybox_instance_new();
    if (!g_sky || !skybox_instance_add_layer(&g_dome)) return false;
    sky_draw_set_skybox(g_sky);
  }
  if (g_node.linked) return true;
  // After the time of day's own callback, whose values it reads.
  if (!tod_render_callback_register()) return false;
  g_node.callback = sky_update;
  return game_render_callback_add(&g_node);
}

void sky_update(void*) {
  float strength = sky_star_strength(tod_clock_hours);
  star_field().strength = strength;
  meteor_shower().strength = strength;
  if (g_sky) {
    // The list is rebuilt from empty. The count moves on only when an orbital is accepted, so if 0
    // and 2 are accepted and 1 is not, they fill slots 0 and 1 without a gap.
    g_sky->orbital_count = 0;
    g_sky->insert_index = 1;
    for (int i = 0; i < tod_orbital_count() && g_sky->orbital_count < TOD_ORBITALS_MAX; ++i)
      if (tod_orbital_params(i, &g_sky->orbitals[g_sky->orbital_count])) g_sky->orbital_count++;
  }
  tod_sky_gradient(g_dome.colours);
  tod_cloud_lighting(&g_values.clouds);
  tod_horizon_mountain(&g_values.mountains);
  const tod_sky_values& sky = tod_sky_values_get();
  g_values.cloud_offset[0] = sky.cloud_offset[0];
  g_values.cloud_offset[1] = sky.cloud_offset[1];
  for (int i = 0; i < 7; ++i) g_values.layer_strength[i] = sky.layer_strength[i];
  g_values.layer_strength[7] = sky.overhead_layer3_strength;
  const tod_render_values& v = tod_render_values_get();
  const float fog[6] = {v.fog_matte_scale,   v.fog_matte_offset, v.fog_skybox_scale,
                        v.fog_skybox_offset, v.fog_clouds_scale, v.fog_clouds_offset};
  for (int i = 0; i < 6; ++i) g_values.fog[i] = fog[i];
  g_values.fog_camera_follow = v.fog_camera_follow;
}

rl_skybox_renderable_instance* sky_instance() { return g_sky; }
const sky_dome_layer& sky_dome() { return g_dome; }
const sky_frame_values& sky_values() { return g_values; }

bool sky_territory_load(const char* territory) {
  constexpr uint32_t DEFAULT_DISTRICT = 1;
  tod_world_unload();
  if (!tod_world_init()) return false;
  district_stand_in_clear();
  if (!district_stand_in_add(DEFAULT_DISTRICT, "default", true)) return false;
  time_of_day_load_territory(territory);
  return tod_district_find(DEFAULT_DISTRICT) != nullptr;
}

void sky_shutdown() {
  // The draw code lets go of the skybox before it is released. The callback node stays linked, so
  // sky_update relies on the null g_sky to skip the orbitals.
  sky_draw_set_skybox(nullptr);
  skybox_instance_release(g_sky);
  g_sky = nullptr;
}
