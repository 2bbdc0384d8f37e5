#include "game/render_wiring.h"

#include <cstdio>
#include <cstdlib>

#include "app/display_settings.h"
#include "app/entry.h"
#include "app/gameplay.h"
#include "app/render_glue.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "audio/pa_draw.h"
#include "base/bitmap.h"
#include "base/message.h"
#include "base/peg_dxt.h"
#include "base/window.h"
#include "characters/anim_player.h"
#include "characters/anim_rig_registry.h"
#include "characters/human_instance.h"
#include "characters/human_locomotion.h"
#include "effects/vfx/particle_manager.h"
#include "effects/weather.h"
#include "game/asset_wiring.h"
#include "multi/match_draw.h"
#include "physics/static_mesh_collision.h"
#include "platform/gfx/gfx_null_device.h"
#include "platform/gfx/gl/gl_device.h"
#include "platform/window.h"
#include "render/assets/anim_bones.h"
#include "render/assets/cloth.h"
#include "render/assets/cloth_library.h"
#include "render/assets/cloth_owner.h"
#include "render/assets/mesh_libraries.h"
#include "render/assets/rig_library.h"
#include "render/assets/time_of_day.h"
#include "render/assets/tod_world_hooks.h"
#include "render/core/bitmap_texture.h"
#include "render/core/rl_device_choice.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/device/rl_display_mode.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/skin_instance.h"
#include "render/scene/effect_hooks.h"
#include "render/scene/hud_render_services.h"
#include "render/scene/render_callbacks.h"
#include "render/scene/render_world.h"
#include "render/scene/rl_render_interface.h"
#include "render/scene/scene_renderer.h"
#include "ui/hud_draw.h"
#include "weapons/item.h"
#include "weapons/turret_aim.h"
#include "world/districts.h"
#include "world/level_objects/sky_layers.h"
#include "world/object_hierarchy.h"
#include "world/world.h"
#include "world/zone_grid.h"

namespace {

rl_render_interface g_renderer;

// The texture container of the demo's terrain and building materials.
constexpr const char* DEMO_TEXTURES = "demo_textures";

// The hardware device: OpenGL, with the CPU block decoder for drivers without S3TC.
// ZVK_CAPTURE=FILE.png has the device write the last presented frame there at exit (tests).
gfx_device* make_gl_device(bool d3d9_profile) {
  gfx_gl_options options;
  options.decode_block = dxt_decode_block;
  options.d3d9_profile = d3d9_profile;
  const char* capture = getenv("ZVK_CAPTURE");
  if (capture != nullptr && capture[0] != 0) options.capture_file = capture;
  return gfx_gl_device_create(options).release();
}

// ZVK_WINDOW=WIDTHxHEIGHT asks for a window of that size (tests use a small one); a value that
// is not two whole numbers from 64 to 8192 is reported and the default size kept.
void apply_window_size(rl_display_settings& settings) {
  const char* text = getenv("ZVK_WINDOW");
  if (text == nullptr || text[0] == 0) return;
  unsigned width = 0, height = 0;
  char rest = 0;
  if (sscanf(text, "%ux%u%c", &width, &height, &rest) != 2 || width < 64 || height < 64 || width > 8192 ||
      height > 8192) {
    fprintf(stderr, "zvk: ZVK_WINDOW must be WIDTHxHEIGHT (64 to 8192 each), not \"%s\"; the default size is kept\n",
            text);
    return;
  }
  settings.flags |= DISPLAY_FLAG_SAVED_OPTIONS | DISPLAY_FLAG_KEEP_WIDTH;
  settings.keep_height = 1;
  settings.width = width;
  settings.height = height;
  settings.aspect = float(width) / float(height);
}

// missing: the read of the player's saved display options; the record keeps the initial values and
// the command-line switches the shell applied.
// Runs before the window step: a run with a display opens its window GL-capable for the
// hardware device (the window step turns that off again when it falls back to headless).
bool display_options_step() {
  const render_backend_flags& backends = app_render_backends();
  rl_device_choice& choice = rl_device_choice_get();
  choice.d3d10_enabled = backends.d3d10_enabled;
  choice.d3d9_enabled = backends.d3d9_enabled;
  choice.hardware = make_gl_device;
  apply_window_size(app_display_settings());
  os_window_use_gl(!app_is_headless());
  return true;
}

// A developer's diagnostic: printed with "-verbose" only.
void describe_device() {
  if (!app_verbose()) return;
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr || renderer->main_device == nullptr) return;
  auto* device = static_cast<rl_gfx_device*>(renderer->main_device);
  fprintf(stderr, "zvk: render device: %s, %s profile, adapter %u, %ux%u\n", device->gfx()->name(),
          device->supports_d3d10_features() ? "Direct3D 10" : "Direct3D 9", device->data().adapter, device->width(),
          device->height());
}

// Fatal failures show their text in the "Error" box and end the run.
bool renderer_step() {
  rl_device_choice& choice = rl_device_choice_get();
  choice.null_device = app_is_headless() || choice.hardware == nullptr;
  rl_set_window_create(window_create);
  rl_render_commands_set_frame_wait(render_wait_frame_done);
  // The bone pools hold every character's skin and the skins of what it holds.
  rl_skin_bone_pools_set_skins(HUMAN_SKINS_MAX);
  if (!render_world_init(app_display_settings())) {
    char text[256];
    snprintf(text, sizeof text, "%s", thread_scratch_text());
    app_fatal(text);
  }
  describe_device();
  // The bitmap manager starts once the device exists: its default bitmap and every bitmap a texture
  // container fills from here on become device textures.
  rl_bitmap_install_texture_hooks(true);
  bitmap_init();
  // missing: the streaming of the chunks' and zones' texture containers; the demo's textures come
  // from one container loaded here.
  if (!peg_load(DEMO_TEXTURES, nullptr, 0))
    debug_printf("*** Warning: no demo textures: %s ***\n", thread_scratch_text());
  return true;
}

// The developers' account of the renderer (with "-verbose"): the frames the renderer drew, counted
// by the null device, every overflow bit of the run's fixed per-frame tables and the scene
// renderer's steps that ran.
void describe_renderer_run() {
  if (!app_verbose()) return;
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && renderer->metrics != nullptr)
    fprintf(stderr, "zvk: renderer metrics: overflow word 0x%x\n", renderer->metrics->run_overflow_word());
  if (const rl_scene_renderer* scene = rl_scene_renderer_of(render_world_scene())) {
    fprintf(stderr, "zvk: scene renderer steps run:");
    for (int step = 0; step < RL_FRAME_STEP_COUNT; ++step)
      if ((scene->steps_run & (1u << step)) != 0) fprintf(stderr, " [%s]", rl_frame_step_name(rl_frame_step(step)));
    fprintf(stderr, "\n");
  }
  if (renderer != nullptr && renderer->main_device != nullptr) {
    auto* device = static_cast<rl_gfx_device*>(renderer->main_device);
    if (auto* null_device = dynamic_cast<gfx_null_device*>(device->gfx())) {
      fprintf(stderr, "zvk: renderer: %u frames; null device: %llu clears, %llu presents\n", renderer->frame_count,
              static_cast<unsigned long long>(null_device->count(gfx_op::clear)),
              static_cast<unsigned long long>(null_device->count(gfx_op::present)));
    }
  }
}

// The render world's shut-down.
void render_world_step() {
  describe_renderer_run();
  bitmap_shutdown();
  rl_bitmap_install_texture_hooks(false);
  render_world_shutdown();
}

// The cloth files: their stream type, then every one of the base game loaded now.
bool cloth_step() { return cloth_stream_type_register() && cloth_preload(-1); }

// The time of day's render callback (and its world pass from now on) and the sky code after it
// (the renderer's start-up built the star field and the meteor shower).
bool time_of_day_step() { return time_of_day_startup() && sky_init(); }

// The time of day's questions to the world: the districts and the zone grid.
static_assert(TOD_DISTRICT_NONE == DISTRICT_NONE, "the time of day and the world agree on \"no district\"");

int zone_grid_cells() { return ZONE_GRID_CELLS; }

const tod_world_hooks TOD_WORLD = {
    district_count,     district_at,     district_is_district,  district_name, district_default_handle,
    district_handle_at, zone_grid_cells, position_to_zone_cell, zone_cell_box};

// The static meshes' collision blocks become the physics layer's shapes.
const static_mesh_collision_hooks STATIC_MESH_COLLISION = {static_mesh_collision_build, static_mesh_collision_release};

// The overlays after the scene, in their drawing order.
game_render_callback g_overlays[] = {
    {.callback = [](void*) { match_overlays_draw(); }},   {.callback = [](void*) { pa_draw(); }},
    {.callback = [](void*) { hud_core_draw(); }},         {.callback = [](void*) { hud_render(); }},
    {.callback = [](void*) { ui_overlay_draw_hooks(); }},
};

// What the renderer asks of the effects subsystem: the weather and the particle system manager
// (the effect table and effect objects come with the effects' wiring, game/effects_wiring.h).
void install_effect_hooks() {
  render_effect_hooks hooks = render_effect_hooks_get();
  hooks.wind_speed = weather_wind_speed;
  hooks.wind_direction = weather_wind_direction;
  hooks.particle_limits = vfx_manager_set_limits;
  render_effect_hooks_install(hooks);
}

}  // namespace

bool render_wiring_install() {
  tod_world_hooks_install(&TOD_WORLD);
  static_mesh_collision_hooks_install(&STATIC_MESH_COLLISION);
  rig_registry_install({anim_rig_index, anim_rig_register, anim_rigs_clear});
  anim_bone_hooks_get() = {anim_player_bone_count, anim_player_bone_matrix, anim_player_set_bone_list,
                           anim_player_end_bone_pass};
  cloth_owner_hooks owner{};
  owner.is_player = human_cloth_owner_is_player;
  owner.player_in_vehicle_seat = human_local_player_in_vehicle_seat;
  owner.player_on_own_turret = local_player_on_own_turret;
  owner.flap_sound = item_cloth_flap_sound;
  cloth_owner_install(owner);
  for (game_render_callback& overlay : g_overlays)
    if (!overlay.linked && !game_overlay_callback_add(&overlay)) return false;
  return true;
}

bool render_wiring_register() {
  if (!render_wiring_install()) return false;
  install_effect_hooks();
  render_glue_set(&g_renderer);
  gameplay_render_hooks_get().render_setup = gameplay_render_setup;
  gameplay_render_hooks_get().draw = gameplay_draw_overlays;
  return startup_hook_replace(STARTUP_FIRST_INIT, "display options", display_options_step) &&
         startup_hook_replace(STARTUP_FIRST_INIT, "renderer", renderer_step) &&
         shutdown_hook_replace("render world", render_world_step) &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "decals", "cloth", cloth_step) &&
         shutdown_hook_insert_before("render world", "cloth", cloth_release_containers) &&
         startup_hook_add(STARTUP_SECOND_INIT, "time of day", time_of_day_step) &&
         shutdown_hook_insert_before("render world", "sky", sky_shutdown) && asset_wiring_register();
}
