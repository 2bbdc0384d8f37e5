#include "characters/player_life.h"

#include <algorithm>
#include <cstring>

#include "app/game_state.h"
#include "app/gameflow.h"
#include "app/metrics.h"
#include "app/telemetry.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/timestamp.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_equipment.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_pending_steps.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "physics/character_proxy.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "world/object.h"
#include "world/world.h"

namespace {

object_handle no_effect(player*) { return OBJECT_HANDLE_NONE; }
void no_effect_stop(object_handle) {}
void no_fuel(object_handle, float) {}
void no_shake(const char*, float) {}
bool no_cheat() { return false; }
void no_zoom(int, int) {}
void no_scope(bool) {}
void no_camera() {}
void no_morale() {}

constexpr player_life_hooks HOOK_DEFAULTS{no_effect, no_effect_stop, no_fuel,   no_shake,  no_cheat,
                                          no_zoom,   no_scope,       no_camera, no_camera, no_morale};
player_life_hooks g_hooks = HOOK_DEFAULTS;

bool g_scope_view = false;
int32_t g_scope_views = 0;

// The side-seat blend: its direction and the timer of its current 200 ms run.
bool g_side_seat_in = false;
timestamp g_side_seat_timer;

player* local() { return player_from_handle(local_player_handle()); }
bool is_local(const player* p) { return p && (p->is_local_player || p->handle == local_player_handle()); }

bool on_ground(const player* p) { return p->controller && (p->controller->flags & CHARACTER_SUPPORTED) != 0; }

int32_t play(const char* name, const player* p) { return audio_services_get().game_sound_play(name, p, is_local(p)); }

void replace_sound(player* p, int32_t sound) {
  if (p->jetpack_sound >= 0) audio_services_get().game_sound_stop(p->jetpack_sound, 0);
  p->jetpack_sound = sound;
}

// Metrics event 31 for the start of a boost.
void open_jetpack_record(player* p) {
  if (!is_local(p) || p->metrics_log_handle != 0) return;
  const metrics_run_state& run = metrics_run_state_current;
  uint32_t xyz[3];
  std::memcpy(xyz, &p->position, sizeof xyz);
  const uint32_t elapsed = static_cast<uint32_t>(timer_get_time(1000) - run.run_start_ms);
  const uint32_t values4[6] = {run.run_id, elapsed, xyz[0], xyz[1], xyz[2], telemetry_player_context()};
  const uint8_t values1[3] = {0, 0, telemetry_liberation_percent()};
  const int handle = player_metrics_event_31(values4, values1);
  if (handle > 0) p->metrics_log_handle = handle;
}

void end_thrust(player* p) {
  p->jetpack_flags &= ~JETPACK_THRUSTING;
  if (p->jetpack_effect != OBJECT_HANDLE_NONE) g_hooks.effect_stop(p->jetpack_effect);
  p->jetpack_effect = OBJECT_HANDLE_NONE;
  if (p->jetpack_sound >= 0) audio_services_get().game_sound_stop(p->jetpack_sound, JETPACK_FADE_MS);
  p->jetpack_sound = play(is_local(p) ? "Release_PC" : "Release_NPC", p);
}

void start_thrust(player* p) {
  p->jetpack_flags |= JETPACK_THRUSTING;
  p->player_flags &= ~PLAYER_F_SPRINTING;
  if (p->zoom_mode == PLAYER_ZOOM_SPRINT && !human_movement_hooks_get().turret_keeps_zoom(p)) player_leave_zoom(p);
  const bool mine = is_local(p);
  if (p->jetpack_fuel >= JETPACK_LOW_FUEL) {
    replace_sound(p, play(mine ? "Start_PC" : "Start_NPC", p));
    p->jetpack_sound = play(mine ? "Loop_PC" : "Loop_NPC", p);
  } else {
    replace_sound(p, play(mine ? "Boost_Fail_PC" : "Boost_Fail_NPC", p));
  }
  p->jetpack_effect = g_hooks.jetpack_effect_start(p);
  open_jetpack_record(p);
}

// Each thrust frame: the fuel burns and the climb tends to 5 m/s.
void thrust_step(player* p, float step) {
  p->jetpack_fuel = std::max(0.0f, p->jetpack_fuel - step * JETPACK_BURN);
  // The lift goes to the character body, whose velocity the controller pass steps and copies back
  // to the player; a player without a body keeps it in its own velocity.
  vector3 body = p->velocity;
  if (p->controller) human_get_body_velocity(p, &body);
  const float vy = body.y;
  const float k = vy > 0.0f ? 1.0f - std::min(vy, JETPACK_CLIMB_MAX) / JETPACK_CLIMB_MAX : 1.0f;
  body.y += k * JETPACK_LIFT * step;
  p->velocity.y = body.y;
  if (p->controller) {
    human_set_body_velocity(p, body);
    // The controller evens out an airborne player's rise from one frame to the next; the lift is
    // meant, as a jump's speed is.
    p->controller->previous_vertical_speed = body.y;
  }
  if (p->ballistic_velocity.y < p->velocity.y) p->ballistic_velocity.y = p->velocity.y;
  if (is_local(p)) g_hooks.camera_shake("jump_pack", 1.0f);
}

bool zoom_allowed(player* p, int mode) {
  if (mode == PLAYER_ZOOM_NONE) return true;
  object* weapon = human_get_weapon(p);
  if (!weapon || !human_get_weapon_info(p)) return false;
  if (timestamp_valid(p->busy_timer) && !timestamp_elapsed(p->busy_timer)) return false;
  // missing: the player's cover moves and the inventory overlay in this test; neither is read.
  // MINIMAL: the multiplayer modes subsystem: the backpacks; none is read.
  if (p->current_strike || human_action_is_playing(p, PLAYER_ZOOM_BLOCKING_ACTION)) return false;
  if (mode == PLAYER_ZOOM_SCOPE) {
    const weapon_rounds rounds = equipment_services_get().weapon_get_rounds(weapon);
    if (rounds.loaded + rounds.reserve <= 0) return false;
  }
  return true;
}

// Step 4 of a change for the local player: weapons, the scope view and the camera.
void local_zoom_change(player* p, int previous, int mode, int argument) {
  if (previous == PLAYER_ZOOM_SCOPE && mode != PLAYER_ZOOM_SCOPE) {
    interface_services_get().weapons_fade(p, 1.0f);
    g_hooks.scope_view(false);
    if (g_scope_view && g_scope_views > 0) --g_scope_views;
    g_scope_view = false;
  } else if (mode == PLAYER_ZOOM_SCOPE && previous != PLAYER_ZOOM_SCOPE) {
    interface_services_get().weapons_fade(p, 0.0f);
    // MINIMAL: the activities subsystem: the rail driver's view; every scope sets the scope view.
    // missing: the humans' render refresh of penetrating weapons.
    g_hooks.scope_view(true);
    if (!g_scope_view) ++g_scope_views;
    g_scope_view = true;
  }
  g_hooks.camera_zoom(mode, argument);
}

bool change_zoom(player* p, int mode, int argument) {
  if (human_movement_hooks_get().turret_keeps_zoom(p) && mode != PLAYER_ZOOM_FINE) return false;
  const int previous = p->zoom_mode;
  p->previous_zoom_mode = previous;
  p->zoom_mode = mode;
  if (is_local(p)) local_zoom_change(p, previous, mode, argument);
  return true;
}

}  // namespace

HOOK_TABLE_DEFINE(player_life_hooks, g_hooks, HOOK_DEFAULTS);

player_life_hooks& player_life_hooks_get() { return g_hooks; }
void player_life_hooks_reset() { g_hooks = HOOK_DEFAULTS; }

// ---- the jetpack ----

bool player_has_jetpack(const player* p) {
  // MINIMAL: the multiplayer modes subsystem: the backpacks; the jetpack is the jetpack upgrade
  // (upgrade 0) or the cheat.
  return p && (p->meta.upgrades[0].level > 0 || g_hooks.super_jetpack_cheat());
}

void player_update_jetpack(player* p, int thrust) {
  if (!p) return;
  if (on_ground(p) || p->movement_state == HUMAN_ACTION_LADDER || p->hit_points <= 0.0f)
    p->jetpack_flags &= ~JETPACK_ARMED;
  if (game_is_multiplayer() && !is_local(p)) p->jetpack_fuel = 1.0f;
  const float step = frame_time_step();
  const float fuel_before = p->jetpack_fuel;
  const bool thrusting =
      p->jetpack_fuel > 0.0f && player_has_jetpack(p) && thrust && (p->jetpack_flags & JETPACK_ARMED);
  if (!thrusting) {
    if (!thrust) p->jetpack_fuel = 1.0f;
    if (p->jetpack_flags & JETPACK_THRUSTING) end_thrust(p);
    // The record of the last boost ends in the first frame without thrust.
    p->metrics_log_handle = 0;
    return;
  }
  if (!(p->jetpack_flags & JETPACK_THRUSTING)) start_thrust(p);
  thrust_step(p, step);
  if (p->jetpack_fuel != fuel_before && p->jetpack_effect != OBJECT_HANDLE_NONE)
    g_hooks.effect_set_fuel(p->jetpack_effect, p->jetpack_fuel);
}

// ---- radiation ----

void player_start_radiation(float level) {
  player* p = local();
  if (!p) return;
  p->radiation_level = level;
  timestamp_set(p->radiation_timer, PLAYER_RADIATION_MS);
  p->player_flags |= PLAYER_F_RADIATED;
  if (level <= 0.0f) return;
  play("Radiation_start", p);
  if (p->radiation_sound < 0) p->radiation_sound = play("Radiation_loop", p);
}

void player_stop_radiation() {
  player* p = local();
  if (!p) return;
  p->player_flags &= ~PLAYER_F_RADIATED;
  p->radiation_level = 0.0f;
  p->radiation_timer = timestamp{};
  if (p->radiation_sound >= 0) audio_services_get().game_sound_stop(p->radiation_sound, 0);
  p->radiation_sound = -1;
  play("Radiation_kill", p);
}

// ---- zoom ----

void player_set_zoom_mode(player* p, int mode, int camera_argument) {
  if (!p || mode == p->zoom_mode || !zoom_allowed(p, mode)) return;
  change_zoom(p, mode, camera_argument);
}

bool player_is_zoomed(const player* p) {
  return p && (p->zoom_mode == PLAYER_ZOOM_FINE || p->zoom_mode == PLAYER_ZOOM_SCOPE);
}
bool player_is_zoomed_scope(const player* p) { return p && p->zoom_mode == PLAYER_ZOOM_SCOPE; }

void player_leave_zoom(player* p) {
  if (!p) return;
  if (p->zoom_mode != PLAYER_ZOOM_NONE) change_zoom(p, PLAYER_ZOOM_NONE, 0);
  if (is_local(p)) g_hooks.camera_zoom(PLAYER_ZOOM_NONE, 0);
}

void player_round_fired(player* p, bool weapon_empty) {
  if (!p) return;
  timestamp_set(p->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER], PLAYER_WEAPON_USE_MS);
  if (player_is_zoomed_scope(p) && weapon_empty && p->status.turret == OBJECT_HANDLE_NONE) player_leave_zoom(p);
}

bool player_scope_view_active() { return g_scope_view; }
int32_t player_scope_view_count() { return g_scope_views; }

// ---- queries ----

float player_nearest_distance_squared(const vector3& point) {
  // MINIMAL: the multiplayer lobby subsystem: the match's participants; the local player is the
  // only one.
  const player* p = local();
  return p ? vector3_distance_squared(point, p->position) : 1e30f;
}

float player_nearest_distance_xz(const vector3& point) {
  const player* p = local();
  return p ? vector3_distance_xz(point, p->position) : 1e15f;
}

void player_mark_ui_flag() {
  if (player* p = local()) p->human_flags[0] |= PLAYER_UI_FLAG;
}

bool player_ui_flag() {
  const player* p = local();
  return p && (p->human_flags[0] & PLAYER_UI_FLAG) != 0;
}

bool npc_target_is_close_player(const human* n) {
  const human* target = n ? human_from_handle(n->status.target) : nullptr;
  if (!target) return false;
  const player* p = target->subtype == OBJECT_SUBTYPE_PLAYER ? player_from_handle(target->handle) : nullptr;
  if (!p) {
    // A rider of the vehicle that carries the local player stands for that player.
    const player* l = local();
    const bool shared = l && target->vehicle_handle != OBJECT_HANDLE_NONE &&
                        target->vehicle_handle == l->vehicle_handle && l->movement_state == HUMAN_ACTION_STATE_DRIVING;
    p = shared ? l : nullptr;
  }
  return p && (p->player_flags & PLAYER_F_PARKED) &&
         vector3_distance_squared(n->position, p->position) < PLAYER_CLOSE_TARGET_DISTANCE_SQUARED;
}

// ---- the side-seat blend ----

namespace {

// The fraction the current run has covered towards its end (1 when it has ended or never ran).
float side_seat_progress() {
  if (!timestamp_valid(g_side_seat_timer)) return 1.0f;
  const int32_t left = timestamp_time_left(g_side_seat_timer);
  return left <= 0 ? 1.0f : 1.0f - static_cast<float>(left) / PLAYER_SIDE_SEAT_BLEND_MS;
}

// A run the other way starts where the current one stands: its timer is set back by what the
// current run has still to cover.
void side_seat_start(bool in) {
  if (g_side_seat_in == in) return;
  const float remaining = 1.0f - side_seat_progress();
  g_side_seat_in = in;
  const int32_t back = static_cast<int32_t>(remaining * PLAYER_SIDE_SEAT_BLEND_MS + 0.5f);
  timestamp_set(g_side_seat_timer, PLAYER_SIDE_SEAT_BLEND_MS - back);
}

}  // namespace

void player_side_seat_blend_in() { side_seat_start(true); }
void player_side_seat_blend_out() { side_seat_start(false); }
bool player_side_seat_blend_is_in() { return g_side_seat_in; }

float player_side_seat_blend() {
  const float progress = side_seat_progress();
  return g_side_seat_in ? progress : 1.0f - progress;
}

void player_side_seat_blend_reset() {
  g_side_seat_in = false;
  g_side_seat_timer = timestamp{};
}
