/*
 * Mirrors the game camera, time of day, HUD tint and effect requests into a renderer scene and
 * camera once per frame, then draws from them. Effect requests only store numbers in file-level
 * state; the next update copies them into the camera and clears the one-frame ones. The update's
 * order matters: fog, sun position and the distortion test read camera fields copied just before,
 * and bucket packing comes last. Visibility tests skip the renderer camera and build a frustum
 * straight from the game camera record, cached until an update or a reset drops it.
 */
#include "render/scene/render_world.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "render/assets/time_of_day.h"
#include "render/core/camera.h"
#include "render/core/frustum.h"
#include "render/core/frustum_tests.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_frame_clock.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/destroyable_model_instance.h"
#include "render/resources/light.h"
#include "render/resources/material.h"
#include "render/resources/object_pool.h"
#include "render/resources/skin_instance.h"
#include "render/scene/effect_hooks.h"
#include "render/scene/effect_render_values.h"
#include "render/scene/game_camera.h"
#include "render/scene/hud_render_services.h"
#include "render/scene/particle_passes.h"
#include "render/scene/particle_system.h"
#include "render/scene/particles_instance.h"
#include "render/scene/player_view.h"
#include "render/scene/quadtree.h"
#include "render/scene/render_callbacks.h"
#include "render/scene/scene.h"
#include "render/scene/scene_renderer.h"
#include "render/scene/terrain_renderer.h"
#include "render/scene/visibility_queries.h"
#include "render/shadows/shadow_system.h"
#include "services/interface_services.h"

namespace {

// Set before the start-up steps run, so render_world_shutdown also tears down a start-up that
// stopped halfway; the scene and camera are null-checked there for that case.
bool g_started = false;
rl_scene* g_scene = nullptr;
rl_camera* g_main_camera = nullptr;
// Survives shut-down; while it is null the update leaves the scene's origin alone.
render_world_zone_centre_fn g_zone_centre = nullptr;
bool g_far_plane_culling = true;
uint32_t g_callbacks_us = 0;
uint32_t g_render_us = 0;

// Requests.
float g_blur_override = 0.0f;
// Kept from frame to frame until set again, unlike the blur override above, which copy_blur zeroes
// after copying it.
float g_motion_blur_amount = 1.0f;
float g_motion_blur_cap = 0.0f;

// Holds a single radial blur: an accepted start overwrites the running one. The start and move
// calls fill in the inputs, and radial_blur_update derives the screen position and value from
// them. The default duration of 0 yields a value of 0, so a fresh state means no blur.
struct radial_blur_state {
  vector3 centre;
  float intensity = 0.0f;
  float radius_term = 0.0f;
  float start = 0.0f;
  float duration = 0.0f;
  float falloff = 1.0f;
  float screen[3] = {};
  float value = 0.0f;
};
radial_blur_state g_radial;

// The main camera's frustum, built on the first test of a frame.
view_frustum g_frustum;
bool g_frustum_valid = false;

// log2(e): an exponent of base e times this is the matching exponent of base 2, e^x = 2^(1.4427x).
constexpr float LOG2_E = 1.4426950f;
constexpr float DEGREES = 0.017453f;
constexpr float TAN_HALF_45 = 0.3926925f;  // the half angle whose tangent the distance is divided by
constexpr float FAR_FADE_NEAR = 65.0f, FAR_FADE_FAR = 75.0f;
// Far beyond the normal 65 to 75 band, so while the player is zoomed in nothing nearer than 100000
// falls in the fade range.
constexpr float SCOPE_FADE_NEAR = 100000.0f, SCOPE_FADE_FAR = 100001.0f;

// The scene with its four quadtrees (the first one deeper), made the default scene, then set up.
bool create_scene() {
  g_scene = rl_scene_new();
  if (g_scene == nullptr) return false;
  rl_scene_set_default(g_scene);
  for (rl_partition_system*& partition : g_scene->partitions) {
    partition = rl_quadtree_new();
    // The scene built so far stays in g_scene on failure, where render_world_shutdown finds and
    // releases it.
    if (partition == nullptr) return false;
  }
  // The unchecked cast relies on the loop above having just filled this slot from rl_quadtree_new.
  static_cast<rl_quadtree*>(g_scene->partitions[0])->depth_limit = 10;
  rl_scene_setup(g_scene);
  return true;
}

float game_seconds() { return float(game_clock_ms()) * 0.001f; }

// The partitions' out-of-date buckets packed again while the render thread waits: its walk reads
// the packs and never moves a record array, since the main thread writes entities' changes into
// their records during the frame.
void pack_partitions(rl_scene* scene) {
  for (rl_partition_system* partition : scene->partitions)
    rl_quadtree_pack_stale(dynamic_cast<rl_quadtree*>(partition));
}

rl_device* main_device() {
  rl_renderer* renderer = rl_renderer::instance();
  return renderer != nullptr ? renderer->main_device : nullptr;
}

float device_aspect() {
  rl_device* device = main_device();
  // A zero height would divide by zero below, so 16:9 is used for it as well as for a missing
  // device.
  if (device == nullptr || device->height() == 0) return 16.0f / 9.0f;
  return float(device->width()) / float(device->height());
}

// Steps 3 and 4: distances, the viewport rectangle as the scissor, transform, view and post values.
void copy_camera(rl_camera* camera) {
  const game_camera_record& game = game_camera();
  camera->near_distance = game.near_distance;
  camera->far_distance = game.far_distance;
  camera->second_far_distance = game.second_far_distance;
  game_viewport rect = game_viewport_rect();
  // A viewport of zero or negative width falls back to the whole device; as a scissor it would
  // otherwise cut away all drawing.
  if (rl_device* device = main_device(); device != nullptr && rect.right <= rect.left) {
    rect = {0, 0, int32_t(device->width()), int32_t(device->height())};
  }
  rl_device* device = nullptr;
  rl_state_manager* state = nullptr;
  // The rectangle goes both into the state manager's record and to the device, so the two agree.
  // Without a context neither is touched, but the camera fields below are still copied.
  if (rl_context_get(&device, &state)) {
    state->scissor = {rect.left, rect.top, rect.right, rect.bottom};
    state->flags |= RL_STATE_DIRTY;
    rl_device_set_scissor_rect(device, state->scissor);
  }
  camera->set_position(game.position);
  camera->set_orientation(game.orientation);
  camera->field_of_view = game.field_of_view;
  const camera_dof& dof = camera_dof_params();
  camera->effects.dof_enabled = dof.enabled;
  for (int i = 0; i < 4; ++i) camera->effects.dof_focal[i] = dof.focal[i];
}

// Steps 5 and 6.
void copy_blur(rl_camera* camera) {
  rl_camera_effects& e = camera->effects;
  // Radial and motion blur share the amount field, so a radial value above 0 displaces motion blur
  // for this frame, even with the motion blur switch off. The mode, 0 or 1, tells them apart.
  if (g_radial.value > 0.0f) {
    e.motion_blur_mode = 0;
    e.motion_blur_enabled = 1;
    e.motion_blur_amount = g_radial.value;
  } else {
    e.motion_blur_mode = 1;
    e.motion_blur_enabled = camera_blur_switches().motion_blur;
    e.motion_blur_amount = g_motion_blur_amount;
  }
  e.radial_blur_radius = g_radial.radius_term;
  e.radial_blur_centre[0] = g_radial.screen[0];
  e.radial_blur_centre[1] = g_radial.screen[1];
  const effect_render_values_record& effects = effect_render_values();
  e.blur_override = g_blur_override;
  e.distortion_blur_scale = effects.distortion_blur_scale;
  e.distortion_scale = effects.distortion_scale;
  // Ends the request with this copy: a caller that wants the blur to last has to ask again before
  // every update.
  g_blur_override = 0.0f;
}

// Step 9.
void copy_fog(rl_scene* scene, float camera_height) {
  const tod_render_values& tod = tod_render_values_get();
  render_fog_inputs in;
  in.fog_on = hud_fog_switch != 0;
  in.base_density = tod.fog_density;
  in.falloff = tod.fog_atmosphere_scale;
  in.height = tod.fog_ground;
  in.offset = tod.fog_density_offset;
  in.camera_relative = tod.fog_camera_follow;
  in.lower_offset = tod.fog_camera_min;
  in.upper_offset = tod.fog_camera_max;
  in.camera_height = camera_height;
  in.zoom = game_camera().zoom;
  in.colour[0] = tod.fog_color.x;
  in.colour[1] = tod.fog_color.y;
  in.colour[2] = tod.fog_color.z;
  in.colour[3] = tod.fog_color.w;
  render_fog_record(in, scene->fog);
}

// Steps 10 to 15.
void copy_environment(rl_scene* scene, const rl_camera* camera) {
  const tod_render_values& tod = tod_render_values_get();
  const hud_screen_tint_values& tint = hud_screen_tint();
  const effect_render_values_record& effects = effect_render_values();
  // Slots 0 to 3 hold the time of day's colour times the HUD tint, slot 4 the strength and slots 5
  // to 9 fixed values. An active effect override replaces the time of day's intensity in slot 4,
  // but the HUD brightness still scales it.
  const float cc[4] = {tod.color_correct.x, tod.color_correct.y, tod.color_correct.z, tod.color_correct.w};
  for (int i = 0; i < 4; ++i) scene->colour_correction[i] = cc[i] * tint.colour[i];
  scene->colour_correction[4] =
      tint.brightness * (effects.override_active ? effects.override_factor : tod.color_correct_intensity);
  const float tail[5] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  for (int i = 0; i < 5; ++i) scene->colour_correction[5 + i] = tail[i];

  const bool scope = player_is_zoomed_scope();
  scene->far_fade_near = scope ? SCOPE_FADE_NEAR : FAR_FADE_NEAR;
  scene->far_fade_far = scope ? SCOPE_FADE_FAR : FAR_FADE_FAR;

  hdr_settings hdr = tod.hdr;
  // Scales the level's distance from 10, not the level itself: a level of 14 with a scale of 0.5
  // gives 12, and a level of 10 stays 10 at any scale.
  hdr.hdr_level = hud_hdr_level_scale * (hdr.hdr_level - 10.0f) + 10.0f;
  // The sun is placed relative to the camera, so this needs the position that copy_camera wrote
  // earlier in the same update.
  hdr.sun_position = camera->transform.position + render_effect_hooks_get().sun_offset();
  scene->hdr = hdr;

  scene->ambient = {tod.ambient[0], tod.ambient[1], tod.ambient[2], 1.0f};
  scene->back_ambient = {tod.back_ambient[0], tod.back_ambient[1], tod.back_ambient[2], 1.0f};
  for (int i = 0; i < 11; ++i) scene->particle_lighting[i] = tod.particle_lighting[i];

  rl_scene_overlay& overlay = scene->overlay;
  // The interface is asked for its rectangles only while an override is active; they are laid out
  // one after the other, rectangle 1 starting at value 4. When inactive, only the enabled field is
  // cleared and the other fields keep their old contents.
  if (effects.override_active) {
    hud_overlay_rects rects;
    interface_services_get().overlay_rects_refresh(rects);
    overlay.enabled = 1;
    overlay.flag = effects.override_flag;
    overlay.first = 40.0f;
    overlay.second = 40.0f;
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 4; ++k) overlay.values[r * 4 + k] = rects.rects[r][k];
  } else {
    overlay.enabled = 0;
  }
  scene->explosion = effects.explosion;
}

// missing: the time of day's own renderer lights; the sun is a record of its own, whose direction
// (towards the sun) and colour are copied into the scene's sun light.
void copy_sun(rl_scene* scene) {
  const tod_light& sun = tod_sun_light();
  // The kind is checked before the downcast below. When the sun is not live the light keeps the
  // values of the last copy.
  if (scene->sun_light == nullptr || scene->sun_light->kind != RL_KIND_LIGHT || !sun.live) return;
  auto* light = static_cast<rl_light*>(scene->sun_light);
  light->direction[0] = -sun.direction.x;
  light->direction[1] = -sun.direction.y;
  light->direction[2] = -sun.direction.z;
  light->direction[3] = 0.0f;
  // missing: the sun's unscaled colour under the HDR compositor's tone mapping; the time of day's
  // sun (intensity 7 by day) would wash the frame out, so its colour is scaled to a brightest
  // channel of at most 1.
  const float brightest = std::max({sun.color.x, sun.color.y, sun.color.z, 1.0f});
  // The 1 among the maximum's arguments means colours are only ever scaled down: (7, 6, 3.5)
  // becomes (1, 0.86, 0.5), while (0.5, 0.4, 0.2) is divided by 1 and stays as dim as it was.
  light->colour[0] = sun.color.x / brightest;
  light->colour[1] = sun.color.y / brightest;
  light->colour[2] = sun.color.z / brightest;
  light->colour[3] = 1.0f;
}

// Step 16: the render callbacks with the main camera current.
void run_render_callbacks(rl_camera* camera) {
  const int64_t start = timer_get_time(1000000);
  rl_camera_set(camera);
  render_callback_list_run(game_render_callbacks());
  rl_camera_make_current(nullptr);
  g_callbacks_us = uint32_t(timer_elapsed(start, 1000000));
}

}  // namespace

// ---- start-up and shut-down ----

bool render_world_init(const rl_display_settings& settings) {
  if (g_started) return true;
  g_started = true;
  // Capacities and limits are set before rl_factory_startup, so they are already in place when the
  // renderer comes up.
  rl_object_pools_apply_render_world_capacities();
  rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, RL_SKIN_SMALL_PAGES_RENDER_WORLD);
  render_effect_hooks_get().particle_limits(PARTICLE_SYSTEM_LIMITS);
  rl_particle_renderer_set_limits(PARTICLE_SYSTEM_LIMITS);
  rl_scene_renderer_set_visible_capacity(RENDER_WORLD_VISIBLE_CAPACITY);
  rl_render_commands_set_exhaustion_hook(render_commands_flush);
  if (!rl_factory_startup(settings)) return false;
  if (rl_state_manager* state = rl_context_state_manager()) state->lazy_mode = 0;
  if (!create_scene()) return false;  // the reason is in the message buffer
  if (!rl_terrain_renderer_startup()) return false;
  g_main_camera = rl_camera_new();
  if (g_main_camera == nullptr) return false;
  rl_camera_set_main(g_main_camera);
  g_frustum_valid = false;
  return true;
}

void render_world_shutdown() {
  if (!g_started) return;
  g_started = false;
  // Releases queued by objects given back after the last frame (a level released at shut-down)
  // run now: the pools are reset below without running destructors.
  if (rl_render_commands_queued() > 0) rl_run_render_commands();
  rl_material_release_queue_drain();
  rl_shadow_system_release();
  rl_terrain_renderer_shutdown();
  render_world_reset_requests();  // a blur or override asked of this world ends with it
  if (g_scene != nullptr) {
    // Another scene may have become the default since start-up, so only this world's own is unset,
    // and before its release so that the default does not point at a released scene.
    if (rl_scene_default() == g_scene) rl_scene_set_default(nullptr);
    g_scene->release();
    g_scene = nullptr;
  }
  if (g_main_camera != nullptr) {
    rl_camera_set_main(nullptr);
    g_main_camera->release();
    g_main_camera = nullptr;
  }
  rl_camera_release_render();
  rl_vis_query_shutdown();  // while the device that holds the query box lives
  rl_particle_renderer_shutdown();
  if (rl_factory_started()) rl_factory_shutdown();
  rl_object_pools_reset();
  rl_particles_instance_pool_reset();
  // Start-up replaced this capacity with its own, so it goes back to the default for whoever uses
  // the scene renderer next.
  rl_scene_renderer_set_visible_capacity(RL_VISIBLE_LIST_DEFAULT);
}

rl_scene* render_world_scene() { return g_scene; }
rl_camera* render_world_main_camera() { return g_main_camera; }

void render_world_set_zone_centre(render_world_zone_centre_fn fn) { g_zone_centre = fn; }

// ---- per frame ----

void gameplay_render_setup() {
  // Debris pieces moved by the simulation hand their positions to their drawing instances.
  rl_destroyable_pieces_sync_all();
  // These run before the update, so a change they make to the game camera or to an effect request
  // is copied in the same frame.
  render_callback_list_run(game_prerender_callbacks());
  render_world_update();
}

void render_world_update() {
  rl_scene* scene = g_scene;
  rl_camera* camera = g_main_camera;
  if (scene == nullptr || camera == nullptr) return;
  rl_state_set_world(matrix43{});  // 1
  rl_state_commit_transforms();
  // Done before the copy, so the renderer camera and the frustum tests both work from the
  // corrected orientation.
  game_camera_orthonormalise();                     // 2
  copy_camera(camera);                              // 3, 4
  copy_blur(camera);                                // 5, 6
  g_far_plane_culling = !player_is_zoomed_scope();  // 7
  // 8
  scene->distortion = distortion_request_once != 0 || camera_blur_switches().distortion_request != 0 ||
                      std::fabs(camera->effects.distortion_blur_scale) >= 0.0001f;
  // Cleared only after the test above has read it, which makes it last one frame. That test also
  // reads the distortion blur scale copy_blur has just written, so it has to stay after step 6.
  distortion_request_once = 0;
  rl_scene_entity_moved(camera);
  copy_fog(scene, camera->transform.position.y);  // 9
  copy_environment(scene, camera);                // 10 .. 15
  copy_sun(scene);
  // The camera, fog, environment and sun are complete here, so callbacks can read or adjust them
  // for this frame. Scene time and night factor are written further down, so callbacks still see
  // the previous update's values.
  run_render_callbacks(camera);  // 16
  // 17
  vector3 centre;
  // The centre is uninitialised until the hook fills it, so it is used only when the hook returns
  // true.
  if (g_zone_centre != nullptr && g_zone_centre(camera->transform.position, &centre)) rl_scene_reorigin(scene, centre);
  // 18
  const uint32_t ms = game_clock_ms();
  // One clock reading feeds both the scene time and the frame clock, so the two cannot differ
  // within a frame.
  scene->time_seconds = float(ms) / 1000.0f;
  rl_frame_time_set(ms);
  scene->night_factor = std::clamp(night_factor, 0.0f, 1.0f);
  // Dropped after the callbacks, so a frustum cached during them does not outlive this update.
  g_frustum_valid = false;
  pack_partitions(scene);
}

void gameplay_render(bool draw_world) {
  const int64_t start = timer_get_time(1000000);
  rl_renderer* renderer = rl_renderer::instance();
  // Prefers the render thread's own copy of the camera, which the main thread does not write to
  // while this draws; the main camera serves only while no copy exists.
  rl_camera* camera = rl_camera_render() != nullptr ? rl_camera_render() : g_main_camera;
  if (renderer == nullptr) return;
  if (camera != nullptr) rl_camera_set(camera);
  rl_scene_renderer* scene_renderer = rl_scene_renderer_of(g_scene);
  if (draw_world && g_scene != nullptr && scene_renderer != nullptr) {
    // Works on the scene's own HDR record, which copy_environment rewrites at each update, so
    // changes made here do not build up over frames.
    hdr_settings_frame_values(g_scene->hdr);
    scene_renderer->render(g_scene, camera, &g_scene->hdr, g_scene->colour_correction);
  } else {
    const uint32_t black = 0xFF000000;
    rl_clear(&black, renderer, RL_CLEAR_COLOR | RL_CLEAR_DEPTH | RL_CLEAR_STENCIL, 1.0f, 0);
  }
  const rl_state_word none = 0;
  // The state word is reset on both sides of the flush: before it, so pending primitives start
  // from a known state, and after it, so nothing they set carries over into later drawing.
  rl_draw_set_state(&none, true);
  rl_prim_flush(renderer);
  rl_draw_set_state(&none, true);
  rl_camera_make_current(nullptr);
  g_render_us = uint32_t(timer_elapsed(start, 1000000));
}

void gameplay_draw_overlays() { render_callback_list_run(game_overlay_callbacks()); }

uint32_t render_world_callbacks_us() { return g_callbacks_us; }
uint32_t render_world_render_us() { return g_render_us; }
bool render_world_far_plane_culling() { return g_far_plane_culling; }

// Evaluates exponential height fog at the camera: base density times e^(-(camera height - fog
// height) * falloff), converted to base 2. With density 0.02, falloff 0.1 and the camera 10 above
// the fog height that is 1.4427 * 0.02 * 0.368, about 0.0106.
void render_fog_record(const render_fog_inputs& in, float out[8]) {
  if (!in.fog_on) {
    // Density 0 means no fog; the falloff stays above zero and the colour is white.
    const float neutral[8] = {0.0f, 0.01f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i) out[i] = neutral[i];
    return;
  }
  float a = in.base_density;
  const float b = in.falloff + 0.00001f;
  float h = in.height;
  const float y = in.camera_height;
  if (in.camera_relative) {
    // The height is an offset from the camera here, limited to the two offsets, with the lower one
    // winning if they cross. For a camera at 50, height -30 and offsets -20 and 5 the result is
    // max(30, min(55, 20)) = 30. The camera's own height cancels out of the density below.
    h = std::max(y + in.lower_offset, std::min(y + in.upper_offset, y + h));
    a *= in.zoom;
  }
  // Below the fog height the exponent turns positive and grows quickly with depth, so the result
  // is capped at 1000.
  const float d = std::clamp(LOG2_E * a * std::exp(-(y - h) * b), 0.0f, 1000.0f);
  const float record[8] = {d, b, a, in.offset, in.colour[0], in.colour[1], in.colour[2], in.colour[3]};
  for (int i = 0; i < 8; ++i) out[i] = record[i];
}

// ---- visibility tests ----

namespace {
// Decides what the camera tests run against. In the everything mode they answer before looking at
// a frustum, and camera_main_frustum still returns the game camera's.
enum class view_source { game_camera, fixed, everything };
view_source g_view_source = view_source::game_camera;
view_frustum g_fixed_view;
bool everything_in_view() { return g_view_source == view_source::everything; }
}  // namespace

void camera_view_set(const view_frustum& frustum) {
  g_fixed_view = frustum;
  g_view_source = view_source::fixed;
}
void camera_view_clear() { g_view_source = view_source::everything; }
void camera_view_reset() { g_view_source = view_source::game_camera; }

// Builds on the first call after an update and returns the cached frustum from then on, so a game
// camera moved in between is not seen until the next update clears the flag. The reference is to
// file-level storage that later calls overwrite; copy it to keep it.
const view_frustum& camera_main_frustum() {
  if (g_view_source == view_source::fixed) return g_fixed_view;
  if (!g_frustum_valid) {
    const game_camera_record& game = game_camera();
    const float vertical = game.field_of_view;
    // The game's field of view is vertical, so the horizontal one is derived through the tangent,
    // not by multiplying angles: 60 degrees at 16:9 gives about 91.5, where plain scaling would
    // give 106.7.
    const float horizontal = 2.0f * std::atan(std::tan(vertical * 0.5f * DEGREES) * device_aspect()) / DEGREES;
    view_frustum_build_fov(g_frustum, game.orientation, game.position, horizontal, vertical, game.near_distance,
                           game.far_distance);
    g_frustum_valid = true;
  }
  return g_frustum;
}

bool camera_frustum_test_box(const vector3& minimum, const vector3& maximum) {
  return everything_in_view() || !view_frustum_box_outside(bbox{minimum, maximum}, camera_main_frustum());
}

// The result has the opposite sense to camera_frustum_test_box: true here means out of view. That
// is why the everything mode yields false here and true there.
bool camera_frustum_test_sphere(const vector3& centre, float radius) {
  return !everything_in_view() && view_frustum_sphere_outside(centre, radius, camera_main_frustum());
}

bool camera_sphere_visible(const vector3& centre, float radius) { return !camera_frustum_test_sphere(centre, radius); }

// Uses only the frustum passed in, so camera_view_set and camera_view_clear have no effect on it.
bool frustum_sphere_visible(const view_frustum& frustum, const vector3& centre, float radius) {
  return !view_frustum_sphere_outside(centre, radius, frustum);
}

// Moves the frustum into the box's frame instead of rotating the box, so the box stays
// axis-aligned and the same box test as above applies.
bool camera_oriented_box_visible(const vector3& minimum, const vector3& maximum, const matrix33& orientation,
                                 const vector3& position) {
  if (everything_in_view()) return true;
  view_frustum local;
  view_frustum_transform(camera_main_frustum(), local, orientation, position);
  return !view_frustum_box_outside(bbox{minimum, maximum}, local);
}

bool render_bbox_culled(const vector3& minimum, const vector3& maximum, const matrix33& orientation,
                        const vector3& position) {
  return !camera_oriented_box_visible(minimum, maximum, orientation, position);
}

// Same answer as render_bbox_culled but with position and orientation swapped in the argument
// list. True means culled, the reverse of camera_frustum_test_box.
bool camera_frustum_test_obb(const vector3& local_min, const vector3& local_max, const vector3& position,
                             const matrix33& orientation) {
  return !camera_oriented_box_visible(local_min, local_max, orientation, position);
}

// Scales the real distance by the tangent of half the field of view over that of 22.5 degrees. At
// 45 degrees a distance of 100 stays 100; zoomed in to 20 degrees it becomes about 43, so zooming
// in makes objects count as nearer.
float camera_lod_distance(const vector3& point) {
  const game_camera_record& game = game_camera();
  const vector3& from = game.eye_flag ? game.eye_position : game.base_position;
  const float distance = vector3_length(point - from);
  return distance * std::tan(game.field_of_view * 0.5f * DEGREES) / std::tan(TAN_HALF_45);
}

// ---- requests ----

void render_dof_blur_request(float percent) { g_blur_override = std::max(g_blur_override, percent); }

void render_motion_blur_set(float amount) {
  g_motion_blur_amount = amount;
  // A cap of 0 means no limit. Only the upper side is bounded, so a negative amount passes
  // through.
  if (g_motion_blur_cap != 0.0f) g_motion_blur_amount = std::min(g_motion_blur_amount, g_motion_blur_cap);
}

void render_motion_blur_add(float delta) { render_motion_blur_set(g_motion_blur_amount + delta); }
// Does not touch the current amount: with an amount of 1, a new cap of 0.6 takes effect at the
// next set or add.
void render_motion_blur_set_cap(float cap) { g_motion_blur_cap = cap; }
float render_motion_blur_amount() { return g_motion_blur_amount; }

// The projection only decides whether the request is accepted: if the centre cannot be projected,
// the call is dropped and a running blur carries on. Value and screen position stay as they were
// until radial_blur_update runs.
void radial_blur_start(const vector3& centre, float intensity, float radius_term, float duration,
                       float falloff_distance) {
  float x, y, depth;
  if (!rl_project_to_screen(centre, false, &x, &y, &depth)) return;
  g_radial.centre = centre;
  g_radial.intensity = intensity;
  g_radial.radius_term = radius_term;
  g_radial.start = game_seconds();
  g_radial.duration = duration;
  g_radial.falloff = falloff_distance;
}

// A centre that cannot be projected is ignored, which leaves the blur at its last good position.
void radial_blur_move(const vector3& centre) {
  float x, y, depth;
  if (rl_project_to_screen(centre, false, &x, &y, &depth)) g_radial.centre = centre;
}

void radial_blur_update(float) {
  // A duration of 0 counts as finished, which avoids a division by zero and gives a value of 0.
  float t = g_radial.duration > 0.0f ? (game_seconds() - g_radial.start) / g_radial.duration : 1.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  if (t > 0.0001f) t = 1.0f - t;
  const float d = vector3_length(game_camera().base_position - g_radial.centre);
  // Full strength at the centre, fading linearly to 0 at the falloff distance and beyond. The
  // small term keeps a falloff of 0 from dividing by zero.
  const float f = 1.0f - std::clamp(d / (g_radial.falloff + 0.00001f), 0.0f, 1.0f);
  g_radial.value = f * t * g_radial.intensity * 0.01f;
  float x, y, depth;
  // When the centre cannot be projected, the last screen position is kept while the value above
  // goes on fading.
  if (rl_project_to_screen(g_radial.centre, false, &x, &y, &depth)) {
    g_radial.screen[0] = x;
    g_radial.screen[1] = y;
    g_radial.screen[2] = depth;
  }
}

float radial_blur_value() { return g_radial.value; }

// Also called by shut-down, so a later start-up begins without leftover blur. The view chosen with
// camera_view_set or camera_view_clear is not reset here; that takes camera_view_reset.
void render_world_reset_requests() {
  g_blur_override = 0.0f;
  g_motion_blur_amount = 1.0f;
  g_motion_blur_cap = 0.0f;
  g_radial = radial_blur_state{};
  g_frustum_valid = false;
}
