/*
 * Runs one frame of every player that has an animation controller, and removes players from the
 * world. player_update is the sequence: respawn and status first, then squads, zoom, shakes and
 * look, then the bone modifiers, and towards the end the human think step and the pickups. Several
 * steps pace themselves by timestamps kept on the player, so they do their work only on some
 * frames. The order matters for the lean: player_update_bone_modifiers empties its slot and
 * player_update_leans fills it again. Play time, the side-seat blend and district tracking run in
 * single player only.
 */
#include "characters/player_update.h"

#include <algorithm>
#include <cmath>

#include "app/gameflow.h"
#include "base/clock.h"
#include "base/console.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_pose.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_damage.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_passes.h"
#include "characters/human_queries.h"
#include "characters/human_vehicle.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "characters/player_finds.h"
#include "characters/player_interaction.h"
#include "characters/player_life.h"
#include "characters/player_pickups.h"
#include "characters/player_progress.h"
#include "characters/player_respawn.h"
#include "characters/player_resupply.h"
#include "characters/player_squads.h"
#include "physics/character_proxy.h"
#include "physics/ragdoll_slots.h"
#include "services/interface_services.h"
#include "world/districts.h"
#include "world/level_objects/bomb_tag_node.h"
#include "world/world.h"

namespace {

// The console's bone-transform toggle: the lean modifier is set even without a lean.
bool g_bone_transforms = false;
void bone_transforms_command() {
  g_bone_transforms = console_bool_variable(g_bone_transforms, "Bone_transforms", "the player's lean modifier");
}
[[maybe_unused]] const console_command* const BONE_TRANSFORMS_COMMAND =
    console_command_create("Bone_transforms", "Keeps the player's lean bone modifier on while standing or in cover", 0,
                           bone_transforms_command);

constexpr float SPRINT_SHAKE_SPEED = 2.0f;
constexpr float SPRINT_SHAKE_CURRENT = 4.5f;
constexpr float SPRINT_SHAKE_SCALE = 0.125f;
constexpr float RUN_SHAKE_SPEED = 0.5f;
constexpr float RUN_SHAKE_SCALE = 4.5f;
constexpr float SLIDE_SHAKE_SCALE = 7.0f;
constexpr float LOOK_DOWN_MOVING_SCALE = 2.5f;
constexpr float LOOK_DOWN_MOVING_SPEED = 0.01f;
constexpr float LOOK_TARGET_DISTANCE = 10000.0f;

uint32_t g_last_play_time_ms = 0;

int anim_handle(const player* p) {
  const anim_controller* c = p ? human_anim_controller(p) : nullptr;
  return c ? c->player : -1;
}

bool riding(const player* p) { return p->vehicle_handle != OBJECT_HANDLE_NONE; }

float approach(float value, float target, float step) {
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

// Every player of the world in list order.
void for_each_player(void (*visit)(player* p, float frame_time), float frame_time) {
  world& w = world_main();
  if (!w.objects) return;
  const world_object_list& list = w.subtype_lists[OBJECT_SUBTYPE_PLAYER];
  for (int i = 0; i < list.count; ++i) {
    human* h = human_of(w.objects[list.items[i]]);
    player* p = h && h->subtype == OBJECT_SUBTYPE_PLAYER ? dynamic_cast<player*>(h) : nullptr;
    // A player without an animation controller is passed over entirely, by the update and the rig
    // pass alike.
    if (p && human_anim_controller(p)) visit(p, frame_time);
  }
}

void end_zoom(player* p, bool smooth) {
  // Stored before player_leave_zoom and the reset below, so it holds the mode being left.
  p->previous_zoom_mode = p->zoom_mode;
  player_leave_zoom(p);
  p->zoom_mode = 0;
  (void)smooth;  // missing: the camera views' blend; "normal" is applied at once either way.
  if (p->is_local_player) human_movement_hooks_get().camera_view_normal();
}

void radiation_update(player* p) {
  if (!(p->player_flags & PLAYER_F_RADIATED) || p->radiation_level <= 0.0f) return;
  // missing: the radiation protection upgrade.
  // A dead player's exposure ends: its loop stops and the end sound plays (only the local player
  // is ever exposed).
  if (p->is_dead()) {
    player_stop_radiation();
    return;
  }
  // A timer never set lets the first hit through at once; after it the hits come at least
  // PLAYER_RADIATION_MS apart.
  if (timestamp_valid(p->radiation_timer) && !timestamp_elapsed(p->radiation_timer)) return;
  human_apply_damage(p, nullptr, p->radiation_level, PLAYER_RADIATION_HIT_KIND, nullptr, nullptr, true, false);
  timestamp_set(p->radiation_timer, PLAYER_RADIATION_MS);
}

// Entries beyond the held count fade by a fixed step each frame and go at 0.
void attached_effects_update(player* p) {
  if (human_is_protected_character(p)) {
    for (player_attached_effect& e : p->attached_ring) e = {};
    p->attached_count = p->attached_head = p->attached_held = 0;
    return;
  }
  for (int i = p->attached_held; i < p->attached_count; ++i) {
    // The ring starts at attached_head and the held entries come first, so fading begins at
    // attached_held. The index wraps: with the head on the last slot, entry 1 lies in slot 0.
    player_attached_effect& e = p->attached_ring[(p->attached_head + i) % PLAYER_ATTACHED_EFFECTS];
    if (e.effect == OBJECT_HANDLE_NONE) continue;
    e.alpha -= PLAYER_EFFECT_FADE_PER_FRAME;
    // missing: the effect objects' colour from the fade; a faded entry only lets its effect go.
    if (e.alpha <= 0.0f) e = {};
  }
}

// The side-seat blend runs in while the player sits on a vehicle's left side and out otherwise.
// MINIMAL: the activities subsystem: the rail activity; riding it never blends in.
void side_seat_update(player* p) {
  const bool side = human_vehicle_seat_on_left_side(p);
  if (side && !player_side_seat_blend_is_in()) player_side_seat_blend_in();
  if (!side && player_side_seat_blend_is_in()) player_side_seat_blend_out();
}

void district_update(player* p) {
  const uint32_t district = district_handle_at(p->position);
  if (district == p->message_district) return;
  interface_services_get().district_message(district);
  p->message_district = district;
  progress_block_track_district(&p->meta);
}

void shakes_update(player* p) {
  human_movement_hooks& movement = human_movement_hooks_get();
  if (riding(p) || movement.camera_target() != p->handle) return;
  // Only downward speed shakes: sinking at 3.5 m/s gives 0.5, 7 m/s or more gives 1, moving up
  // gives 0. It comes on top of the state's shake below, not in place of it.
  if (p->controller && (p->controller->flags & CHARACTER_SLIDING))
    movement.camera_shake("slope_slide", std::clamp(-p->velocity.y / SLIDE_SHAKE_SCALE, 0.0f, 1.0f));
  const player_shake shake = player_state_shake(p);
  if (shake.name) movement.camera_shake(shake.name, shake.intensity);
}

// The local player looks along its forward, or along the camera while alert.
void look_update(player* p) {
  const bool alert = timestamp_valid(p->status.timers[HUMAN_STATUS_ALERT_TIMER]) &&
                     !timestamp_elapsed(p->status.timers[HUMAN_STATUS_ALERT_TIMER]);
  const int mode = player_hooks_get().camera_mode();
  vector3 direction = p->orientation.forward;
  bool aim = alert;
  // Only camera modes 0 and 10 turn the look to the camera. In mode 1, or any other, an alert
  // player still aims, but along its own forward.
  if ((mode == 0 || mode == 10 || mode == 1) && alert && mode != 1) {
    direction = player_hooks_get().camera_forward();
    aim = true;
  }
  human_set_look_target(p->position + direction * LOOK_TARGET_DISTANCE, p, aim, -1.0f);
}

void destroy_one(player* p) {
  if (p->ragdoll_slot >= 0 && ragdoll_release(p->ragdoll_slot)) p->ragdoll_slot = -1;
  p->ragdoll_state = 0;
  // Has to come before the handles are cleared, since the dismissal finds the squads through them.
  // It works on the local player's squads whoever is passed, hence the test.
  if (p == local_player_get()) player_ally_squads_dismiss(p);
  p->ally_squads[0] = p->ally_squads[1] = OBJECT_HANDLE_NONE;
  object_destroy(p, &world_main(), false);
}

}  // namespace

void players_update_pass(float frame_time) { for_each_player(player_update, frame_time); }

void players_rig_update_pass(float frame_time) {
  for_each_player([](player* p, float t) { human_update_rig(p, t); }, frame_time);
}

void players_destroy_all() {
  world& w = world_main();
  if (w.objects) {
    const world_object_list& list = w.subtype_lists[OBJECT_SUBTYPE_PLAYER];
    // From the end, since destroying a player can shorten the list being walked.
    for (int i = list.count - 1; i >= 0; --i)
      if (player* p = player_from_handle(w.objects[list.items[i]]->handle)) destroy_one(p);
  }
  // Only after the loop: destroy_one compares with the local player to decide whether the squads
  // are dismissed.
  player_forget_local();
  player_side_seat_blend_reset();
}

bool player_list_has_vehicle(object_handle vehicle) {
  const world& w = world_main();
  // Without the OBJECT_HANDLE_NONE test any player on foot would match, as that is the handle it
  // carries.
  if (!w.objects || vehicle == OBJECT_HANDLE_NONE) return false;
  const world_object_list& list = w.subtype_lists[OBJECT_SUBTYPE_PLAYER];
  for (int i = 0; i < list.count; ++i) {
    const human* h = human_of(w.objects[list.items[i]]);
    if (h && h->vehicle_handle == vehicle) return true;
  }
  return false;
}

void player_remove(player* p) {
  if (p) destroy_one(p);
}

void player_update_bone_modifiers(player* p) {
  const int handle = anim_handle(p);
  if (handle < 0) return;
  // Both slots are emptied before the bone is looked up, so the last frame's lean doesn't linger
  // when no new one is set or the lookup fails.
  anim_player_clear_modifier_slot(handle, PLAYER_HEAD_LOOK_SLOT);
  anim_player_clear_modifier_slot(handle, PLAYER_LEAN_SLOT);
  const int bone = anim_player_find_bone(handle, PLAYER_HEAD_LOOK_BONE);
  if (bone < 0 || !anim_player_alloc_bones(handle)) return;
  // The offset is reset to no turn at all: a rotation that leaves the animated head as it is (the
  // bone keeps its place under its parent).
  anim_player_set_modifier(handle, ANIM_MODIFIER_ROTATE_AFTER, bone, PLAYER_HEAD_LOOK_SLOT, matrix43{}, nullptr, 1.0f);
}

void player_update_leans(player* p, float frame_time) {
  if (!p) return;
  // The step is frame_time itself, so the lean moves by one unit per second, both into cover and
  // out of it.
  p->cover_lean =
      approach(p->cover_lean, p->movement_state == HUMAN_ACTION_COVER ? PLAYER_COVER_LEAN : 0.0f, frame_time);
  float target = 0.0f;
  if (p->human_flags[1] & HUMAN_F1_AIM_AT_LOOK_TARGET) {
    // Only the pitch beyond PLAYER_LOOK_DOWN_PITCH counts: 0.1 over it gives a target of 0.1, or
    // 0.25 while moving. Steering to a standstill leaves desired_speed at -1, below the moving
    // threshold.
    target = std::max(0.0f, player_hooks_get().camera_pitch() - PLAYER_LOOK_DOWN_PITCH);
    if (p->desired_speed > LOOK_DOWN_MOVING_SPEED) target *= LOOK_DOWN_MOVING_SCALE;
  }
  p->look_down_lean = approach(p->look_down_lean, target, PLAYER_LOOK_DOWN_RATE * frame_time);
  const int handle = anim_handle(p);
  const bool leaning = p->cover_lean != 0.0f || p->look_down_lean != 0.0f;
  const bool forced =
      g_bone_transforms && (p->movement_state == HUMAN_ACTION_ON_FOOT || p->movement_state == HUMAN_ACTION_COVER);
  if ((!leaning && !forced) || handle < 0 || !anim_player_alloc_bones(handle)) return;
  // Cover wins until its lean has run back to exactly 0, which approach reaches because it never
  // oversteps. With the console toggle alone both leans are 0, and the row is set with no offset.
  const bool cover = p->cover_lean != 0.0f;
  const vector3 towards = cover ? p->cover.normal : player_hooks_get().camera_forward();
  const float amount = cover ? p->cover_lean : p->look_down_lean * PLAYER_LOOK_DOWN_LEAN_SCALE;
  matrix43 m;
  matrix33_from_euler(m.orientation, 0.0f, 0.0f, vector3_heading_difference(p->orientation.forward, towards));
  // The offset modifier moves the root by the row's position: `amount` metres along that heading.
  m.position = m.orientation.forward * amount;
  anim_player_set_modifier(handle, ANIM_MODIFIER_OFFSET, 0, PLAYER_LEAN_SLOT, m, nullptr, 1.0f);
}

void player_trail_update(player* p) {
  if (timestamp_valid(p->trail_timer) && timestamp_time_since(p->trail_timer) < PLAYER_TRAIL_MS) return;
  // Read before the timer restarts below; the first point has no predecessor and gets the full
  // interval.
  const int32_t elapsed = timestamp_valid(p->trail_timer) ? timestamp_time_since(p->trail_timer) : PLAYER_TRAIL_MS;
  timestamp_set(p->trail_timer, 0);
  p->trail[p->trail_index] = {p->position, elapsed};
  p->trail_index = (p->trail_index + 1) % PLAYER_TRAIL_POINTS;
}

void player_update_status(player* p, float) {
  player_trail_update(p);
  player_resupply_update(p);
  player_action_node_update(p);
  radiation_update(p);
  attached_effects_update(p);
  if (game_is_multiplayer()) return;
  const uint32_t now = game_clock_ms();
  // The first frame and a clock that went back add nothing and only set the new start; going from
  // 5000 to 5016 adds 16 ms.
  if (g_last_play_time_ms != 0 && now > g_last_play_time_ms)
    player_meta_count_play_time(&p->meta, now - g_last_play_time_ms);
  g_last_play_time_ms = now;
  side_seat_update(p);
  district_update(p);
}

void player_zoom_update(player* p) {
  if (p->is_local_player && p->is_dead() && p->zoom_mode != 0) {
    end_zoom(p, true);
    return;
  }
  // Outside modes 2 and 3 the grace timer is unset, so a new zoom starts with a fresh one.
  if (p->zoom_mode != 2 && p->zoom_mode != 3) {
    p->zoom_air_timer = timestamp{};
    return;
  }
  // The body's velocity of the last physics step.
  const bool airborne = p->controller && !human_on_ground(p) && !riding(p) &&
                        std::fabs(p->loco.body_velocity.y) > PLAYER_AIRBORNE_VERTICAL_SPEED;
  const bool falling = p->move_mode == HUMAN_MODE_TAKE_OFF;
  // The timer restarts on each frame that is neither airborne nor a take-off, so it runs out only
  // after an unbroken PLAYER_ZOOM_AIR_GRACE_MS in the air. Riding and slow vertical movement don't
  // count as airborne. A take-off ends the zoom without waiting, unless the timer is still unset,
  // when this frame only starts it.
  if ((!airborne && !falling) || !timestamp_valid(p->zoom_air_timer)) {
    human_refresh_alert_timer(p, PLAYER_ZOOM_ALERT_MS, false);
    timestamp_set(p->zoom_air_timer, PLAYER_ZOOM_AIR_GRACE_MS);
  } else if (falling || timestamp_elapsed(p->zoom_air_timer)) {
    end_zoom(p, false);
    p->zoom_air_timer = timestamp{};
  }
}

void player_idle_action_update(player* p) {
  if (timestamp_valid(p->idle_action_timer) && !timestamp_elapsed(p->idle_action_timer)) return;
  // MINIMAL: the front end and menus subsystem: the full-screen videos; none is ever playing.
  anim_controller* c = human_anim_controller(p);
  if (c && !human_action_group_playing(p, PLAYER_IDLE_ACTION_GROUP))
    anim_play_action(c, PLAYER_IDLE_ACTION, PLAYER_IDLE_ACTION_GROUP, 0, 1.0f, 1.0f);
  // Restarted even when nothing was played, so a busy group or a missing controller is tried again
  // only after a full interval.
  timestamp_set(p->idle_action_timer, PLAYER_IDLE_ACTION_MS);
}

// The first match wins, so the order is a priority. Sprinting needs both the asked and the reached
// speed, and in the air it falls through to the cases below. Standing is what remains, also for
// the -1 that steering leaves in desired_speed.
player_shake player_state_shake(const player* p) {
  if ((p->player_flags & PLAYER_F_SPRINTING) && p->desired_speed > SPRINT_SHAKE_SPEED &&
      p->current_speed > SPRINT_SHAKE_CURRENT && p->move_mode != HUMAN_MODE_TAKE_OFF &&
      p->move_mode != HUMAN_MODE_AIRBORNE)
    return {"player_sprinting", p->desired_speed * SPRINT_SHAKE_SCALE};
  if (p->zoom_mode == 3) return {"player_zooming", p->crouch_state == 1 ? 0.5f : 1.0f};
  if (p->desired_speed > RUN_SHAKE_SPEED) return {"player_running", p->desired_speed / RUN_SHAKE_SCALE};
  return {"player_standing", 1.0f};
}

// Works by samples: the first call only stores the position and starts the timer, calls in between
// change nothing, and once the timer runs out the distance from the stored position is judged. A
// negative vehicle_speed never counts as parked.
void player_parked_check(player* p, float vehicle_speed) {
  if (!timestamp_valid(p->parked_timer)) {
    timestamp_set(p->parked_timer, PLAYER_PARKED_CHECK_MS);
    p->player_flags &= ~PLAYER_F_PARKED;
    p->parked_position = p->position;
    return;
  }
  if (!timestamp_elapsed(p->parked_timer)) return;
  p->player_flags &= ~PLAYER_F_PARKED;
  const vector3 before = p->parked_position;
  p->parked_position = p->position;
  timestamp_set(p->parked_timer, PLAYER_PARKED_CHECK_MS);
  const bool seated = riding(p) && p->movement_state == 9;
  if (seated && vehicle_speed >= 0.0f && vehicle_speed <= PLAYER_PARKED_SPEED &&
      vector3_distance(before, p->position) < PLAYER_PARKED_DISTANCE) {
    p->player_flags |= PLAYER_F_PARKED;
    timestamp_set(p->parked_timer, PLAYER_PARKED_RECHECK_MS);
  }
}

void player_update(player* p, float frame_time) {
  if (!p) return;
  // Cleared before the destruction test, so a player on its way out stays marked inactive.
  p->human_flags[1] &= ~HUMAN_F1_ACTIVE;
  if (p->is_being_destroyed()) return;
  p->human_flags[1] |= HUMAN_F1_ACTIVE;
  // The game flow's step after the death sequence brings the local player back.
  player_respawn_step(p);
  player_update_status(p, frame_time);
  player_update_play_statistics(p);
  // An unset timer counts as due. It restarts for whichever player is updated, though the squads
  // are handled for the local one alone.
  if (timestamp_elapsed(p->squad_check_timer) || !timestamp_valid(p->squad_check_timer)) {
    if (p == local_player_get()) player_ally_squads_update(p);
    timestamp_set_random(p->squad_check_timer, PLAYER_SQUAD_CHECK_MIN_MS, PLAYER_SQUAD_CHECK_MAX_MS);
  }
  player_zoom_update(p);
  player_idle_action_update(p);
  shakes_update(p);
  if (p->is_local_player) look_update(p);
  player_update_interaction(p);
  player_update_bone_modifiers(p);
  player_update_leans(p, frame_time);
  player_update_cover_detection(p);
  human_think_update(p, frame_time);
  player_pickup_scan(p);
  // The bomb tags the local player walks over and the bomb his car drives over.
  if (p == local_player_get()) bftp_nodes_update();
  // A player in a vehicle is never seen moving: the parked check asks the vehicle, not him.
  player_parked_check(p, -1.0f);
}
