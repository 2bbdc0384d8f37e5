/*
 * Runs the camera while the local player watches others. Entering the context picks the follow
 * settings and a target, each update checks whether that target is gone or dead and then reads the
 * sticks and buttons, and leaving puts the default settings back. The steps share one state record
 * with the watched handle, the lock and the death timer. A change of target goes through
 * onlooker_watch, except on exit, which writes the handle directly.
 */
#include "camera/onlooker.h"

#include "app/pause.h"
#include "base/frame_timer.h"
#include "camera/camera_controller.h"
#include "camera/camera_follow.h"
#include "camera/camera_modes.h"
#include "camera/camera_on_foot.h"
#include "camera/controls/control_actions.h"
#include "camera/player_movement.h"
#include "camera/vehicle_services.h"
#include "characters/human.h"
#include "characters/player.h"
#include "services/multiplayer_services.h"
#include "world/object.h"
#include "world/world.h"

namespace {

onlooker_state g_state;

void set_lock_flag(bool on) {
  uint32_t& flags = camera_record().flags;
  flags = on ? flags | CAMERA_FLAG_EASE : flags & ~CAMERA_FLAG_EASE;
}

// Whether a candidate of the round robin is worth switching to: another player, not one sitting in
// a vehicle that it took over from the followed player.
bool worth_switching(object_handle candidate) {
  player* p = player_from_handle(candidate);
  if (!p || candidate == g_state.watched) return false;
  object_handle target = OBJECT_HANDLE_NONE;
  return !(camera_vehicle_services_get().vehicle_target(p, &target) && target == g_state.watched);
}

// A refused candidate leaves the current target alone unless `force` is set or the watched handle
// no longer names a player. If the round robin returns the player already watched, an unforced
// step does nothing and the camera is not reset.
void step(object_handle candidate, bool force) {
  if (worth_switching(candidate)) {
    onlooker_watch(candidate);
    return;
  }
  if (!player_from_handle(g_state.watched) || force) onlooker_watch(local_player_handle());
}

// The free orbit: the camera sticks drive the follow camera, or the on-foot look.
void orbit_input() {
  const float x = control_action_get_value(0, control_axis_action::cam_rotate);
  const float y = control_action_get_value(0, control_axis_action::cam_elevate);
  const int mode = camera_record().mode;
  if (mode == CAMERA_MODE_FOLLOW) {
    follow_set_yaw_input(-x);
    follow_set_pitch_input(y);
  } else if (mode == 7 || mode == CAMERA_MODE_ON_FOOT) {
    player_look_set(x, y);
  }
}

void lock() {
  g_state.locked = true;
  set_lock_flag(true);
  on_foot_camera_state& s = camera_record().on_foot;
  // Rates, input and recoil speeds are zeroed so that no motion left over from the free orbit
  // carries on in the locked view.
  s.look_rate_pitch = s.look_rate_yaw = 0.0f;
  s.look_input_pitch = s.look_input_yaw = 0.0f;
  s.recoil_pitch_speed = s.recoil_yaw_speed = 0.0f;
}

}  // namespace

onlooker_state& onlooker_get() { return g_state; }
void onlooker_reset() { g_state = onlooker_state{}; }

void onlooker_context_enter() {
  // The exit clears only the camera flag, not `locked`, so a lock chosen earlier is put back here.
  if (g_state.locked) set_lock_flag(true);
  camera_mode_pop_if_present(CAMERA_MODE_DEATH);
  camera_mode_reset_base();
  // Must come before the first onlooker_watch, which carries the settings it finds across its
  // camera reset.
  camera_record().follow.settings = ONLOOKER_FOLLOW_SETTINGS;
  camera_start_blend(ONLOOKER_BLEND_SECONDS, true);
  if (multiplayer_services_get().watchable(g_state.watched))
    onlooker_watch(g_state.watched);
  else
    onlooker_next_target(false);
}

void onlooker_context_exit() {
  camera_controller& c = camera_record();
  set_lock_flag(false);
  c.follow.settings = c.follow.settings_default;
  camera_start_blend(ONLOOKER_BLEND_SECONDS, true);
  // Written directly, so leaving neither resets the camera nor marks a retarget.
  g_state.watched = local_player_handle();
}

void onlooker_watch(object_handle handle) {
  if (!player_from_handle(handle)) handle = local_player_handle();
  // The reset puts the default view settings back: the onlooker's record stays in use.
  const int32_t settings = camera_record().follow.settings;
  camera_reset_to_player();
  camera_record().follow.settings = settings;
  object* followed = object_from_handle(handle);
  camera_set_target_object(followed);
  // missing: the onlooker camera on the seat of a followed vehicle; it always goes on foot.
  if (followed) camera_enter_on_foot_mode(false);
  g_state.retargeted = true;
  g_state.watched = handle;
  // Each new target gets the full delay of its own; time already spent on the previous body does
  // not count.
  g_state.death_timer = timestamp{};
}

void onlooker_next_target(bool force) { step(multiplayer_services_get().next_teammate(), force); }

void onlooker_prev_target() { step(multiplayer_services_get().prev_teammate(), false); }

object_handle onlooker_choose_target(bool force) {
  onlooker_next_target(force);
  return g_state.watched;
}

void onlooker_context_update() {
  if (game_pause_count() > 0) return;
  object* followed = object_from_handle(g_state.watched);
  if (!followed) {
    // Forced, so that without a worthwhile teammate the view falls back to the local player.
    onlooker_next_target(true);
  } else if (followed->is_dead() && human_of(followed)) {
    // Started only on the first update that finds the body; later updates let it run. Moving on
    // clears it through onlooker_watch, so a fallback to a dead local player waits another 3000 ms
    // before the next try.
    if (!timestamp_valid(g_state.death_timer)) timestamp_set(g_state.death_timer, ONLOOKER_DEATH_DELAY_MS);
    if (timestamp_elapsed(g_state.death_timer)) onlooker_next_target(true);
  } else {
    g_state.death_timer = timestamp{};
  }
  player_replication_fill(0.0f, 0.0f, frame_time_step());
  if (!g_state.locked)
    orbit_input();
  else
    set_lock_flag(true);
  // The previous button is tested first: with both pressed, only the backward step happens in this
  // update.
  if (control_action_take_press(0, control_button_action::watch_prev)) {
    onlooker_prev_target();
  } else if (control_action_take_press(0, control_button_action::watch_next)) {
    onlooker_next_target(false);
  }
  if (control_action_take_press(0, control_button_action::watch_unlock)) {
    g_state.locked = false;
    set_lock_flag(false);
    // Returns before the lock button is read, so pressing both in one update ends unlocked.
    return;
  }
  if (control_action_take_press(0, control_button_action::watch_lock)) lock();
}
