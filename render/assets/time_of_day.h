#pragma once
// Time of day: the clock in hours, the district settings (".dtodx" files, one per district of the
// territory, up to nine) and the global file (".gtodx": orbitals and two switches), the blend of
// the four districts around the camera, and what each frame hands to the renderer: the key
// light, ambient, fog, HDR, particle lighting and colour correction, all sampled at the hour.
// Everything runs on the main thread: tod_update in the world update, tod_render_apply at the
// hand-off while the render thread waits.

#include <cstdint>

#include "base/vector.h"
#include "render/assets/sky_data.h"
#include "render/scene/hdr_settings.h"

// The hour, 0 to 24 (11.0 when a world starts), copied from the game clock each frame.
extern float tod_clock_hours;
// 1 by night, 0 by day, with linear fades from 7:30 to 8:30 and from 17:30 to 18:30.
extern float night_factor;

constexpr int TOD_DISTRICT_SLOTS = 9;

struct tod_district_slot {
  uint32_t district = 0xffffffffu;  // object handle, none while free
  tod_settings settings;
};

// The four districts around the camera (own, x-neighbour, z-neighbour, diagonal) and their
// weights, which sum to 1.
struct tod_blend_state {
  const tod_settings* settings[4] = {};
  float weight[4] = {};
  bool valid = false;
};

// The game camera writes its positions here. The second
// position serves the blend, the camera light and the orbital effects while `use_second` is set.
struct tod_camera_view {
  vector3 position;
  vector3 second_position;
  bool use_second = false;
};
tod_camera_view& tod_camera();
vector3 tod_view_position();

// missing: the time of day's own renderer lights; the sun light and the camera light are records,
// and the render world copies the sun record into the scene's sun light each frame.
struct tod_light {
  vector3 position;
  vector3 direction{0.0f, 1.0f, 0.0f};
  vector4 color;
  bool live = false;
  bool in_scene = false;
  bool moved = false;
  bool scene_sun = false;
  float bounds_extent = 10001.0f;  // bounds from -extent to +extent on every axis: the whole world
};
tod_light& tod_sun_light();
tod_light& tod_camera_light();

// What tod_render_apply hands to the render world each frame.
struct tod_render_values {
  float ambient[3] = {};
  float back_ambient[3] = {};
  vector4 fog_color;
  float fog_ground = 0.0f, fog_atmosphere_scale = 0.0f, fog_density = 0.0f, fog_density_offset = 0.0f;
  float fog_camera_min = 0.0f, fog_camera_max = 0.0f;
  float fog_matte_scale = 0.0f, fog_matte_offset = 0.0f, fog_skybox_scale = 0.0f, fog_skybox_offset = 0.0f;
  float fog_clouds_scale = 0.0f, fog_clouds_offset = 0.0f;
  bool fog_camera_follow = false;
  hdr_settings hdr;
  // Particle ambient (4), particle light colour (4), light direction (3).
  float particle_lighting[11] = {};
  vector4 color_correct{1.0f, 1.0f, 1.0f, 1.0f};  // "color_correct_tint" default: no tint
  float color_correct_intensity = 1.0f;
};
const tod_render_values& tod_render_values_get();

// What tod_update leaves for the sky code.
struct tod_sky_values {
  float cloud_offset[2] = {};    // layers 0 and 1, layers 2 and 3; each kept below 10
  float layer_strength[7] = {};  // horizon 0..3, overhead 0..2
  float overhead_layer3_strength = 0.0f;
};
const tod_sky_values& tod_sky_values_get();

// Set by the mission runtime when it starts the kind of mission that freezes the fog (and sets
// 09:30); the next world start lifts it.
extern bool tod_fog_frozen;

// World start: empty district slots, the clock at 11.0, the two lights created.
bool tod_world_init();
// Level start: "<territory>.gtodx" (extension of the name replaced), else "default.gtodx", else
// the built-in switches and no orbitals.
void tod_load_global(const char* territory);
// After the world's objects exist: every district's file, the sun into the scene, the orbitals'
// effect objects told their numbers, then one tod_update.
void tod_world_load();
// Both of the above at level start.
void time_of_day_load_territory(const char* territory);
// World unload: the lights released, no districts, the blend invalid.
void tod_world_unload();

// True when the district has settings (already loaded, or loaded now from
// "<territory>_<district>.dtodx", spaces made '_'; the territory's default district falls back
// to "default.dtodx").
bool tod_load_district(uint32_t district);
tod_district_slot* tod_district_find(uint32_t district);
int tod_district_count();

// Reads a district file into `settings`; false (every track at its default) when it cannot be read.
bool tod_settings_load(const char* path, tod_settings& settings);

// The blend of the districts around the camera (first step of tod_update).
void tod_blend_update();
const tod_blend_state& tod_blend();
// Σ weight·sample at tod_clock_hours; the built-in defaults while the blend is invalid.
vector4 tod_blended_color(int param);
vector4 tod_blended_color_premultiplied(int param);
float tod_blended_scalar(int param);

// Once per game frame (a world pass): blend, clock, cloud scrolling, cloud layer strengths.
void tod_update(float frame_seconds);
// The game render callback: lights, fog, HDR, particle lighting, colour correction, night factor.
void tod_render_apply(void* data);
// Adds tod_render_apply to the game render callbacks (once).
bool tod_render_callback_register();
// Start-up: tod_render_apply as a render callback, and time_of_day_pass from now on.
bool time_of_day_startup();
// The world update's pass: tod_update once time_of_day_startup has run (before it, nothing).
void time_of_day_pass(float frame_seconds);

// The key light's direction at tod_clock_hours, never lower than `min_height_degrees`.
vector3 tod_sun_direction(float min_height_degrees);
float tod_night_factor(float hours);
