#include "game/camera_wiring.h"

#include "app/display_settings.h"
#include "app/startup.h"
#include "camera/camera_context.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/camera_on_foot.h"
#include "camera/camera_shake.h"
#include "camera/camera_subject.h"
#include "camera/camera_views.h"
#include "camera/demo_camera.h"
#include "characters/human_look.h"
#include "characters/human_queries.h"
#include "characters/human_render.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "world/camera_hooks.h"

namespace {

bool camera_step() {
  // The display's shape decides whether the views widen their field of view.
  const rl_display_settings& display = app_display_settings();
  if (display.height > 0) camera_set_aspect(static_cast<float>(display.width) / static_cast<float>(display.height));
  camera_init();
  return true;
}

void shake_by_name(const char* name, float intensity) { camera_shake_start_by_name(name, intensity); }

// A view asked for by the world (a ladder's "normal"); an unknown name changes nothing.
void view_by_name(const char* name) { camera_view_apply_named(name); }

// The view effect: a looping effect at the camera, drawn in camera space.
object_handle view_effect_create(int32_t row, const vector3& position) {
  return effect_create_by_index(row, position, matrix33{}, true, OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f, true,
                                0);
}

void view_effect_stop(object_handle effect) {
  if (object_effect* e = object_effect_from_handle(effect)) object_effect_stop(e, 1);
}

// A level or the demo scene starts: the camera follows the local player, or frames the demo.
void level_camera_start() {
  camera_reset_to_player();
  game_camera_demo_apply();
}

}  // namespace

bool camera_wiring_register() {
  camera_hooks& hooks = camera_hooks_get();
  hooks.shake_start_by_name = shake_by_name;
  hooks.view_apply = view_by_name;
  camera_subject_hooks& subject = camera_subject_hooks_get();
  subject.effect_find = effect_find_index;
  subject.view_effect_create = view_effect_create;
  subject.view_effect_stop = view_effect_stop;
  human_look_services_get().camera_yaw_speed = on_foot_camera_yaw_speed;
  subject.body_contains = human_body_contains_point;
  subject.held_item_fade = human_local_player_set_held_item_fade;
  hooks.demo_apply = level_camera_start;
  hooks.set_position = camera_set_position;
  return startup_hook_add(STARTUP_SECOND_INIT, "camera", camera_step);
}

void cinematic_camera_pass(float frame_time) {
  if (interface_services_get().cinematic_playing()) camera_update(frame_time);
}

// The running mode reads look input unless the match locks the camera or a modal screen is open.
void camera_look_input_pass(float) {
  if (!multiplayer_services_get().multi_camera_locked() && interface_services_get().modal_screen_count() == 0)
    camera_mode_input();
}

void gameplay_camera_pass(float frame_time) {
  if (!interface_services_get().cinematic_playing()) camera_update(frame_time);
}

void camera_publish_pass(float) { camera_publish(); }
