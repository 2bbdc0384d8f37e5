#pragma once
// Sky data: the 68 time-of-day parameters a district file keys over the day (their names,
// kinds and defaults, in the order a `tod_settings` holds them), the orbitals of the global
// file (sun, moons and other bodies on circular orbits) with its two switches, and the sky
// evaluations that blend the districts around the camera at the current hour.

#include <cstddef>
#include <cstdint>

#include "base/vector.h"
#include "render/assets/tod_track.h"

struct xml_node;

enum tod_param {
  TOD_WEST0,
  TOD_WEST1,
  TOD_WEST2,
  TOD_WEST3,
  TOD_EAST0,
  TOD_EAST1,
  TOD_EAST2,
  TOD_EAST3,
  TOD_ZENITH,
  TOD_TOD_LIGHT_COLOR,
  TOD_AMBIENT_COLOR,
  TOD_BACK_AMBIENT_COLOR,
  TOD_FOG_COLOR,
  TOD_PARTICLE_AMBIENT_COLOR,
  TOD_PARTICLE_TOD_LIGHT_COLOR,
  TOD_FOG_GROUND,
  TOD_FOG_ATMOSPHERE_SCALE,
  TOD_FOG_DENSITY_NEW,
  TOD_FOG_DENSITY_OFFSET,
  TOD_LDR_MIN,
  TOD_LDR_MAX,
  TOD_BLOOM_EXPOSURE,
  TOD_IRIS_RATE,
  TOD_LUMINANCE_MAX,
  TOD_LUMINANCE_MIN,
  TOD_LUMINANCE_MASK_MAX,
  TOD_EYE_ADAPTION_BASE,
  TOD_EYE_ADAPTION_AMOUNT,
  TOD_EYE_FADE_MIN,
  TOD_EYE_FADE_MAX,
  TOD_BRIGHTPASS_THRESHOLD_NEW,
  TOD_BRIGHTPASS_OFFSET_NEW,
  TOD_BLOOM_AMOUNT,
  TOD_BLOOM_THETA,
  TOD_BLOOM_SLOPE_A,
  TOD_BLOOM_SLOPE_B,
  TOD_TONEMAP_LUM_RANGE,
  TOD_TONEMAP_LUM_OFFSET,
  TOD_COLOR_CORRECT_SATURATION,
  TOD_COLOR_CORRECT_TINT,
  TOD_CLOUDS_FRONT_LIGHT_COLOR,
  TOD_CLOUDS_REAR_LIGHT_COLOR,
  TOD_CLOUDS_HORIZON_FRONT_LIGHT_COLOR,
  TOD_CLOUDS_HORIZON_REAR_LIGHT_COLOR,
  TOD_HORIZON_LAYER0_STRENGTH,
  TOD_HORIZON_LAYER1_STRENGTH,
  TOD_HORIZON_LAYER2_STRENGTH,
  TOD_HORIZON_LAYER3_STRENGTH,
  TOD_OVERHEAD_LAYER0_STRENGTH,
  TOD_OVERHEAD_LAYER1_STRENGTH,
  TOD_OVERHEAD_LAYER2_STRENGTH,
  TOD_OVERHEAD_LAYER3_STRENGTH,
  TOD_HORIZON_MOUNTAIN_COLOR,
  TOD_HORIZON_MOUNTAIN_COLOR_BACK,
  TOD_HORIZON_MOUNTAIN_FOG_COLOR,
  TOD_HORIZON_MOUNTAIN_FOG_DENSITY,
  TOD_CLOUD_BACKLIGHT_POWER,
  TOD_CLOUD_BACKLIGHT_STRENGTH,
  TOD_CLOUD_LAYER01_SPEED,
  TOD_CLOUD_LAYER23_SPEED,
  TOD_FOG_CAMERA_MIN,
  TOD_FOG_CAMERA_MAX,
  TOD_FOG_SKYBOX_OFFSET,
  TOD_FOG_SKYBOX_SCALE,
  TOD_FOG_CLOUDS_OFFSET,
  TOD_FOG_CLOUDS_SCALE,
  TOD_FOG_MATTE_OFFSET,
  TOD_FOG_MATTE_SCALE,
  TOD_PARAM_COUNT
};

enum tod_param_kind : uint8_t { TOD_COLOR, TOD_SCALAR };

constexpr int TOD_COLOR_PARAMS = 23;
constexpr int TOD_SCALAR_PARAMS = 45;
constexpr size_t TOD_SETTINGS_NAME_SIZE = 64;

struct tod_param_info {
  const char* name;  // the element of a district file (any case)
  tod_param_kind kind;
  uint8_t index;          // within the settings' colours or scalars
  vector4 default_value;  // a scalar's in x
};

const tod_param_info& tod_param_get(int param);
// The parameter of that name (any case), or -1.
int tod_param_find(const char* name);

// Every track of one district, and the name of the file it came from ("NONE" for defaults).
struct tod_settings {
  tod_track_vec colors[TOD_COLOR_PARAMS];
  tod_track_float scalars[TOD_SCALAR_PARAMS];
  char name[TOD_SETTINGS_NAME_SIZE];
};

// Clears every key, writes every default and names the settings "NONE".
void tod_settings_init(tod_settings& settings);
void tod_settings_set_defaults(tod_settings& settings);
// Reads every parameter from the children of a district file's root element: a parameter the
// file lacks holds its default all day. `file` names the file in warnings and, after its last
// '\' or '/', becomes the settings' name.
void tod_settings_read(const xml_node* root, tod_settings& settings, const char* file);
// The track of a parameter (null when the parameter has the other kind).
const tod_track_vec* tod_settings_color(const tod_settings& settings, int param);
const tod_track_float* tod_settings_scalar(const tod_settings& settings, int param);

// ---- Orbitals and global switches ----

constexpr int TOD_ORBITALS_MAX = 15;
constexpr size_t TOD_ORBITAL_MAP_SIZE = 44;
constexpr size_t TOD_ORBITAL_NAME_SIZE = 30;

struct tod_orbital {
  float plane_rot_x = 0.0f;  // degrees
  float plane_rot_y = 0.0f;
  float distance_off_plane = 0.0f;
  char map_name[TOD_ORBITAL_MAP_SIZE] = "missing";
  float orbit_time_offset = 0.0f;  // hours
  tod_track_vec tint;
  tod_track_float scale;
  tod_track_float opacity;
  bool alpha_blend = false;
  char name[TOD_ORBITAL_NAME_SIZE] = "";
  char effect_name[TOD_ORBITAL_NAME_SIZE] = "";
  int effect = -1;                       // effect table row
  uint32_t effect_object = 0xffffffffu;  // object handle, none until first asked for
};

// What the sky draws of an orbital.
struct tod_orbital_render {
  vector4 color;      // premultiplied tint, opacity in w
  vector3 direction;  // unit, from the viewer
  float scale = 0.0f;
  int32_t texture = -1;
  bool alpha_blend = false;
};

struct tod_global_switches {
  bool horizon_mountain_enabled = true;
  bool fog_camera_follow = false;
};

// Defaults: tint (1, 1, 1, 1), scale 10, opacity 1, map "missing", no effect.
void tod_orbital_init(tod_orbital& orbital);
// Reads the "orbitals" element of a global file's root: at most 15 "orbital" children, the rest
// ignored. The orbital count is set to 0 first.
void tod_orbitals_read(const xml_node* root, const char* file);
// The orbitals, then "horizon_mountain_enabled" and "fog_camera_follow".
void tod_global_read(const xml_node* root, const char* file);
// No orbitals; both switches at their defaults.
void tod_global_clear();

int tod_orbital_count();
tod_orbital* tod_orbital_get(int number);
tod_global_switches& tod_global();

// Unit direction from the viewer to the orbital at `hours`: a circle at height
// distance_off_plane (clamped to [-1, 1]) turned about x, then about y.
vector3 tod_orbital_direction(const tod_orbital& orbital, float hours);
// The orbital's hour: hours plus its offset wrapped into 0..24.
float tod_orbital_hours(const tod_orbital& orbital, float hours);
// Render values at the current hour; false for a number without an orbital.
bool tod_orbital_params(int number, tod_orbital_render* out);
// The handle of the effect object following the orbital (created on the first call), or
// EFFECT_OBJECT_NONE.
uint32_t tod_orbital_effect(int number);

// ---- Sky evaluations at the current hour, blended over the districts around the camera ----

// Premultiplied west0..west3, zenith, east0..east3, zenith.
void tod_sky_gradient(vector4 out[10]);

struct tod_cloud_light {
  vector3 direction;  // the key light with a minimum height of 15 degrees
  vector4 horizon_front, horizon_rear, overhead_front, overhead_rear;  // premultiplied
  float backlight_strength = 0.0f;
  float backlight_power = 0.0f;
};
void tod_cloud_lighting(tod_cloud_light* out);

struct tod_horizon_mountain_values {
  vector4 color, color_back, fog_color;  // premultiplied
  float fog_density = 0.0f;
  bool enabled = true;
};
void tod_horizon_mountain(tod_horizon_mountain_values* out);
