/*
 * Loads the district and global time-of-day files of a territory, blends the settings of the cells
 * around the camera, and samples them at the game hour for lights, fog, HDR, particles and sky.
 * tod_world_init must run first, then tod_load_global, which sets the territory name that district
 * files are found by, then tod_world_load. Each frame tod_update rebuilds the blend and the hour;
 * tod_render_apply later samples through the same tod_blended functions into the records the
 * renderer reads. All of this lives in file-level globals without locks, so the calls must not
 * overlap.
 */
#include "render/assets/time_of_day.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/calendar.h"
#include "base/cfile.h"
#include "base/math_scalar.h"
#include "base/mempool_virtual.h"
#include "base/message.h"
#include "base/path.h"
#include "base/text.h"
#include "base/xml.h"
#include "render/assets/tod_world_hooks.h"
#include "render/scene/effect_hooks.h"
#include "render/scene/render_callbacks.h"

float tod_clock_hours = 11.0f;
float night_factor = 0.0f;
bool tod_fog_frozen = false;

namespace {

// 8 << 20 is 8,388,608 bytes, shared by all the files parsed here, one at a time.
constexpr size_t XML_POOL_SIZE = 8u << 20;
constexpr float DEGREES_TO_RADIANS = 0.017453f;
// The render world's default light colour, which both lights start with (no value is given for
// it: white).
constexpr vector4 DEFAULT_LIGHT_COLOR{1.0f, 1.0f, 1.0f, 1.0f};

tod_district_slot* g_slots = nullptr;
int g_slot_count = 0;
char g_territory[64] = "";
// Points into g_slots or default_settings() and owns nothing, so it must be reset or marked
// invalid whenever the slots are given up.
tod_blend_state g_blend;
tod_camera_view g_camera;
tod_light g_sun;
tod_light g_camera_light;
tod_render_values g_values;
tod_sky_values g_sky;
game_render_callback g_apply_node;

// Created on first use. Every parse shares this one pool, so two parsed trees can't be held at
// once.
virtual_mempool& xml_pool() {
  static virtual_mempool pool;
  if (!pool.created()) pool.create("time of day", XML_POOL_SIZE);
  return pool;
}

// Built once, on the first call, and kept until the program ends, so g_blend may hold its address
// across worlds.
const tod_settings& default_settings() {
  static tod_settings* settings = [] {
    static tod_settings s;
    tod_settings_init(s);
    return &s;
  }();
  return *settings;
}

// Parses a whole file; null (the reason in the message) when it cannot be read.
xml_node* load_xml(const char* path) {
  virtual_mempool& pool = xml_pool();
  // Drops the tree of the previous load: a node from an earlier call must not be used after this.
  pool.reset();
  return xml_load_file(path, &pool);
}

// A missing global file is passed over quietly (the default stands in); one there that does not read
// is said with its reason.
xml_node* load_global_xml(const char* path) {
  // Emptied first so that a message left by earlier work isn't printed as the reason for this
  // file.
  msg_clear();
  xml_node* root = load_xml(path);
  if (!root && cf_file_exists(path))
    debug_printf("*** Warning: time of day: %s not read: %s ***\n", path,
                 *thread_scratch_text() ? thread_scratch_text() : "no reason given");
  return root;
}

// Replaces the whole record, so scene membership and the moved flag of the last world don't carry
// over.
void light_create(tod_light& light) {
  light = tod_light{};
  light.color = DEFAULT_LIGHT_COLOR;
  light.live = true;
}

// Looks only at the first g_slot_count slots; whatever an earlier world left beyond them is never
// found.
tod_district_slot* slot_of(uint32_t district) {
  for (int i = 0; i < g_slot_count; ++i)
    if (g_slots[i].district == district) return &g_slots[i];
  return nullptr;
}

// The settings a district uses: its own, else the default district's, else `fallback`.
const tod_settings* settings_of(uint32_t district, const tod_settings* fallback) {
  if (const tod_district_slot* s = slot_of(district)) return &s->settings;
  if (const tod_district_slot* s = slot_of(tod_world_hooks_get().district_default())) return &s->settings;
  return fallback;
}

// The district of a cell: its own, else the default district, else `own`.
uint32_t cell_district(int column, int row, uint32_t own) {
  const tod_world_hooks& world = tod_world_hooks_get();
  bbox box;
  world.zone_cell_box(column, row, &box);
  // The centre of the box stands for the whole cell, so a district that covers only a corner of it
  // has no say in the blend.
  uint32_t d = world.district_at_position((box.min + box.max) * 0.5f);
  if (d != TOD_DISTRICT_NONE) return d;
  d = world.district_default();
  return d != TOD_DISTRICT_NONE ? d : own;
}

// Turns a distance from the cell edge, in tenths of a cell, into the own side's weight: 0.5 on the
// edge, 1 from a tenth of a cell inwards. Both sides reach 0.5 at the shared edge, so their shares
// meet there without a jump.
float blend_weight(float u) { return 0.5f + 0.5f * float_clamp(u, 0.0f, 1.0f); }
// At the rim of the grid the missing neighbour becomes the rim cell itself, so the cell lookups
// stay in range.
int clamp_cell(int i) {
  const int last = tod_world_hooks_get().zone_grid_cells() - 1;
  return i < 0 ? 0 : (i > last ? last : i);
}

// Example: 13:30:36 gives 13 + 1836 / 3600 = 13.51. An hour of 24 or more becomes 0, so samples
// are taken below 24.
void clock_copy() {
  tod_clock_hours = static_cast<float>(clock_hour) + static_cast<float>(clock_minute * 60 + clock_second) / 3600.0f;
  if (tod_clock_hours >= 24.0f) tod_clock_hours = 0.0f;
}

// Subtracts once, which is enough while a single step stays under 10: 9.98 + 0.05 = 10.03 becomes
// 0.03.
float wrap_below_ten(float offset) { return offset >= 10.0f ? offset - 10.0f : offset; }

// The fourth component is dropped here because the ambient arrays hold three floats; it has
// already been applied to the other three.
void premultiplied_rgb(int param, float out[3]) {
  vector4 c = tod_blended_color_premultiplied(param);
  out[0] = c.x;
  out[1] = c.y;
  out[2] = c.z;
}

void apply_hdr() {
  hdr_settings& h = g_values.hdr;
  // Restores the fields that no track drives, such as the first three parts of
  // luminance_conversion, before the sampled ones are written over them.
  hdr_settings_defaults(h);
  h.lum_range = tod_blended_scalar(TOD_TONEMAP_LUM_RANGE);
  h.lum_offset = tod_blended_scalar(TOD_TONEMAP_LUM_OFFSET);
  h.hdr_level = tod_blended_scalar(TOD_BLOOM_EXPOSURE);
  h.luminance_conversion.w = tod_blended_scalar(TOD_IRIS_RATE);
  h.luminance_max = tod_blended_scalar(TOD_LUMINANCE_MAX);
  h.luminance_min = tod_blended_scalar(TOD_LUMINANCE_MIN);
  h.luminance_mask_max = tod_blended_scalar(TOD_LUMINANCE_MASK_MAX);
  h.brightpass_threshold = tod_blended_scalar(TOD_BRIGHTPASS_THRESHOLD_NEW);
  h.brightpass_offset = tod_blended_scalar(TOD_BRIGHTPASS_OFFSET_NEW);
  h.eye_adaption_base = tod_blended_scalar(TOD_EYE_ADAPTION_BASE);
  h.eye_adaption_amount = tod_blended_scalar(TOD_EYE_ADAPTION_AMOUNT);
  h.eye_fade_min = tod_blended_scalar(TOD_EYE_FADE_MIN);
  h.eye_fade_max = tod_blended_scalar(TOD_EYE_FADE_MAX);
  h.bloom_amount = tod_blended_scalar(TOD_BLOOM_AMOUNT);
  h.bloom_curve[0] = tod_blended_scalar(TOD_BLOOM_THETA);
  h.bloom_curve[1] = tod_blended_scalar(TOD_BLOOM_SLOPE_A);
  h.bloom_curve[2] = tod_blended_scalar(TOD_BLOOM_SLOPE_B);
}

void apply_fog() {
  tod_render_values& v = g_values;
  v.fog_color = tod_blended_color_premultiplied(TOD_FOG_COLOR);
  v.fog_ground = tod_blended_scalar(TOD_FOG_GROUND);
  v.fog_atmosphere_scale = tod_blended_scalar(TOD_FOG_ATMOSPHERE_SCALE);
  v.fog_density = tod_blended_scalar(TOD_FOG_DENSITY_NEW);
  v.fog_density_offset = tod_blended_scalar(TOD_FOG_DENSITY_OFFSET);
  v.fog_camera_min = tod_blended_scalar(TOD_FOG_CAMERA_MIN);
  v.fog_camera_max = tod_blended_scalar(TOD_FOG_CAMERA_MAX);
  v.fog_matte_scale = tod_blended_scalar(TOD_FOG_MATTE_SCALE);
  v.fog_matte_offset = tod_blended_scalar(TOD_FOG_MATTE_OFFSET);
  v.fog_skybox_scale = tod_blended_scalar(TOD_FOG_SKYBOX_SCALE);
  v.fog_skybox_offset = tod_blended_scalar(TOD_FOG_SKYBOX_OFFSET);
  v.fog_clouds_scale = tod_blended_scalar(TOD_FOG_CLOUDS_SCALE);
  v.fog_clouds_offset = tod_blended_scalar(TOD_FOG_CLOUDS_OFFSET);
  // Freezing only switches off the camera following; the fog values above are still sampled at the
  // current hour.
  v.fog_camera_follow = tod_global().fog_camera_follow && !tod_fog_frozen;
}

void apply_particle_lighting() {
  float* p = g_values.particle_lighting;
  vector4 ambient = tod_blended_color_premultiplied(TOD_PARTICLE_AMBIENT_COLOR);
  vector4 light = tod_blended_color_premultiplied(TOD_PARTICLE_TOD_LIGHT_COLOR);
  // A minimum of 90 degrees lifts y to about 1, and the added half unit tilts the result further
  // up. At 19:30 the key direction is (-0.707, 0.707, 0); halved and raised it is (-0.354, 0.854,
  // 0), and normalised about (-0.383, 0.924, 0).
  vector3 d = tod_sun_direction(90.0f) * 0.5f + vector3{0.0f, 0.5f, 0.0f};
  vector3_normalize_safe(d);
  const float values[11] = {ambient.x, ambient.y, ambient.z, ambient.w, light.x, light.y,
                            light.z,   light.w,   d.x,       d.y,       d.z};
  memcpy(p, values, sizeof values);
}

}  // namespace

tod_camera_view& tod_camera() { return g_camera; }
vector3 tod_view_position() { return g_camera.use_second ? g_camera.second_position : g_camera.position; }
tod_light& tod_sun_light() { return g_sun; }
tod_light& tod_camera_light() { return g_camera_light; }
const tod_render_values& tod_render_values_get() { return g_values; }
const tod_sky_values& tod_sky_values_get() { return g_sky; }
const tod_blend_state& tod_blend() { return g_blend; }
int tod_district_count() { return g_slot_count; }

bool tod_world_init() {
  if (!g_slots) {
    // Plain storage: a slot is made when a district takes it, so unused slots cost nothing.
    alignas(tod_district_slot) static unsigned char storage[sizeof(tod_district_slot) * TOD_DISTRICT_SLOTS];
    g_slots = reinterpret_cast<tod_district_slot*>(storage);
  }
  // Only the slots the last world filled are cleared here; a slot is set up again when it is
  // taken, so the untouched ones cost nothing at start-up.
  for (int i = 0; i < g_slot_count; ++i) {
    g_slots[i].district = TOD_DISTRICT_NONE;
    tod_settings_init(g_slots[i].settings);
  }
  g_slot_count = 0;
  g_blend = tod_blend_state{};
  g_sky = tod_sky_values{};
  tod_clock_hours = 11.0f;
  tod_fog_frozen = false;
  light_create(g_sun);
  light_create(g_camera_light);
  return true;
}

bool tod_settings_load(const char* path, tod_settings& settings) {
  xml_node* root = load_xml(path);
  if (!root) {
    // A failed load still leaves a full set of defaults, so the caller can use the settings or try
    // another file on them.
    tod_settings_set_defaults(settings);
    return false;
  }
  tod_settings_read(root, settings, path);
  // The tree is finished with once the settings are read, so its memory is given back for the next
  // file.
  xml_pool().reset();
  return true;
}

void tod_load_global(const char* territory) {
  char stem[64];
  path_strip_extension(stem, sizeof stem, territory ? territory : "");
  // Kept for tod_load_district, which builds its file names from it.
  str_ncopy(g_territory, stem, sizeof g_territory);
  char name[96];
  snprintf(name, sizeof name, "%s.gtodx", stem);
  xml_node* root = load_global_xml(name);
  if (!root) root = load_global_xml("default.gtodx");
  if (root) {
    tod_global_read(root, name);
  } else {
    tod_global_clear();
  }
  xml_pool().reset();
}

bool tod_load_district(uint32_t district) {
  if (slot_of(district)) return true;
  const tod_world_hooks& world = tod_world_hooks_get();
  // Fails before tod_world_init, when all slots are taken, or for a handle that is not a district.
  // tod_world_load ignores the result: such a district later uses the default district's settings
  // through settings_of.
  if (!g_slots || g_slot_count >= TOD_DISTRICT_SLOTS || !world.district_is_district(district)) return false;
  char name[160];
  snprintf(name, sizeof name, "%s_%s%s", g_territory, world.district_name(district), ".dtodx");
  // Covers the whole name, territory included: "port town" with district "Old Mill" reads
  // "port_town_Old_Mill.dtodx".
  for (char* c = name; *c; ++c)
    if (*c == ' ') *c = '_';
  // The storage is raw bytes, so the slot has to be constructed before its settings are touched.
  tod_district_slot& slot = *new (&g_slots[g_slot_count]) tod_district_slot{};
  tod_settings_init(slot.settings);
  bool loaded = tod_settings_load(name, slot.settings);
  if (!loaded && district == world.district_default()) loaded = tod_settings_load("default.dtodx", slot.settings);
  if (!loaded) return false;
  // The slot counts as taken only from here. After a failed load the count is unchanged and the
  // next district builds over the same slot.
  slot.district = district;
  g_slot_count++;
  return true;
}

tod_district_slot* tod_district_find(uint32_t district) { return slot_of(district); }

void tod_world_load() {
  const tod_world_hooks& world = tod_world_hooks_get();
  for (int i = 0; i < world.district_count(); ++i) tod_load_district(world.district_at(i));
  g_sun.scene_sun = true;
  // live is set by tod_world_init, so without it the sun would stay out of the scene and never be
  // marked as moved.
  g_sun.in_scene = g_sun.live;
  for (int i = 0; i < tod_orbital_count(); ++i) {
    const uint32_t effect = tod_orbital_effect(i);
    if (effect != EFFECT_OBJECT_NONE) render_effect_hooks_get().effect_set_orbital(effect, i);
  }
  // Zero seconds leaves the clouds where they are but fills the blend, the hour and the layer
  // strengths before the first frame is drawn.
  tod_update(0.0f);
}

void time_of_day_load_territory(const char* territory) {
  tod_load_global(territory);
  tod_world_load();
}

void tod_world_unload() {
  g_sun = tod_light{};
  g_camera_light = tod_light{};
  // Lowering the count is enough to hide the slots from lookups. The blend still points at them,
  // so it is marked invalid too, and sampling falls back to the built-in defaults until the next
  // tod_blend_update.
  g_slot_count = 0;
  g_blend.valid = false;
}

void tod_blend_update() {
  vector3 p = tod_view_position();
  const tod_world_hooks& world = tod_world_hooks_get();
  uint32_t own = world.district_at_position(p);
  if (own == TOD_DISTRICT_NONE) own = world.district_default();
  // Never null: with neither the district nor the default district loaded, the built-in defaults
  // are used.
  const tod_settings* own_settings = settings_of(own, &default_settings());
  int column, row;
  // Outside the grid there are no neighbours to blend, so the own settings take the full weight.
  if (!world.zone_cell_at(p, &column, &row)) {
    g_blend = tod_blend_state{};
    g_blend.settings[0] = g_blend.settings[1] = g_blend.settings[2] = g_blend.settings[3] = own_settings;
    g_blend.weight[0] = 1.0f;
    g_blend.valid = true;
    return;
  }
  bbox box;
  world.zone_cell_box(column, row, &box);
  float fx = (p.x - box.min.x) / (box.max.x - box.min.x);
  float fz = (p.z - box.min.z) / (box.max.z - box.min.z);
  int nx, nz;
  float wx, wz;
  // The nearer half of the cell picks the neighbour. At fx = 0.95 it is the next column, and wx =
  // 0.5 + 0.5 * 0.5 = 0.75, leaving 0.25 to that neighbour.
  if (fx > 0.5f) {
    nx = column + 1;
    wx = blend_weight((1.0f - fx) / 0.1f);
  } else {
    nx = column - 1;
    wx = blend_weight(fx / 0.1f);
  }
  if (fz > 0.5f) {
    // Rows run against z: the high side of a cell borders the row with the lower number.
    nz = row - 1;
    wz = blend_weight((1.0f - fz) / 0.1f);
  } else {
    nz = row + 1;
    wz = blend_weight(fz / 0.1f);
  }
  nx = clamp_cell(nx);
  nz = clamp_cell(nz);
  const tod_settings* own_slot = own_settings;
  g_blend.settings[0] = own_slot;
  g_blend.settings[1] = settings_of(cell_district(nx, row, own), own_slot);
  g_blend.settings[2] = settings_of(cell_district(column, nz, own), own_slot);
  g_blend.settings[3] = settings_of(cell_district(nx, nz, own), own_slot);
  // The four products always sum to 1. With wx = 0.75 and wz = 0.5 they are 0.375, 0.125, 0.375
  // and 0.125.
  g_blend.weight[0] = wx * wz;
  g_blend.weight[1] = wz * (1.0f - wx);
  g_blend.weight[2] = wx * (1.0f - wz);
  g_blend.weight[3] = (1.0f - wx) * (1.0f - wz);
  g_blend.valid = true;
}

// param must be a colour, as the track pointer is used without a check; tod_blended_scalar needs a
// scalar in the same way.
vector4 tod_blended_color(int param) {
  vector4 sum;
  if (!g_blend.valid) return tod_track_sample_vec(*tod_settings_color(default_settings(), param), tod_clock_hours);
  for (int k = 0; k < 4; ++k) {
    // Away from the cell edges three of the weights are 0, so this usually saves three track
    // samples.
    if (g_blend.weight[k] == 0.0f || !g_blend.settings[k]) continue;
    vector4 s = tod_track_sample_vec(*tod_settings_color(*g_blend.settings[k], param), tod_clock_hours);
    float w = g_blend.weight[k];
    sum = {sum.x + w * s.x, sum.y + w * s.y, sum.z + w * s.z, sum.w + w * s.w};
  }
  return sum;
}

// Colour and opacity are blended separately and multiplied afterwards, so opacity is applied once,
// to the finished blend.
vector4 tod_blended_color_premultiplied(int param) { return tod_color_premultiply(tod_blended_color(param)); }

float tod_blended_scalar(int param) {
  if (!g_blend.valid) return tod_track_sample_float(*tod_settings_scalar(default_settings(), param), tod_clock_hours);
  float sum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    if (g_blend.weight[k] == 0.0f || !g_blend.settings[k]) continue;
    sum +=
        g_blend.weight[k] * tod_track_sample_float(*tod_settings_scalar(*g_blend.settings[k], param), tod_clock_hours);
  }
  return sum;
}

void tod_update(float frame_seconds) {
  // The blend and the hour must both be current before anything below is sampled.
  tod_blend_update();
  clock_copy();
  // A frame of 0.024 s gives a step of 0.001; at speed 1 an offset takes 240 seconds to go from 0
  // to 10.
  float step = frame_seconds / 3600.0f * 150.0f;
  g_sky.cloud_offset[0] = wrap_below_ten(g_sky.cloud_offset[0] + step * tod_blended_scalar(TOD_CLOUD_LAYER01_SPEED));
  g_sky.cloud_offset[1] = wrap_below_ten(g_sky.cloud_offset[1] + step * tod_blended_scalar(TOD_CLOUD_LAYER23_SPEED));
  // The order here fixes the meaning of layer_strength: 0 to 3 are the horizon layers, 4 to 6 the
  // overhead ones.
  const int strengths[7] = {TOD_HORIZON_LAYER0_STRENGTH, TOD_HORIZON_LAYER1_STRENGTH,  TOD_HORIZON_LAYER2_STRENGTH,
                            TOD_HORIZON_LAYER3_STRENGTH, TOD_OVERHEAD_LAYER0_STRENGTH, TOD_OVERHEAD_LAYER1_STRENGTH,
                            TOD_OVERHEAD_LAYER2_STRENGTH};
  for (int i = 0; i < 7; ++i) g_sky.layer_strength[i] = tod_blended_scalar(strengths[i]);
  g_sky.overhead_layer3_strength = tod_blended_scalar(TOD_OVERHEAD_LAYER3_STRENGTH);
}

// Samples the blend and hour left by the last tod_update, but reads the camera position afresh for
// the camera light.
void tod_render_apply(void*) {
  g_sun.direction = tod_sun_direction(40.0f);
  g_camera_light.position = tod_view_position() + vector3{0.225f, 1.5f, 0.225f};
  g_camera_light.moved = true;
  g_sun.color = tod_blended_color_premultiplied(TOD_TOD_LIGHT_COLOR);
  premultiplied_rgb(TOD_AMBIENT_COLOR, g_values.ambient);
  premultiplied_rgb(TOD_BACK_AMBIENT_COLOR, g_values.back_ambient);
  apply_fog();
  apply_hdr();
  apply_particle_lighting();
  g_values.color_correct = tod_blended_color_premultiplied(TOD_COLOR_CORRECT_TINT);
  g_values.color_correct_intensity = tod_blended_scalar(TOD_COLOR_CORRECT_SATURATION);
  if (g_sun.in_scene) g_sun.moved = true;
  night_factor = tod_night_factor(tod_clock_hours);
}

bool tod_render_callback_register() {
  // The node is a single static record, so a second call must not add it again.
  if (g_apply_node.linked) return true;
  g_apply_node.callback = tod_render_apply;
  return game_render_callback_add(&g_apply_node);
}

// The angle runs from -PI at 7:30 through 0 at 19:30 and back round to PI. By day x goes from 1 to
// -1, by night from -1 back to 1, so the direction doesn't jump at either change. At 13:30 the
// angle is -PI / 2, giving (0, 1, -0.53) before normalising.
vector3 tod_sun_direction(float min_height_degrees) {
  float t = tod_clock_hours - 7.5f;
  if (t < 0.0f) t += 24.0f;
  float a = (t / 12.0f - 1.0f) * PI;
  // The absolute value keeps the light above the horizon by night as well. The floor applies
  // before normalising: with 40 degrees at 19:30, y rises from 0 to about 0.643.
  float y = std::fmin(std::fmax(std::fabs(std::sin(a)), std::sin(min_height_degrees * DEGREES_TO_RADIANS)), 1.0f);
  vector3 d{-std::cos(a), y, 0.53f * std::sin(a)};
  vector3_normalize_safe(d);
  return d;
}

// The tests rely on running in ascending order. The fades meet the flat parts exactly: 7.5 gives
// 1, 7.75 gives 0.75, 8.5 gives 0, and 18.0 gives 0.5.
float tod_night_factor(float h) {
  if (h < 7.5f) return 1.0f;
  if (h < 8.5f) return 8.5f - h;
  if (h < 17.5f) return 0.0f;
  if (h < 18.5f) return h - 17.5f;
  return 1.0f;
}

namespace {
bool g_started = false;
}  // namespace

bool time_of_day_startup() {
  // Set before the callback is added, so the update pass runs even if that fails.
  g_started = true;
  return tod_render_callback_register();
}

void time_of_day_pass(float frame_seconds) {
  if (g_started) tod_update(frame_seconds);
}
