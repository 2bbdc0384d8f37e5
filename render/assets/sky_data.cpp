#include "render/assets/sky_data.h"

#include <cmath>
#include <cstring>

#include "base/bitmap.h"
#include "base/message.h"
#include "base/path.h"
#include "base/text.h"
#include "base/xml.h"
#include "render/assets/time_of_day.h"
#include "render/assets/tod_world_hooks.h"
#include "render/scene/effect_hooks.h"

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453f;
constexpr float TWO_PI = 6.2831853f;

const tod_param_info PARAMS[TOD_PARAM_COUNT] = {
    {"west0", TOD_COLOR, 0, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"west1", TOD_COLOR, 1, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"west2", TOD_COLOR, 2, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"west3", TOD_COLOR, 3, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"east0", TOD_COLOR, 4, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"east1", TOD_COLOR, 5, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"east2", TOD_COLOR, 6, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"east3", TOD_COLOR, 7, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"zenith", TOD_COLOR, 8, {0.858f, 0.819f, 0.658f, 3.0f}},
    {"tod_light_color", TOD_COLOR, 9, {1.0f, 0.94f, 0.78f, 7.0f}},
    {"ambient_color", TOD_COLOR, 10, {0.54f, 0.51f, 0.427f, 2.0f}},
    {"back_ambient_color", TOD_COLOR, 11, {0.23f, 0.1f, 0.54f, 2.0f}},
    {"fog_color", TOD_COLOR, 12, {1.0f, 0.75f, 0.44f, 1.0f}},
    {"particle_ambient_color", TOD_COLOR, 13, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"particle_tod_light_color", TOD_COLOR, 14, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"fog_ground", TOD_SCALAR, 0, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fog_atmosphere_scale", TOD_SCALAR, 1, {0.001f, 0.0f, 0.0f, 0.0f}},
    {"fog_density_new", TOD_SCALAR, 2, {0.007f, 0.0f, 0.0f, 0.0f}},
    {"fog_density_offset", TOD_SCALAR, 3, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"ldr_min", TOD_SCALAR, 4, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"ldr_max", TOD_SCALAR, 5, {32.0f, 0.0f, 0.0f, 0.0f}},
    {"bloom_exposure", TOD_SCALAR, 6, {0.5f, 0.0f, 0.0f, 0.0f}},
    {"iris_rate", TOD_SCALAR, 7, {3.0f, 0.0f, 0.0f, 0.0f}},
    {"luminance_max", TOD_SCALAR, 8, {4.0f, 0.0f, 0.0f, 0.0f}},
    {"luminance_min", TOD_SCALAR, 9, {0.001f, 0.0f, 0.0f, 0.0f}},
    {"luminance_mask_max", TOD_SCALAR, 10, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"eye_adaption_base", TOD_SCALAR, 11, {0.2f, 0.0f, 0.0f, 0.0f}},
    {"eye_adaption_amount", TOD_SCALAR, 12, {0.3f, 0.0f, 0.0f, 0.0f}},
    {"eye_fade_min", TOD_SCALAR, 13, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"eye_fade_max", TOD_SCALAR, 14, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"brightpass_threshold_new", TOD_SCALAR, 15, {3.0f, 0.0f, 0.0f, 0.0f}},
    {"brightpass_offset_new", TOD_SCALAR, 16, {6.0f, 0.0f, 0.0f, 0.0f}},
    {"bloom_amount", TOD_SCALAR, 17, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"bloom_theta", TOD_SCALAR, 18, {1.15f, 0.0f, 0.0f, 0.0f}},
    {"bloom_slope_A", TOD_SCALAR, 19, {-0.01f, 0.0f, 0.0f, 0.0f}},
    {"bloom_slope_B", TOD_SCALAR, 20, {0.1f, 0.0f, 0.0f, 0.0f}},
    {"tonemap_lum_range", TOD_SCALAR, 21, {3.0f, 0.0f, 0.0f, 0.0f}},
    {"tonemap_lum_offset", TOD_SCALAR, 22, {10.0f, 0.0f, 0.0f, 0.0f}},
    {"color_correct_saturation", TOD_SCALAR, 23, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"color_correct_tint", TOD_COLOR, 15, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"clouds_front_light_color", TOD_COLOR, 16, {1.0f, 1.0f, 1.0f, 2.0f}},
    {"clouds_rear_light_color", TOD_COLOR, 17, {1.0f, 1.0f, 1.0f, 2.0f}},
    {"clouds_horizon_front_light_color", TOD_COLOR, 18, {1.0f, 1.0f, 1.0f, 2.0f}},
    {"clouds_horizon_rear_light_color", TOD_COLOR, 19, {1.0f, 1.0f, 1.0f, 2.0f}},
    {"horizon_layer0_strength", TOD_SCALAR, 24, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"horizon_layer1_strength", TOD_SCALAR, 25, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"horizon_layer2_strength", TOD_SCALAR, 26, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"horizon_layer3_strength", TOD_SCALAR, 27, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"overhead_layer0_strength", TOD_SCALAR, 28, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"overhead_layer1_strength", TOD_SCALAR, 29, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"overhead_layer2_strength", TOD_SCALAR, 30, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"overhead_layer3_strength", TOD_SCALAR, 31, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"horizon_mountain_color", TOD_COLOR, 20, {1.0f, 0.75f, 0.44f, 1.0f}},
    {"horizon_mountain_color_back", TOD_COLOR, 21, {1.0f, 0.75f, 0.44f, 1.0f}},
    {"horizon_mountain_fog_color", TOD_COLOR, 22, {1.0f, 0.75f, 0.44f, 1.0f}},
    {"horizon_mountain_fog_density", TOD_SCALAR, 32, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"cloud_backlight_power", TOD_SCALAR, 33, {2.0f, 0.0f, 0.0f, 0.0f}},
    {"cloud_backlight_strength", TOD_SCALAR, 34, {100.0f, 0.0f, 0.0f, 0.0f}},
    {"cloud_layer01_speed", TOD_SCALAR, 35, {0.125f, 0.0f, 0.0f, 0.0f}},
    {"cloud_layer23_speed", TOD_SCALAR, 36, {0.125f, 0.0f, 0.0f, 0.0f}},
    {"fog_camera_min", TOD_SCALAR, 37, {-1000.0f, 0.0f, 0.0f, 0.0f}},
    {"fog_camera_max", TOD_SCALAR, 38, {3.0f, 0.0f, 0.0f, 0.0f}},
    {"fog_skybox_offset", TOD_SCALAR, 39, {100.0f, 0.0f, 0.0f, 0.0f}},
    {"fog_skybox_scale", TOD_SCALAR, 40, {100.0f, 0.0f, 0.0f, 0.0f}},
    {"fog_clouds_offset", TOD_SCALAR, 41, {100.0f, 0.0f, 0.0f, 0.0f}},
    {"fog_clouds_scale", TOD_SCALAR, 42, {100.0f, 0.0f, 0.0f, 0.0f}},
    {"fog_matte_offset", TOD_SCALAR, 43, {10.0f, 0.0f, 0.0f, 0.0f}},
    {"fog_matte_scale", TOD_SCALAR, 44, {100.0f, 0.0f, 0.0f, 0.0f}},
};

tod_orbital g_orbitals[TOD_ORBITALS_MAX];
int g_orbital_count = 0;
tod_global_switches g_switches;

void copy_text(char* out, size_t size, const xml_node* element, const char* fallback) {
  const char* text = xml_get_text(element, fallback);
  str_ncopy(out, text ? text : "", size);
}

// An orbital's number: 0 when absent; a value that is not one finite number keeps 0 with a warning.
void orbital_float(const xml_node* element, const char* name, float* out, const char* file) {
  *out = 0.0f;
  const xml_node* child = xml_find_child(element, name);
  if (child && !xml_read_float(child, out))
    debug_printf("*** Warning: %s: %s; 0 is used ***\n", file ? file : "", thread_scratch_text());
}

void orbital_read(const xml_node* element, tod_orbital& o, const char* file) {
  tod_orbital_init(o);
  orbital_float(element, "plane_rot_x", &o.plane_rot_x, file);
  orbital_float(element, "plane_rot_y", &o.plane_rot_y, file);
  orbital_float(element, "distance_off_plane", &o.distance_off_plane, file);
  orbital_float(element, "orbit_time_offset", &o.orbit_time_offset, file);
  o.alpha_blend = xml_get_bool(xml_find_child(element, "alpha_blend"), false);
  copy_text(o.map_name, sizeof o.map_name, xml_find_child(element, "map_name"), "missing");
  copy_text(o.name, sizeof o.name, xml_find_child(element, "name"), "");
  const xml_node* effect = xml_find_child(element, "effect_name");
  copy_text(o.effect_name, sizeof o.effect_name, effect, "");
  o.effect = effect ? render_effect_hooks_get().effect_find_index(o.effect_name) : -1;
  o.effect_object = 0xffffffffu;
  if (const xml_node* e = xml_find_child(element, "scale")) tod_read_float_keys(e, o.scale, file, "scale");
  if (const xml_node* e = xml_find_child(element, "tint")) tod_read_color_keys(e, o.tint, file, "tint");
  if (const xml_node* e = xml_find_child(element, "opacity")) tod_read_float_keys(e, o.opacity, file, "opacity");
}

vector3 rotate_x(const vector3& p, float a) {
  float c = std::cos(a), s = std::sin(a);
  return {p.x, p.y * c - p.z * s, p.y * s + p.z * c};
}

vector3 rotate_y(const vector3& p, float a) {
  float c = std::cos(a), s = std::sin(a);
  return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
}

}  // namespace

const tod_param_info& tod_param_get(int param) { return PARAMS[param >= 0 && param < TOD_PARAM_COUNT ? param : 0]; }

int tod_param_find(const char* name) {
  for (int i = 0; name && i < TOD_PARAM_COUNT; ++i)
    if (strcasecmp(PARAMS[i].name, name) == 0) return i;
  return -1;
}

void tod_settings_set_defaults(tod_settings& s) {
  for (const tod_param_info& p : PARAMS) {
    if (p.kind == TOD_COLOR) {
      tod_track_reset(s.colors[p.index], p.default_value);
    } else {
      tod_track_reset(s.scalars[p.index], p.default_value.x);
    }
  }
}

void tod_settings_init(tod_settings& s) {
  tod_settings_set_defaults(s);
  str_ncopy(s.name, "NONE", sizeof s.name);
}

void tod_settings_read(const xml_node* root, tod_settings& s, const char* file) {
  tod_settings_set_defaults(s);
  for (const tod_param_info& p : PARAMS) {
    const xml_node* element = xml_find_child(root, p.name);
    if (p.kind == TOD_COLOR) {
      tod_read_color_keys(element, s.colors[p.index], file, p.name);
    } else {
      tod_read_float_keys(element, s.scalars[p.index], file, p.name);
    }
  }
  str_ncopy(s.name, path_get_filename(file ? file : ""), sizeof s.name);
}

const tod_track_vec* tod_settings_color(const tod_settings& s, int param) {
  const tod_param_info& p = tod_param_get(param);
  return p.kind == TOD_COLOR ? &s.colors[p.index] : nullptr;
}

const tod_track_float* tod_settings_scalar(const tod_settings& s, int param) {
  const tod_param_info& p = tod_param_get(param);
  return p.kind == TOD_SCALAR ? &s.scalars[p.index] : nullptr;
}

void tod_orbital_init(tod_orbital& o) {
  o.plane_rot_x = o.plane_rot_y = o.distance_off_plane = o.orbit_time_offset = 0.0f;
  str_ncopy(o.map_name, "missing", sizeof o.map_name);
  tod_track_reset(o.tint, vector4{1.0f, 1.0f, 1.0f, 1.0f});
  tod_track_reset(o.scale, 10.0f);
  tod_track_reset(o.opacity, 1.0f);
  o.alpha_blend = false;
  o.name[0] = o.effect_name[0] = '\0';
  o.effect = -1;
  o.effect_object = 0xffffffffu;
}

void tod_orbitals_read(const xml_node* root, const char* file) {
  g_orbital_count = 0;
  const xml_node* orbitals = xml_find_child(root, "orbitals");
  for (const xml_node* o = xml_find_child(orbitals, "orbital"); o && g_orbital_count < TOD_ORBITALS_MAX;
       o = xml_find_next(orbitals, o, "orbital"))
    orbital_read(o, g_orbitals[g_orbital_count++], file);
}

void tod_global_read(const xml_node* root, const char* file) {
  tod_orbitals_read(root, file);
  g_switches.horizon_mountain_enabled = xml_get_bool(xml_find_child(root, "horizon_mountain_enabled"), true);
  g_switches.fog_camera_follow = xml_get_bool(xml_find_child(root, "fog_camera_follow"), false);
}

void tod_global_clear() {
  g_orbital_count = 0;
  g_switches = tod_global_switches{};
}

int tod_orbital_count() { return g_orbital_count; }
tod_orbital* tod_orbital_get(int number) {
  return number >= 0 && number < g_orbital_count ? &g_orbitals[number] : nullptr;
}
tod_global_switches& tod_global() { return g_switches; }

float tod_orbital_hours(const tod_orbital& o, float hours) {
  float h = hours + o.orbit_time_offset;
  if (!std::isfinite(h)) return 0.0f;
  h = std::fmod(h, 24.0f);
  if (h < 0.0f) h += 24.0f;
  return h >= 24.0f ? 0.0f : h;
}

vector3 tod_orbital_direction(const tod_orbital& o, float hours) {
  float a = tod_orbital_hours(o, hours) / 24.0f * TWO_PI;
  // A height outside [-1, 1] has no circle: clamp it before the arc cosine.
  float height = float_clamp(std::isfinite(o.distance_off_plane) ? o.distance_off_plane : 0.0f, -1.0f, 1.0f);
  float r = std::sin(std::acos(height));
  vector3 p{std::cos(a) * r, height, std::sin(a) * r};
  p = rotate_x(p, o.plane_rot_x * DEGREES_TO_RADIANS);
  return rotate_y(p, o.plane_rot_y * DEGREES_TO_RADIANS);
}

bool tod_orbital_params(int number, tod_orbital_render* out) {
  const tod_orbital* o = tod_orbital_get(number);
  if (!o) return false;
  out->direction = tod_orbital_direction(*o, tod_clock_hours);
  out->scale = tod_track_sample_float(o->scale, tod_clock_hours) / 100.0f;
  out->color = tod_color_premultiply(tod_track_sample_vec(o->tint, tod_clock_hours));
  out->color.w = tod_track_sample_float(o->opacity, tod_clock_hours);
  char texture[TOD_ORBITAL_MAP_SIZE + 8];
  path_strip_extension(texture, TOD_ORBITAL_MAP_SIZE, o->map_name);
  strcat(texture, ".tga");
  out->texture = bitmap_find_or_create(texture);
  out->alpha_blend = o->alpha_blend;
  return true;
}

uint32_t tod_orbital_effect(int number) {
  tod_orbital* o = tod_orbital_get(number);
  if (!o || o->effect < 0) return EFFECT_OBJECT_NONE;
  if (o->effect_object == EFFECT_OBJECT_NONE)
    o->effect_object = render_effect_hooks_get().effect_create(
        o->effect, tod_view_position() + tod_orbital_direction(*o, tod_clock_hours), matrix33{});
  return o->effect_object;
}

void tod_sky_gradient(vector4 out[10]) {
  const int order[10] = {TOD_WEST0, TOD_WEST1, TOD_WEST2, TOD_WEST3, TOD_ZENITH,
                         TOD_EAST0, TOD_EAST1, TOD_EAST2, TOD_EAST3, TOD_ZENITH};
  for (int i = 0; i < 10; ++i) out[i] = tod_blended_color_premultiplied(order[i]);
}

void tod_cloud_lighting(tod_cloud_light* out) {
  out->horizon_front = tod_blended_color_premultiplied(TOD_CLOUDS_HORIZON_FRONT_LIGHT_COLOR);
  out->horizon_rear = tod_blended_color_premultiplied(TOD_CLOUDS_HORIZON_REAR_LIGHT_COLOR);
  out->overhead_front = tod_blended_color_premultiplied(TOD_CLOUDS_FRONT_LIGHT_COLOR);
  out->overhead_rear = tod_blended_color_premultiplied(TOD_CLOUDS_REAR_LIGHT_COLOR);
  out->backlight_strength = tod_blended_scalar(TOD_CLOUD_BACKLIGHT_STRENGTH);
  out->backlight_power = tod_blended_scalar(TOD_CLOUD_BACKLIGHT_POWER);
  out->direction = tod_sun_direction(15.0f);
}

void tod_horizon_mountain(tod_horizon_mountain_values* out) {
  out->color = tod_blended_color_premultiplied(TOD_HORIZON_MOUNTAIN_COLOR);
  out->color_back = tod_blended_color_premultiplied(TOD_HORIZON_MOUNTAIN_COLOR_BACK);
  out->fog_color = tod_blended_color_premultiplied(TOD_HORIZON_MOUNTAIN_FOG_COLOR);
  out->fog_density = tod_blended_scalar(TOD_HORIZON_MOUNTAIN_FOG_DENSITY);
  out->enabled = g_switches.horizon_mountain_enabled;
}
