/*
 * Drives a human's movement state from frame to frame: stick input becomes a sub-state,
 * human_update_move dispatches on the move mode, and a take-off passes into the airborne steps and
 * then back to a path or to standing. Changes of move_mode go through human_set_move_mode, which
 * can silently refuse them, so code after a call must not assume the new mode. Paths, cover,
 * camera, weapons and ragdolls are reached through the shared g_hooks table. Crouching stands
 * apart, guarded by a retry timer and a cast for head room.
 */
#include "characters/human_movement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/difficulty.h"
#include "app/gameflow.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/character_table.h"
#include "characters/character_tweaks.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_instance.h"
#include "characters/vehicle_services.h"
#include "physics/casts.h"
#include "physics/character_proxy.h"
#include "physics/collision_filter.h"
#include "services/multiplayer_services.h"
#include "world/inventory_items.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// ---- the neutral services ----
object_handle no_target() { return OBJECT_HANDLE_NONE; }
void no_shake(const char*, float) {}
int no_camera_mode() { return 0; }
bool not_overridden() { return false; }
void no_camera_switch(int, float) {}
void no_camera_return(float) {}
void no_view() {}
int no_zoom(const human*) { return 0; }
void no_zoom_set(human*, int) {}
bool no_turret_zoom(const human*) { return false; }
vector3 no_move_vector(const human*) { return vector3{}; }
void no_weapon_select(human*) {}
bool no_path(const human*) { return false; }
// Answering true matters: human_update_move then ends path mode at its first step, where false
// would keep the human in it for as long as no path following is installed.
bool path_finished(human*) { return true; }
void no_path_release(human*) {}
void no_path_move(human*) {}
void no_cover(human*) {}
// Until the game installs the ragdoll hand-off, entering and requesting are only recorded in the
// human's ragdoll fields.
void ragdoll_entered(human* h, bool) { ++h->ragdoll_entries; }
// State 4 is outside the two states (1 and 2) that block human_set_move_mode, so a recorded
// request leaves mode changes possible. Storing min_seconds also stops long_fall_step from asking
// again on the next frame.
void ragdoll_requested(human* h, float min_seconds, float, bool) {
  h->ragdoll_state = 4;
  h->ragdoll_duration = min_seconds;
}
void no_ragdoll_step(human*) {}
// The body's up axis blends through the animation controller, which turns the human's own
// placement (its instance's motion record); a human without an instance is not turned.
void blend_body_up(human* h, const vector3& up, float seconds) {
  human_instance* r = human_instance_of(h);
  if (r) anim_controller_blend_up(human_anim_controller(h), &r->motion, up, seconds);
}
bool instance_ready(const human*) { return true; }
void no_effect(int32_t, const vector3&) {}

// The game installs the camera's, the player's, the weapons' (the pending weapon taken up after a
// landing among them), the path following's, the cover's, the ragdoll hand-off's and the character
// instance's answers. A render instance is ready as soon as it exists (nothing makes one wait), so
// every human counts as ready.
constexpr human_movement_hooks DEFAULTS{.camera_target = no_target,
                                        .camera_shake = no_shake,
                                        .camera_mode = no_camera_mode,
                                        .camera_overridden = not_overridden,
                                        .camera_set_mode = no_camera_switch,
                                        .camera_previous_mode = no_camera_return,
                                        .camera_view_normal = no_view,
                                        .player_zoom_mode = no_zoom,
                                        .player_set_zoom_mode = no_zoom_set,
                                        .turret_keeps_zoom = no_turret_zoom,
                                        .player_move_vector = no_move_vector,
                                        .select_pending_weapon = no_weapon_select,
                                        .path_exists = no_path,
                                        .path_advance = path_finished,
                                        .path_has_jump_link = no_path,
                                        .path_release = no_path_release,
                                        .start_path_move = no_path_move,
                                        .leave_cover = no_cover,
                                        .enter_ragdoll = ragdoll_entered,
                                        .request_ragdoll = ragdoll_requested,
                                        .ragdoll_step = no_ragdoll_step,
                                        .blend_up = blend_body_up,
                                        .render_instance_ready = instance_ready,
                                        .effect_create = no_effect};
// A mutable copy of the defaults: entries are replaced through human_movement_hooks_get, and the
// reset copies the whole table back, dropping the replacements.
human_movement_hooks g_hooks = DEFAULTS;

// One counter for all humans: two living humans stepping in the air for three frames add six.
int g_airborne_frames = 0;

constexpr float AIR_DRAG_MIN_SPEED = 8.0f;
constexpr float TERMINAL_SPEED_UPRIGHT = 200.0f;
constexpr float TERMINAL_SPEED_FLAT = 120.0f;
constexpr float RAGDOLL_REQUEST_MIN = 0.1333f;
constexpr int SHUFFLE_FADE_FRAMES = 3;
constexpr int HEADING_KIND_HOLDS = 2;

bool is_player(const human* h) { return human_is_player(h); }
bool is_npc(const human* h) { return !human_is_player(h); }

anim_controller* controller_of(const human* h) { return human_anim_controller(h); }

bool group_plays(const human* h, int group) { return human_group_plays(h, group); }
bool action_plays(const human* h, const char* name) { return human_action_plays(h, name); }

// A timer that was not started counts as run out, so a fresh human is not held back by its sprint
// or uncrouch timer.
bool ran_out(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }

// The proxy's velocity wins while a controller exists; the human's stored velocity serves only
// without one.
vector3 body_velocity(const human* h) {
  return h->controller ? character_proxy_get_velocity(h->controller) : h->velocity;
}

// The height is dropped before normalizing, so a steep fall still gives a full-length ground
// direction: (3, -20, 4) becomes (0.6, 0, 0.8).
vector3 ground_direction(const vector3& v) {
  vector3 flat{v.x, 0.0f, v.z};
  vector3_normalize_safe(flat);
  return flat;
}

bool jumping(const human* h) { return (h->human_state_flags & HUMAN_STATE_SCRIPTED_JUMP) != 0; }

// Leaving the ground: airborne, rising, action state 2, no landing speed yet.
void leave_ground(human* h, float desired_speed) {
  human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_RISING);
  h->human_state_flags |= HUMAN_STATE_AIRBORNE;
  h->movement_state = HUMAN_ACTION_AIRBORNE;
  h->landing_speed = 0.0f;
  h->desired_speed = desired_speed;
}

// Players answer false without the path hook being asked, so a landing player goes to the stopped
// mode.
bool npc_follows_path(const human* h) { return is_npc(h) && g_hooks.path_exists(h); }

// A landing that ends with the animation: back to the path or stopped, on foot.
void end_landing(human* h, int sub_state) {
  human_set_move_mode(h, npc_follows_path(h) ? HUMAN_MODE_PATH : HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
  human_set_action_state(h, HUMAN_ACTION_ON_FOOT, sub_state, -1.0f);
}

// An NPC stays in the landing kind until its landing group has left the controller slots; a player
// does not wait. The two named landings pick the sub-state they end in, while the last branch
// keeps the sub-state and is the one that takes up a player's pending weapon.
void finish_landing(human* h) {
  if (is_npc(h) && group_plays(h, HUMAN_GROUP_LANDING)) return;
  if (action_plays(h, "land run")) return end_landing(h, HUMAN_SUB_RUN);
  if (action_plays(h, "land normal")) return end_landing(h, HUMAN_SUB_STILL);
  if (is_player(h)) g_hooks.select_pending_weapon(h);
  h->movement_state = HUMAN_ACTION_ON_FOOT;
  if (npc_follows_path(h)) {
    human_set_move_mode(h, HUMAN_MODE_PATH, HUMAN_KIND_PLAIN);
    if (h->human_flags[1] & HUMAN_F1_PARTIAL_PATH) g_hooks.start_path_move(h);
  } else {
    human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
  }
}

// Runs on each step of a long fall and sets the flags again each time. Drag comes first because
// the desired speed below is read from the velocity it has just written.
void long_fall_step(human* h) {
  h->human_state_flags |= HUMAN_STATE_AIRBORNE;
  human_apply_air_drag(h);
  h->human_state_flags |= HUMAN_STATE_LONG_FALL | HUMAN_STATE_LONG_FALL_2;
  // Without character info the single-player limit is 0, so the desired speed becomes 0 too. With
  // a limit of 10, a horizontal speed of 14 is cut to 10 and one of 6 stays 6.
  float limit =
      game_is_multiplayer() ? multiplayer_services_get().online_speed_limit() : (h->info ? h->info->max_speed : 0.0f);
  h->desired_speed = std::min(vector3_length_xz(h->velocity), limit);
  // The request repeats only while the recorded ragdoll time is under the threshold; once a second
  // has been recorded, 1.0 is above 0.1333 and the fall stops asking.
  if (h->ragdoll_duration < RAGDOLL_REQUEST_MIN) g_hooks.request_ragdoll(h, 1.0f, 0.1f, true);
}

// ---- crouching ----

bool head_room_filter(object* obj, void* data) {
  // Answers false for what must not keep the human crouched: its own body, zones and the item it
  // holds, all of which can overlap the space above it.
  const human* h = static_cast<const human*>(data);
  if (!obj || obj == h) return false;
  if (obj->type == OBJECT_TYPE_ZONE) return false;
  return !(h->equipped_entry && obj->handle == h->equipped_entry->held);
}

}  // namespace

HOOK_TABLE_DEFINE(human_movement_hooks, g_hooks, DEFAULTS);

bool human_group_plays(const human* h, int group) {
  anim_controller* c = controller_of(h);
  return c && anim_controller_find_slot(group, c) >= 0;
}

// Needs a controller, a known name and an occupied slot. The id is tested before the search so
// that an unknown name's negative id is not looked up.
bool human_action_plays(const human* h, const char* name) {
  anim_controller* c = controller_of(h);
  int id = anim_action_from_name(name);
  return c && id >= 0 && anim_controller_find_slot(id, c) >= 0;
}

human_movement_hooks& human_movement_hooks_get() { return g_hooks; }
void human_movement_hooks_reset() { g_hooks = DEFAULTS; }

int human_airborne_frames() { return g_airborne_frames; }
void human_airborne_frames_clear() { g_airborne_frames = 0; }

// The checks run from refusals to side effects to the actual change. The side effects on flags and
// direction happen even when a live ragdoll then keeps the old mode.
void human_set_move_mode(human* h, int mode, int kind) {
  if (!h) return;
  bool npc = is_npc(h);
  // A living NPC in cover accepts only kinds 16 to 27: kind 0 is refused, 18 passes. To take it
  // out of cover, movement_state has to change before the mode is set.
  if (npc && !h->is_dead() && h->movement_state == HUMAN_ACTION_COVER &&
      (kind < HUMAN_KIND_COVER_FIRST || kind > HUMAN_KIND_PLAYER_LAST))
    return;
  if (npc && (h->human_flags[1] & HUMAN_F1_ON_LADDER) && mode == HUMAN_MODE_STOPPED) return;
  // The mark outlives this call: it selects the NPC's jumping fall limits and turns the end of a
  // path into a launch instead of a stop.
  if (mode == HUMAN_MODE_AIRBORNE && kind == HUMAN_KIND_LAUNCH && g_hooks.path_exists(h) && !jumping(h) &&
      g_hooks.path_has_jump_link(h))
    h->human_state_flags |= HUMAN_STATE_SCRIPTED_JUMP;
  if (mode == HUMAN_MODE_AIRBORNE && kind == HUMAN_KIND_LONG_FALL) {
    // The direction is taken from the body's velocity as the long fall is entered, so it reflects
    // the motion the human had at that moment.
    h->move_direction = ground_direction(body_velocity(h));
    h->human_state_flags |= HUMAN_STATE_LONG_FALL | HUMAN_STATE_LONG_FALL_2;
  }
  // While the ragdoll is in state 1 or 2, both mode and kind stay as they are; the ragdoll mode
  // itself is the one request let through.
  bool ragdoll_live = (h->ragdoll_state == 1 || h->ragdoll_state == 2) && mode != HUMAN_MODE_RAGDOLL;
  if (!ragdoll_live) {
    // Start point, start time and previous mode are recorded on a real change only. Going from
    // rising to past-safe within the airborne mode changes just the kind and keeps them.
    if (mode != h->move_mode) {
      if (mode == HUMAN_MODE_PATH || mode == HUMAN_MODE_PATH_2) {
        h->move_start = h->position;
        timestamp_set(h->move_start_time, 0);
      }
      if (mode == HUMAN_MODE_STOPPED) vector3_zero(h->move_direction);
      h->previous_move_mode = h->move_mode;
      h->move_mode = mode;
    }
    h->move_kind = kind;
  }
  // Tests the mode that resulted, not the one asked for. Modes 2 to 5 keep the path, so it
  // survives take-off and flight and finish_landing can return to it; the others release it.
  if (h->move_mode < HUMAN_MODE_PATH || h->move_mode > HUMAN_MODE_AIRBORNE) {
    h->path_node = -1;
    g_hooks.path_release(h);
  }
}

// The speed has no keep value: a -1.0 is stored as it is, so a caller that wants the old speed
// must pass it back in.
void human_set_action_state(human* h, int state, int sub_state, float desired_speed) {
  if (!h) return;
  if (state != -1) h->movement_state = state;
  if (sub_state != -1) h->action_sub_state = sub_state;
  h->desired_speed = desired_speed;
}

void human_apply_move_input(human* h, float x, float z, bool sprint, bool hold) {
  if (!h) return;
  const human_heading_request& request = h->heading_request;
  // A pending heading action of these kinds overrides the stick. It also forces the hold, except
  // while a landing action plays.
  if (request.action_group != -1 && (request.kind == 0 || request.kind == HEADING_KIND_HOLDS)) {
    x = z = 0.0f;
    if (!group_plays(h, HUMAN_GROUP_LANDING)) hold = true;
  }
  float m = x * x + z * z;
  // A released stick leaves move_input at its last direction, which also avoids dividing by zero.
  // A stick of (0.3, 0.4) has m = 0.25 and length 0.5, giving (0.6, 0.8).
  if (m > 0.0f) {
    float length = std::sqrt(m);
    h->move_input = vector2{x / length, z / length};
  }
  // During a jump the sub-state is not chosen anew. A sprint is kept alive by the button or its
  // 300 ms hold-over and then drops to a run.
  if (h->movement_state == HUMAN_ACTION_JUMP_START || h->movement_state == HUMAN_ACTION_AIRBORNE) {
    if (sprint)
      timestamp_set(h->sprint_timer, HUMAN_SPRINT_HOLD_MS);
    else if (h->action_sub_state == HUMAN_SUB_SPRINT && ran_out(h->sprint_timer))
      h->action_sub_state = HUMAN_SUB_RUN;
    return;
  }
  // Sprinting needs an upright human. Standing up can fail for its retry timer or for lack of head
  // room, so the crouch state is read again and the sprint is given up if it is still 1.
  if (sprint && !hold && h->action_sub_state != HUMAN_SUB_SPRINT) {
    if (h->crouch_state == 1) human_try_uncrouch(h);
    if (h->crouch_state == 1)
      sprint = false;
    else
      g_hooks.player_set_zoom_mode(h, 1);
  }
  if (!sprint || hold) {
    // Undoes the zoom mode set when the sprint began. It must run before the sub-state changes
    // below, since the old sprint sub-state is what identifies the end of a sprint.
    if (h->action_sub_state == HUMAN_SUB_SPRINT && g_hooks.player_zoom_mode(h) != 0 && !g_hooks.turret_keeps_zoom(h)) {
      g_hooks.player_set_zoom_mode(h, 0);
      if (h->is_local_player) g_hooks.camera_view_normal();
    }
    if (hold) {
      h->action_sub_state = HUMAN_SUB_STILL;
      return;
    }
  }
  // For 300 ms after the last sprint input the stick counts as fully deflected, so letting go
  // passes through a run before standing still.
  if (!ran_out(h->sprint_timer)) m = 1.0f;
  int sub_state = HUMAN_SUB_WALK;
  if (sprint) {
    sub_state = HUMAN_SUB_SPRINT;
    timestamp_set(h->sprint_timer, HUMAN_SPRINT_HOLD_MS);
  } else if (m > HUMAN_WALK_RUN_THRESHOLD) {
    // Both sides are squared, so no root is needed: a deflection of 0.5 gives 0.25 and walks, one
    // of 0.7 gives 0.49 and runs.
    sub_state = HUMAN_SUB_RUN;
  } else if (m == 0.0f) {
    // A released stick stands still (after the sprint hold-over has run out).
    sub_state = HUMAN_SUB_STILL;
  }
  if (timestamp_valid(h->sprint_timer) && timestamp_elapsed(h->sprint_timer)) timestamp_set(h->sprint_timer, 0);
  human_set_action_state(h, -1, sub_state, h->desired_speed);
}

void human_update_move(human* h) {
  if (!h) return;
  switch (h->move_mode) {
    case HUMAN_MODE_PATH:
      // The path is advanced even for a human in a vehicle, but its end then changes nothing here.
      if (!g_hooks.path_advance(h) || h->vehicle_handle != OBJECT_HANDLE_NONE) return;
      if (jumping(h))
        human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_LAUNCH);
      else
        human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
      human_set_action_state(h, HUMAN_ACTION_ON_FOOT, HUMAN_SUB_STILL, -1.0f);
      if (is_player(h)) human_set_move_mode(h, HUMAN_MODE_DIRECT, HUMAN_KIND_PLAIN);
      return;
    case HUMAN_MODE_TAKE_OFF:
      // One kind per call: the first two calls move through kinds 1 and 2, and from kind 3 on the
      // launch is tried on each call until the human leaves the ground.
      if (h->move_kind == HUMAN_KIND_TAKE_OFF_1) {
        human_set_move_mode(h, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_TAKE_OFF_2);
      } else if (h->move_kind == HUMAN_KIND_TAKE_OFF_2) {
        h->movement_state = HUMAN_ACTION_JUMP_START;
        human_set_move_mode(h, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_TAKE_OFF_3);
      } else if (h->move_kind == HUMAN_KIND_TAKE_OFF_3) {
        human_launch_jump(h);
      }
      return;
    case HUMAN_MODE_AIRBORNE: human_update_airborne(h); return;
    case HUMAN_MODE_RAGDOLL: g_hooks.ragdoll_step(h); return;
    default: return;
  }
}

// Called repeatedly during kind 3, it leaves the ground in one of two ways: once the take-off
// actions no longer hold it, or at the marker inside a take-off action that still plays.
void human_launch_jump(human* h) {
  if (!h) return;
  bool waits = (h->human_state_flags & HUMAN_STATE_WAIT_FOR_TAKE_OFF) || !g_hooks.render_instance_ready(h);
  // The flag uses up one call: when nothing waits it is cleared here, and the test of the take-off
  // groups comes with the next call.
  if (h->human_flags[1] & HUMAN_F1_JUMP_BY_TAKE_OFF) {
    if (!waits) h->human_flags[1] &= ~HUMAN_F1_JUMP_BY_TAKE_OFF;
  } else if (!group_plays(h, HUMAN_GROUP_TAKE_OFF) && !(group_plays(h, HUMAN_GROUP_TAKE_OFF_2) && waits)) {
    leave_ground(h, h->desired_speed);
  }
  anim_controller* c = controller_of(h);
  // The mode test keeps a marker from launching a human that is not in take-off. This way out
  // stores -1 as the desired speed, while the one above keeps the current speed.
  if (h->move_mode == HUMAN_MODE_TAKE_OFF && group_plays(h, HUMAN_GROUP_TAKE_OFF) &&
      anim_controller_marker_triggered(HUMAN_GROUP_TAKE_OFF, c, anim_standard_marker(13)))  // "release movement"
    leave_ground(h, -1.0f);
}

void human_update_airborne(human* h) {
  if (!h || h->is_dead()) return;
  // Falling is negative. Without a controller the speed reads 0, so such a human does not advance
  // to the past-safe or past-fatal kinds.
  float vy = h->controller ? character_proxy_get_velocity(h->controller).y : 0.0f;
  ++g_airborne_frames;
  switch (h->move_kind) {
    case HUMAN_KIND_LAUNCH:
      // Cover is left before movement_state is overwritten below, as that state is what shows the
      // player is in cover.
      if (is_player(h) && h->movement_state == HUMAN_ACTION_COVER) g_hooks.leave_cover(h);
      h->human_state_flags |= HUMAN_STATE_AIRBORNE;
      human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_RISING);
      h->movement_state = HUMAN_ACTION_AIRBORNE;
      return;
    case HUMAN_KIND_RISING:
      h->human_state_flags |= HUMAN_STATE_AIRBORNE;
      // With a safe speed of 10, a vy of -12 moves an NPC on and -9 does not. Players stay in the
      // rising kind here.
      if (is_npc(h) && vy < -human_get_safe_fall_speed(h, true))
        human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_PAST_SAFE);
      h->movement_state = HUMAN_ACTION_AIRBORNE;
      return;
    case HUMAN_KIND_PAST_SAFE:
      h->human_state_flags |= HUMAN_STATE_AIRBORNE;
      // The fatal limit is tested from the step after the safe one was passed, so even a very fast
      // fall spends a step in this kind.
      if (vy < -human_get_fatal_fall_speed(h, true)) human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_PAST_FATAL);
      h->movement_state = HUMAN_ACTION_AIRBORNE;
      return;
    case HUMAN_KIND_PAST_FATAL: h->human_state_flags |= HUMAN_STATE_AIRBORNE; return;
    case HUMAN_KIND_LONG_FALL: long_fall_step(h); return;
    case HUMAN_KIND_LANDING: finish_landing(h); return;
    default: return;
  }
}

void human_apply_air_drag(human* h) {
  if (!h || h->current_speed < AIR_DRAG_MIN_SPEED) return;
  // The line from the feet position to the eye stands for the body's axis; its angle to the travel
  // direction decides the drag.
  vector3 e = vector3_normalized_safe(human_eye(h) - h->position);
  vector3 u = h->ballistic_velocity;
  // A zero vector has no direction to normalize. The substitute does not affect the result, since
  // the final velocity is the zero ballistic velocity times a factor.
  if (vector3_is_zero(u))
    u = vector3{1.0f, 0.0f, 0.0f};
  else
    vector3_normalize(u);
  // The absolute value treats head first and feet first alike. An f of 1 gives a terminal speed of
  // 200, 0 gives 120 and 0.5 gives 160.
  float f = std::fabs(vector3_dot(e, u));
  float terminal = TERMINAL_SPEED_UPRIGHT * f + TERMINAL_SPEED_FLAT * (1.0f - f);
  // Flat at speed 50 with a step of 1/30 s: 9.8 / (14400 * 0.44704) is about 0.00152, times 50 /
  // 30 about 0.0025, so the factor is about 0.9975. Velocity is rebuilt from ballistic_velocity
  // each time, not from its own last value.
  float factor = 1.0f + (-9.8f / (terminal * terminal * 0.44704f)) * h->current_speed * frame_time_step();
  h->velocity = h->ballistic_velocity * factor;
}

// For a player the jumping argument has no effect and the backpack factor scales the limit; for an
// NPC the jumping limit needs both the argument and the scripted jump mark.
float human_get_safe_fall_speed(const human* h, bool jumping_variant) {
  if (!h) return 0.0f;
  const character_tweak_values& t = g_character_tweaks;
  if (is_player(h)) return t.player_safe_fall_speed * multiplayer_services_get().backpack_jump_factor(h);
  return jumping_variant && jumping(h) ? t.npc_safe_jumping_fall_speed : t.npc_safe_fall_speed;
}

float human_get_fatal_fall_speed(const human* h, bool jumping_variant) {
  if (!h) return 0.0f;
  const character_tweak_values& t = g_character_tweaks;
  if (is_player(h)) return t.player_fatal_fall_speed * multiplayer_services_get().backpack_jump_factor(h);
  return jumping_variant && jumping(h) ? t.npc_fatal_jumping_fall_speed : t.npc_fatal_fall_speed;
}

void human_crouch(human* h) {
  if (!h || !g_hooks.render_instance_ready(h)) return;
  // Clears the wait left by an earlier attempt to stand, so a new attempt need not sit out the
  // rest of the 600 ms.
  timestamp_set(h->uncrouch_timer, 0);
  h->crouch_state = 1;
  if (!is_player(h)) return;
  if (h->is_local_player && !g_hooks.camera_overridden() && g_hooks.camera_mode() == HUMAN_CAMERA_MODE_STANDING)
    g_hooks.camera_set_mode(HUMAN_CAMERA_MODE_CROUCHED, HUMAN_CAMERA_CROUCH_BLEND);
  if (h->movement_state == HUMAN_ACTION_COVER) {
    // The kind is written directly, without the rules of human_set_move_mode. A 19 ends as 18,
    // since the second test looks for 17 only.
    if (h->move_kind == 19) h->move_kind = 18;
    if (h->move_kind == 17) h->move_kind = 16;
  }
}

void human_try_uncrouch(human* h) {
  if (!h || !ran_out(h->uncrouch_timer)) return;
  bool cover_crouch = h->movement_state == HUMAN_ACTION_COVER && (h->human_flags[2] & HUMAN_F2_COVER_CROUCH);
  if (h->crouch_state == 1 && !cover_crouch) {
    // Started before the cast, so a blocked attempt also waits: an input that asks on each frame
    // costs at most one cast per 600 ms.
    timestamp_set(h->uncrouch_timer, HUMAN_UNCROUCH_RETRY_MS);
    physics_ray_request r;
    // With the radius of 0.36 the sweep covers heights from about 0.64 to 1.66 above the human's
    // position.
    r.from = h->position + vector3{0.0f, 1.0f, 0.0f};
    r.to = h->position + vector3{0.0f, 1.3f, 0.0f};
    r.radius = HUMAN_HEAD_ROOM_RADIUS;
    r.filter_info = COLLISION_INFO_HUMAN;
    r.filter_callback = head_room_filter;
    r.filter_data = h;
    physics_hit_list hits;
    if (!physics_linear_cast(&r, &hits)) {
      if (anim_controller* c = controller_of(h)) {
        anim_fade_out_action(HUMAN_GROUP_SHUFFLE_LEFT, c, SHUFFLE_FADE_FRAMES);
        anim_fade_out_action(HUMAN_GROUP_SHUFFLE_RIGHT, c, SHUFFLE_FADE_FRAMES);
      }
      h->crouch_state = 0;
    } else if (is_player(h)) {
      // The cast has just reported a hit, so entry 0 exists; its object can still fail to resolve,
      // hence the null test.
      object* first = object_from_handle(hits[0].object);
      if (first && first->type == OBJECT_TYPE_VEHICLE)
        character_vehicle_services_get().escape_from_under_vehicle(h, first);
    }
  }
  if (is_player(h) && h->is_local_player && !g_hooks.camera_overridden() &&
      g_hooks.camera_mode() == HUMAN_CAMERA_MODE_CROUCHED)
    g_hooks.camera_previous_mode(HUMAN_CAMERA_CROUCH_BLEND);
}
