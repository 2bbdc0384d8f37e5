/*
 * Each update reads the camera, turns the distance to the nearest building into a shelter factor,
 * scales the wind for the effects with it, moves the dust effect and, at most once per 200 ms,
 * tries to spawn an ambient effect ahead of the player. The settings sit in g_dust and the running
 * state in g_state, while positions, terrain and nearby objects come through g_hooks.
 * ambient_weather_init replaces the running state, and ambient_weather_stop ends the dust effect.
 */
#include "effects/ambient_weather.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "app/table_check.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "camera/camera_controller.h"
#include "effects/effect_params.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "effects/weather.h"
#include "physics/queries.h"
#include "render/assets/material_library.h"
#include "world/materials.h"
#include "world/object.h"
#include "world/world.h"
#include "world/zone_weather.h"

namespace {

constexpr const char* STEALTH_MATERIAL = "vfx_stealth_dist_matfx";
constexpr const char* BUILDING_CLASS = "zvk_mover";

int no_objects(const vector3&, float, object**, int) { return 0; }
float no_particle_load() { return 0.0f; }

bool world_terrain_height(float x, float z, float* height) { return terrain_height_at(x, z, false, height, nullptr); }

void published_camera(vector3* position, matrix33* orientation) {
  const camera_controller& c = camera_record();
  *position = c.published_position;
  *orientation = c.published_orientation;
}

bool local_player(vector3* position, matrix33* orientation) {
  const object* player = object_from_handle(local_player_handle());
  if (!player) return false;
  *position = player->position;
  *orientation = player->orientation;
  return true;
}

constexpr ambient_weather_hooks DEFAULTS{no_objects,           no_particle_load, world_terrain_height,
                                         zone_ground_material, published_camera, local_player};
ambient_weather_hooks g_hooks = DEFAULTS;

dust_settings g_dust;
ambient_weather_state g_state;
const material_file* g_stealth_material = nullptr;

// The message is set before note() because note() is handed just the node. An unknown name returns
// a negative row with or without a collector.
int32_t effect_row(const char* name, const xml_node* at, table_problems* problems) {
  const int row = effect_find_index(name);
  if (row < 0 && problems) {
    msg_set("no effect \"%s\"", name);
    problems->note(at);
  }
  return row;
}

// The nearest building mover among the objects round the camera, as a shelter factor.
float shelter_at(const vector3& camera) {
  object* found[SHELTER_OBJECTS_MAX];
  // The returned count bounds a loop over a fixed array, so it is capped at the capacity even if
  // the hook reports more.
  const int n =
      std::min(g_hooks.collect_objects(camera, SHELTER_RADIUS, found, SHELTER_OBJECTS_MAX), SHELTER_OBJECTS_MAX);
  // A negative value means no building yet, as a real distance cannot be below zero.
  float nearest = -1.0f;
  for (int i = 0; i < n; ++i) {
    object* o = found[i];
    if (!o || o->type != OBJECT_TYPE_MOVER || strcasecmp(o->get_class_name(), BUILDING_CLASS) != 0) continue;
    const float d = vector3_length(o->position - camera);
    if (nearest < 0.0f || d < nearest) nearest = d;
  }
  return nearest < 0.0f ? 1.0f : ambient_shelter_factor(nearest);
}

void wind_los_publish(float value) {
  g_state.wind_los = value;
  effect_param_write(EFFECT_PARAM_WIND_LOS, value);
}

void dust_stop() {
  if (g_state.dust_effect != OBJECT_HANDLE_NONE) object_effect_stop(object_effect_from_handle(g_state.dust_effect), 1);
  // With the handle cleared, the next dust_update that finds dust enabled creates a new effect.
  g_state.dust_effect = OBJECT_HANDLE_NONE;
}

// The dust travels with the camera, moved back along its forward axis as the wind rises.
void dust_update(const vector3& camera, const matrix33& orientation) {
  if (!g_state.dust_enabled) {
    dust_stop();
    return;
  }
  if (g_dust.dust_effect < 0) return;
  object_effect* effect = object_effect_from_handle(g_state.dust_effect);
  // The handle may be empty or its effect gone; either way a new one is made, and if that fails
  // the next update tries again.
  if (!effect) {
    g_state.dust_effect = effect_create_by_index(g_dust.dust_effect, camera, orientation, true, OBJECT_HANDLE_NONE, -1,
                                                 OBJECT_HANDLE_NONE, 1.0f, false, 0);
    effect = object_effect_from_handle(g_state.dust_effect);
    if (!effect) return;
  }
  const vfx_info* visual = vfx_info_from_index(effect->visual);
  const float radius = visual ? visual->radius : 1.0f;
  // With a wind of 42.5, a radius of 10 and a lean of 0.5, this is 42.5 / 85 * (10 * 0.5) = 2.5
  // behind the camera.
  const float back = weather_wind_speed() / DUST_WIND_MAX_MPH * (radius * g_dust.dust_lean);
  effect->set_transform(camera - orientation.forward * back, orientation, false);
  effect->flags_c |= OBJECT_C_NEVER_COLLECTED;
}

// The material's ambient effect for the ring: the first whose roll succeeds, else the likeliest.
int32_t ambient_effect_pick(const effect_material* material, bool near) {
  if (!material) return -1;
  int32_t likeliest = -1;
  float best = -1.0f;
  // The count comes from the material's data, so it is held to the size of the array.
  const int count = std::clamp(material->gust_count, 0, EFFECT_GUSTS_MAX);
  for (int i = 0; i < count; ++i) {
    const effect_gust& g = material->gusts[i];
    if ((g.near != 0) != near) continue;
    // Rows are rolled in table order, so a later row gets its turn only after the earlier ones of
    // the same ring have failed.
    if (random_chance(g.chance)) return g.effect;
    if (g.chance > best) {
      best = g.chance;
      likeliest = g.effect;
    }
  }
  return likeliest;
}

void ambient_spawn() {
  vector3 player;
  matrix33 orientation;
  if (!g_hooks.player_transform(&player, &orientation)) return;
  if (g_hooks.particle_load() >= 0.5f) return;
  const bool far = random_bool();
  const float ring = far ? AMBIENT_FAR_RING : AMBIENT_NEAR_RING;
  const float offset = far ? AMBIENT_FAR_OFFSET : AMBIENT_NEAR_OFFSET;
  // x and z shift independently, so the area is a square: centred 70 m along the player's forward
  // axis and reaching 50 m either way for the far case, 6 m and 30 m for the near one.
  vector3 point = player + orientation.forward * offset;
  point.x += random_float_range(-ring, ring);
  point.z += random_float_range(-ring, ring);
  uint8_t material_id = 0;
  if (!ambient_spawn_ground_test(&point, &material_id)) return;
  const destruction_material* material = material_from_id(material_id);
  const effect_material* surface = material ? material->effect : nullptr;
  const int32_t row = ambient_effect_pick(surface, !far);
  // A missing surface ends here too, because the pick returns -1 for null; the tint step below
  // relies on that.
  if (row < 0) return;
  const object_handle made =
      effect_create_by_index(row, point, matrix33(), false, OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f, false, 0);
  object* o = object_from_handle(made);
  if (!o) return;
  if (!o->is_streamed_in()) {
    object_destroy(o, &world_main(), false);
    return;
  }
  if (surface->has_tint) object_effect_set_tint(object_effect_from_object(o), surface->tint);
}

}  // namespace

HOOK_TABLE_DEFINE(ambient_weather_hooks, g_hooks, DEFAULTS);

ambient_weather_hooks& ambient_weather_hooks_get() { return g_hooks; }
void ambient_weather_hooks_reset() { g_hooks = DEFAULTS; }

// Starts from the defaults, so a setting absent from the element does not keep a value from an
// earlier read.
void dust_settings_read(dust_settings* out, const xml_node* dust, table_problems* problems) {
  *out = dust_settings{};
  if (const xml_node* effects = xtbl_find(dust, "Dust_effects")) {
    for (const xml_node* e = xml_find_child(effects, "Element"); e; e = xml_find_next(effects, e, "Element")) {
      const int32_t row = effect_row(e->text ? e->text : "", e, problems);
      if (row >= 0) out->dust_effect = row;  // the last one found is the camera dust
    }
  }
  // The table holds percentages: 50 becomes a lean of 0.5.
  float percent = 0.0f;
  if (xtbl_try_read_float(&percent, dust, "Dust_max_offset")) out->dust_lean = percent / 100.0f;
  if (xtbl_try_read_float(&percent, dust, "Dust_skirting_max_offset")) out->skirting_lean = percent / 100.0f;
  if (const xml_node* decals = xtbl_find(dust, "Dust_skirting_decal"))
    out->skirting_decal_count =
        xtbl_read_string_list(decals, &out->skirting_decals[0][0], DUST_NAME_SIZE, DUST_SKIRTING_DECALS_MAX);
  if (const char* skirting = xtbl_get_text(dust, "Dust_skirting_effect"))
    out->skirting_effect = effect_row(skirting, dust, problems);
}

void dust_settings_load(const xml_node* dust, table_problems* problems) { dust_settings_read(&g_dust, dust, problems); }
const dust_settings& dust_settings_get() { return g_dust; }
void dust_settings_reset() { g_dust = dust_settings{}; }

ambient_weather_state& ambient_weather_record() { return g_state; }

void ambient_weather_init() {
  // The old dust handle is dropped, not stopped, so a running effect has to be ended with
  // ambient_weather_stop first.
  g_state = ambient_weather_state{};
  wind_los_publish(0.0f);
}

// At 2.5 m the factor is 1 - (2.5 / 5 * 1.2) = 0.4. From 5 m outwards it is 1, and because of the
// gain it already reaches 0 at about 0.83 m, not just at the building's centre.
float ambient_shelter_factor(float distance) {
  return 1.0f - std::clamp((SHELTER_RADIUS - distance) / SHELTER_RADIUS * SHELTER_GAIN, 0.0f, 1.0f);
}

void ambient_weather_update() {
  vector3 camera;
  matrix33 orientation;
  g_hooks.camera_transform(&camera, &orientation);
  g_state.shelter = shelter_at(camera);
  const wind_state& wind = wind_record();
  // Damping lowers the wind before the conversion and shelter scales the result: a damping of 0.25
  // passes on three quarters of the speed. It must follow the shelter update above, or it would
  // use the last frame's value.
  wind_los_publish(effect_wind_speed(wind.wind_speed * std::clamp(1.0f - wind.wind_damping, 0.0f, 1.0f)) *
                   g_state.shelter);
  dust_update(camera, orientation);
  if (!g_state.spawns_enabled) return;
  // A timer that is not valid counts as due, so the first try need not wait.
  if (timestamp_valid(g_state.spawn_timer) && !timestamp_elapsed(g_state.spawn_timer)) return;
  // Restarted before the attempt, so a failed spawn also waits the full period.
  timestamp_set(g_state.spawn_timer, AMBIENT_SPAWN_PERIOD_MS);
  ambient_spawn();
}

bool ambient_spawn_ground_test(vector3* point, uint8_t* material) {
  float lowest = 0.0f;
  if (!g_hooks.terrain_height(point->x, point->z, &lowest)) return false;
  // Scaled by 4 m, these signs give the corners of an 8 m square round the point; one corner
  // without terrain rejects the spot.
  constexpr float CORNERS[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& c : CORNERS) {
    float h = 0.0f;
    if (!g_hooks.terrain_height(point->x + c[0] * AMBIENT_GROUND_SPAN, point->z + c[1] * AMBIENT_GROUND_SPAN, &h))
      return false;
    if (lowest - h > AMBIENT_GROUND_TOLERANCE) return false;
    lowest = std::min(lowest, h);
  }
  // The height goes in first because the material lookup takes the whole position.
  point->y = lowest;
  return g_hooks.ground_material(*point, material);
}

void ambient_weather_stop() { dust_stop(); }

bool vfx_stealth_material_init() {
  // A repeated call replaces the pointer even when the lookup fails, so the getter can go back to
  // null.
  g_stealth_material = material_library_find(STEALTH_MATERIAL, nullptr);
  if (!g_stealth_material) msg_set("the material \"%s\" is not loaded", STEALTH_MATERIAL);
  return g_stealth_material != nullptr;
}

const void* vfx_stealth_material() { return g_stealth_material; }
