/*
 * Turns one-off requests into changes of a human's state fields, its animation layers and the
 * metrics log. A teleport first takes the human out of its vehicle and then goes through the same
 * placing routine as a direct placement, which leaves the human falling so that it can land. The
 * turret pose is a per-frame chain: the hook table supplies the turret's pose record, one step
 * updates the record and returns layer weights, and the animation controller receives them last.
 * Shuffle flags, weights and yaw offset live in that record between frames, so the step has to run
 * once per frame with that frame's time.
 */
#include "characters/human_services.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/gameflow.h"
#include "app/match_state.h"
#include "app/metrics.h"
#include "app/telemetry.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/math_scalar.h"
#include "base/timestamp.h"
#include "characters/action_node_claims.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_blend_tree.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_layers.h"
#include "characters/character_table.h"
#include "characters/equipment_services.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_instance.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_vehicle.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/standing_spot.h"
#include "characters/vehicle_services.h"
#include "physics/character_proxy.h"
#include "platform/physics/kit_system.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "world/inventory_items.h"
#include "world/ladder.h"
#include "world/level_objects/action_node.h"
#include "world/object_attach.h"

namespace {

// A jump with a launcher, a charge, a mine, a hammer or the singularity bomb in hand also unsets
// the second combat timer.
bool jump_clears_both_combat_timers(const human* h) {
  // An empty hand counts as none of the listed classes, so the caller falls through to its test of
  // the second timer.
  if (!h->equipped_entry || !h->equipped_entry->info) return false;
  const weapon_info* row = equipment_services_get().weapon_row_of_item(h->equipped_entry->info);
  constexpr int32_t CLASSES[] = {1, 3, 4, 7, 8, 14};  // launcher, thrown_charge, thrown_mine,
                                                      // melee_sledgehammer, melee_gutter, singularity_bomb
  const int32_t weapon_class = weapon_row_view_get(row).weapon_class;
  return std::find(std::begin(CLASSES), std::end(CLASSES), weapon_class) != std::end(CLASSES);
}

constexpr int HUMAN_GROUP_IDLE_VARIATION = 997;

// Neighbouring aim layers stand one band apart, so a yaw error of 0.218 lies halfway between the
// centre layer and the next one.
constexpr float BAND = 0.436325f;           // 25 degrees
constexpr float BAND_EDGE = 1e-5f;          // the rounding of two headings: an error on the edge stays in
constexpr float PITCH_UP_RANGE = 0.87265f;  // 50 degrees
constexpr float PITCH_DOWN_RANGE = 0.76793f;
constexpr float REACH_MARGIN = 0.87265f;
// These two values enclose pi by 0.001 on either side. Yaw bounds that both sit at pi are
// recognised by them, with room for rounding.
constexpr float FULL_TURN_LOW = 3.1405928f;
constexpr float FULL_TURN_HIGH = 3.1425927f;
// Larger than any sum of two wrapped angles, so as a reach limit it makes both out-of-reach tests
// true.
constexpr float FULL_TURN_REACH = 40.0f;
constexpr float SHUFFLE_RISE = 3.0f;
constexpr float SHUFFLE_FALL = 5.0f;
constexpr float SHUFFLE_SPEED_SCALE = 0.75f;
constexpr float SHUFFLE_TURN = 1.3f;
constexpr float TURRET_ENTRY_SETTLE = 0.2f;

human_turret_pose* no_turret(const human*) { return nullptr; }
int32_t no_name_id(const weapon_info*) { return 0; }

const human_services_hooks DEFAULTS{no_turret, no_name_id};
human_services_hooks g_hooks = DEFAULTS;

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }

float wrap_pi(float a) { return angle_wrap(a, -std::numbers::pi_v<float>); }

// Heading is measured about the vertical axis from +z towards +x: a forward of (1, 0, 0) gives
// pi/2.
float heading_of(const vector3& forward) { return float_atan2_safe(forward.x, forward.z); }

// Elevation above the ground plane, positive when the vector points up. Dividing by the horizontal
// length keeps it independent of the heading.
float pitch_of(const vector3& forward) {
  return float_atan2_safe(forward.y, std::sqrt(forward.x * forward.x + forward.z * forward.z));
}

// The layer number doubles as the slot group, so weight i goes to 205 + i. Only the centre layer,
// 207, receives the pitch as its blend tree input.
void apply_layers(human* h, const human_turret_aim& aim) {
  anim_controller* c = human_anim_controller(h);
  if (!c) return;
  for (int i = 0; i < 5; ++i)
    anim_controller_set_layer(c, aim.layers[i], 0, HUMAN_TURRET_LAYER_FIRST + i, HUMAN_TURRET_LAYER_FIRST + i);
  anim_controller_tree_set_input_now(HUMAN_TURRET_LAYER_FIRST + 2, c, aim.pitch);
}

// The operator's pose comes from the turret group's layers alone: the base state stops counting.
void use_turret_anim_group(human* h) {
  anim_controller* c = human_anim_controller(h);
  if (!c) return;
  c->anim_group = HUMAN_TURRET_ANIM_GROUP;
  if (c->base_slot) c->base_slot->weight = 0.0f;
}

// Both weights are sent on every posed step, zero included, because a shuffle that has ended must
// also be cleared from the controller.
void shuffle_layers(human* h, const human_turret_pose* t) {
  anim_controller* c = human_anim_controller(h);
  if (!c) return;
  anim_controller_set_layer(c, t->left_weight, 0x10, HUMAN_TURRET_SHUFFLE_LEFT_LAYER, HUMAN_TURRET_SHUFFLE_LEFT_LAYER);
  anim_controller_set_layer(c, t->right_weight, 0x10, HUMAN_TURRET_SHUFFLE_RIGHT_LAYER,
                            HUMAN_TURRET_SHUFFLE_RIGHT_LAYER);
}

// Stops one side at once: the sideways movement is cancelled along with the weight, otherwise the
// body would go on stepping in the last direction. The other side's flag and weight are untouched.
void end_shuffle(human* h, human_turret_pose* t, uint8_t flag) {
  t->flags &= static_cast<uint8_t>(~flag);
  vector3_zero(h->move_direction);
  if (flag == TURRET_SHUFFLING_LEFT)
    t->left_weight = 0.0f;
  else
    t->right_weight = 0.0f;
}

// Step 7: a running shuffle steps sideways and turns the turret's offset until it is in reach.
void step_shuffles(human* h, human_turret_pose* t, float y, float s, float low, float high, float dt) {
  // On a mount without yaw limits, the offset reaching its limit does not end a shuffle; only the
  // reach test or a change of sign in the yaw error does.
  const bool limits = (t->mount_flags & TURRET_MOUNT_YAW_LIMITS) != 0;
  const float speed = t->shuffle_speed * t->shuffle_factor * SHUFFLE_SPEED_SCALE;
  if (t->flags & TURRET_SHUFFLING_LEFT) {
    // The error has reached zero or changed sides, so a further step left would lead away from the
    // aim.
    if (y >= 0.0f) {
      end_shuffle(h, t, TURRET_SHUFFLING_LEFT);
    } else {
      // The weight rises by 3 per second but may not pass the share that the left aim layer has at
      // this error. With y = -0.2 the cap is 0.458. Since aim_layers subtracts this weight from
      // that layer, the cap keeps the difference from going negative.
      t->left_weight = std::min(t->left_weight + SHUFFLE_RISE * dt, std::clamp(y / -BAND, 0.0f, 1.0f));
      h->move_direction = -h->orientation.right;
      h->desired_speed = speed;
      // The offset moves at 1.3 / 0.75, about 1.73 radians per second, so a step of 0.1 s takes
      // 0.173 off it, down to the low limit at most.
      t->yaw_offset = std::max(t->yaw_offset - SHUFFLE_TURN * dt / SHUFFLE_SPEED_SCALE, t->mount_low_limit);
      // Tested after the offset has moved, so the step that arrives at the limit of a limited
      // mount also ends the shuffle.
      if (!(s < low && (!limits || t->yaw_offset > t->mount_low_limit))) end_shuffle(h, t, TURRET_SHUFFLING_LEFT);
    }
  } else if (t->left_weight > 0.0f) {
    // A weight left over without its flag fades by 5 per second: 0.5 is gone after 0.1 s.
    t->left_weight = std::max(0.0f, t->left_weight - SHUFFLE_FALL * dt);
  }
  if (t->flags & TURRET_SHUFFLING_RIGHT) {
    if (y <= 0.0f) {
      end_shuffle(h, t, TURRET_SHUFFLING_RIGHT);
    } else {
      // Mirror of the left side: the cap uses y / BAND, which is positive here.
      t->right_weight = std::min(t->right_weight + SHUFFLE_RISE * dt, std::clamp(y / BAND, 0.0f, 1.0f));
      h->move_direction = h->orientation.right;
      h->desired_speed = speed;
      t->yaw_offset = std::min(t->yaw_offset + SHUFFLE_TURN * dt / SHUFFLE_SPEED_SCALE, t->mount_high_limit);
      if (!(s > high && (!limits || t->yaw_offset < t->mount_high_limit))) end_shuffle(h, t, TURRET_SHUFFLING_RIGHT);
    }
  } else if (t->right_weight > 0.0f) {
    t->right_weight = std::max(0.0f, t->right_weight - SHUFFLE_FALL * dt);
  }
}

// Step 8: the five aim layers by the yaw error in bands of 25 degrees.
void aim_layers(human_turret_pose* t, float y, float s, float low, float high, human_turret_aim* out) {
  // Only the weights of the chosen band are written, so the array must come in zeroed, as
  // human_turret_aim's initialiser leaves it. At y = 0.109 the fraction is 0.25: centre 0.75 and
  // right 0.25, less whatever the right shuffle layer already contributes.
  float* w = out->layers;
  const bool may_shuffle = !(t->mount_flags & TURRET_MOUNT_NO_SHUFFLE);
  const bool limits = (t->mount_flags & TURRET_MOUNT_YAW_LIMITS) != 0;
  // A running right shuffle stays in this branch even beyond the band, so the far layer does not
  // cut in while the feet move. The fraction then exceeds 1, and the clamp at the end brings the
  // weights back into range.
  if ((y >= 0.0f && y <= BAND + BAND_EDGE) || (y > BAND && (t->flags & TURRET_SHUFFLING_RIGHT))) {
    const float f = y / BAND;
    w[2] = 1.0f - f;
    w[3] = f - t->right_weight;
  } else if (y > BAND) {
    // Raising the flag only announces the shuffle. step_shuffles has already run for this frame,
    // so the first sideways step comes with the next call.
    if (may_shuffle && s > high && (!limits || t->yaw_offset < t->mount_high_limit)) t->flags |= TURRET_SHUFFLING_RIGHT;
    // The second band blends right into far right: y = 0.6545 is half a band past the edge and
    // gives 0.5 to each.
    const float f = (y - BAND) / BAND;
    w[3] = 1.0f - f;
    w[4] = f;
  } else if (y >= -BAND - BAND_EDGE || (t->flags & TURRET_SHUFFLING_LEFT)) {
    // Dividing by the negative band turns a negative error into a positive fraction: y = -0.109
    // gives 0.25.
    const float f = y / -BAND;
    w[1] = f - t->left_weight;
    w[2] = 1.0f - f;
  } else {
    if (may_shuffle && s < low && (!limits || t->yaw_offset > t->mount_low_limit)) t->flags |= TURRET_SHUFFLING_LEFT;
    const float f = (y + BAND) / -BAND;
    w[0] = f;
    w[1] = 1.0f - f;
  }
  // Beyond two bands the far fraction passes 1 and its partner drops below 0. At y = 1.0 they are
  // 1.29 and -0.29, which become 1 and 0, so the far pose simply holds.
  for (int i = 0; i < 5; ++i) w[i] = std::clamp(w[i], 0.0f, 1.0f);
}

// A climber lets go before its take-off: the ladder plays its jump-off (left or right hand by the
// climbing pose) and releases the human, who then jumps from where it hangs.
void leave_ladder_for_jump(human* h) {
  human_ladder_jump_off(h);
  h->human_flags[1] &= ~HUMAN_F1_ON_LADDER;
}

}  // namespace

HOOK_TABLE_DEFINE(human_services_hooks, g_hooks, DEFAULTS);

human_services_hooks& human_services_hooks_get() { return g_hooks; }
void human_services_hooks_reset() { g_hooks = DEFAULTS; }

// Moves the human, or the vehicle it sits in, to a position. A position that is not finite is
// refused outright, while a bad orientation only falls back to the present one.
void human_place(human* h, const vector3& position, const matrix33& orientation) {
  if (!h || !vector3_is_finite(position)) return;
  const matrix33 facing = matrix33_is_finite(orientation) ? orientation : h->orientation;
  object* vehicle = h->vehicle_handle != OBJECT_HANDLE_NONE ? human_vehicle(h) : nullptr;
  if (vehicle) {
    // The vehicle takes the transform in the rider's place; the human's own action state and move
    // mode are left alone on this path.
    vehicle->set_transform(position, facing, true);
  } else {
    // A vehicle handle that names no vehicle places the human itself, its character proxy with it
    // (the controller would put it back where the proxy stands).
    human_set_transform(h, position, facing, true);
    // Off whatever moving car or platform it stood on: not carried on at its speed.
    if (h->controller) character_proxy_place(h->controller, position);
    human_set_body_velocity(h, vector3{});
    human_set_action_state(h, 1, 0, -1.0f);
    human_set_move_mode(h, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_TAKE_OFF_1);
    // The placed human takes off as from a jump and lands at the body's next ground contact. Placed
    // on the ground it never leaves it, so the fall that ends in the landing starts here: without
    // it the take-off ran on into the air state for good (the controller only lands a human it saw
    // falling).
    h->human_flags[0] |= HUMAN_F0_FALLING;
    // The new fall starts from rest and does not inherit the speed of an earlier one.
    h->loco.fall_speed = 0.0f;
    // Whatever hangs on the human has to be brought to the new transform as well.
    object_update_attached_children(h, false, true);
  }
  // A living human gives up its action node, since it no longer stands there. The handle is
  // resolved first because the node may have gone in the meantime.
  if (h->hit_points > 0.0f && h->current_action_node != -1 &&
      action_node_of(static_cast<object_handle>(h->current_action_node)))
    human_release_action_node(h, static_cast<object_handle>(h->current_action_node));
  if (h->subtype == OBJECT_SUBTYPE_NPC) character_ai_services_get().ai_forget_position(h);
}

void human_teleport(human* h, const vector3& position, const matrix33& orientation, float radius, bool need_spot) {
  if (!h || !vector3_is_finite(position)) return;
  // This has to come first: human_place moves the vehicle of a seated human, and a teleport is
  // meant for the human alone.
  if (h->vehicle_handle != OBJECT_HANDLE_NONE) character_vehicle_services_get().exit_vehicle(h, VEHICLE_EXIT_NOW);
  // In an active match outside party mode the search is skipped, and `need_spot` then has no
  // effect: the human goes to the exact position.
  if (!multi_match_active() || multi_party_mode_active()) {
    vector3 spot;
    if (human_find_standing_spot(&spot, h, radius, &position)) {
      human_place(h, spot, orientation);
      return;
    }
    // No spot was found and one was required, so the human stays where it is, though it has
    // already left its vehicle.
    if (need_spot) return;
  }
  human_place(h, position, orientation);
}

bool human_start_path_move(human* h, const vector3& target, int state, int sub_state, int option_a, int option_b) {
  if (!h) return false;
  if (!human_request_path_move(h, target, option_a, option_b)) {
    // A refused request leaves only the target and the pending bit behind. The state, sub state
    // and options passed in are not kept, and the current action state and move mode go on
    // unchanged.
    h->move_target = target;
    h->human_flags[3] |= HUMAN_F3_PATH_REQUEST_PENDING;
    return false;
  }
  human_set_action_state(h, state, sub_state, -1.0f);
  human_set_move_mode(h, HUMAN_MODE_PATH, HUMAN_KIND_PLAIN);
  // Cleared on success so that an earlier refused request is not still taken as waiting.
  h->human_flags[3] &= ~HUMAN_F3_PATH_REQUEST_PENDING;
  return true;
}

// Starts a jump in one of two forms: plain, with the impulse flagged at once, or by a take-off
// animation when `animated` or `leap` is set. Every refusal comes before the jump timer is armed,
// so a refused request costs the player no waiting time.
void human_start_jump(human* h, bool animated, bool leap) {
  if (!h) return;
  const int r = h->ragdoll_state;
  if (!(r == 0 || r == 3 || (r == 4 && !(h->human_flags[2] & HUMAN_F2_RAGDOLL_REQUEST_ACTIVE)))) return;
  const bool on_ladder = (h->human_flags[1] & HUMAN_F1_ON_LADDER) || h->ladder.on_ladder;
  // In the air a player's request is remembered and an NPC's is dropped. The falling bit does not
  // stop a climber, but a take-off already under way stops everyone.
  if (((h->human_flags[0] & HUMAN_F0_FALLING) && !on_ladder) || h->move_mode == HUMAN_MODE_TAKE_OFF) {
    if (is_player(h)) h->jump_buffered = true;
    return;
  }
  if (h->vehicle_handle != OBJECT_HANDLE_NONE || h->held_action_group != -1) return;
  if (on_ladder && !human_ladder_jump_allowed(h)) return;
  if (is_player(h)) {
    // An unset timer (a player never timed yet) lets the first jump through.
    if (timestamp_valid(h->jump_timer) && !timestamp_elapsed(h->jump_timer)) return;
    timestamp_set(h->jump_timer, HUMAN_PLAYER_JUMP_MS);
    // The alert timer and the one after it in the array are used as a pair, and a value of -1
    // unsets a timer.
    timestamp* combat = &h->status.timers[HUMAN_STATUS_ALERT_TIMER];
    if (jump_clears_both_combat_timers(h)) {
      combat[0].value = combat[1].value = -1;
    } else if (!timestamp_valid(combat[1]) || timestamp_elapsed(combat[1])) {
      combat[0].value = -1;
    }
  }
  if (on_ladder) leave_ladder_for_jump(h);
  // A jump impulse already flagged keeps its delay and speed; only a fresh one is set up here.
  if (!h->loco.jump_flag) {
    h->loco.jump_delay = HUMAN_JUMP_DELAY;
    h->loco.jump_speed = HUMAN_JUMP_SPEED;
    h->loco.jump_flag = (animated || leap) ? 0 : 1;
    if (is_player(h)) {
      // The backpack factor is applied first and is lost when both cheats are on, because the
      // cheat assigns the speed: 6 when sprinting and 4 otherwise, in place of 1.2 times the
      // factor.
      h->loco.jump_speed *= multiplayer_services_get().backpack_jump_factor(h);
      if ((game_is_plain_single_player() || game_is_party_mode()) && cheat_is_on(CHEAT_SUPER_SPRINTING) &&
          cheat_is_on(CHEAT_SUPER_JETPACK))
        h->loco.jump_speed =
            h->action_sub_state == HUMAN_SUB_SPRINT ? HUMAN_CHEAT_SPRINT_JUMP_SPEED : HUMAN_CHEAT_JUMP_SPEED;
    }
  }
  if (!animated && !leap) {
    h->human_flags[1] &= ~HUMAN_F1_JUMP_BY_TAKE_OFF;
    if (h->movement_state == HUMAN_ACTION_ON_FOOT || h->movement_state == HUMAN_ACTION_LADDER) {
      timestamp_set(h->jump_time, 0);
      h->human_flags[2] |= HUMAN_F2_PLAIN_JUMP;
    }
  } else {
    // A leap wins over the walking test: `leap` plays 399 whatever the gait, while without it a
    // walking human plays 400 and others 396.
    int action = leap ? HUMAN_ACTION_LEAP_OVER : HUMAN_ACTION_JUMP_FROM_BUILDING;
    if (!leap && h->action_sub_state == HUMAN_SUB_WALK) action = HUMAN_ACTION_JUMP_DOWN;
    if (anim_controller* c = human_anim_controller(h))
      anim_play_action(c, action, HUMAN_GROUP_TAKE_OFF, HUMAN_JUMP_PLAY_FLAGS, 1.0f, 1.0f);
    h->human_flags[1] |= HUMAN_F1_JUMP_BY_TAKE_OFF;
  }
  human_set_move_mode(h, HUMAN_MODE_TAKE_OFF, HUMAN_KIND_TAKE_OFF_2);
  // The counter has two bits and wraps from 3 to 0. The mask after the shift drops the flag bits
  // above it, which must survive the write below.
  const uint32_t counter = ((h->human_flags[3] >> HUMAN_F3_JUMP_COUNTER_SHIFT) + 1) & 0x3;
  h->human_flags[3] = (h->human_flags[3] & ~HUMAN_F3_JUMP_COUNTER_MASK) | (counter << HUMAN_F3_JUMP_COUNTER_SHIFT);
  // The jump sound of the human's footstep set, when the set has one.
  const footstep_set* steps = h->info ? h->info->footsteps : nullptr;
  if (steps && steps->jump_foley != -1) audio_services_get().foley_play_at(steps->jump_foley, h);
  // missing: the ground material's jump effect; none is made.
}

// `posed` stays false on every early return, which tells the caller to leave the animation
// controller alone.
human_turret_aim human_turret_aim_step(human* h, human_turret_pose* t, float dt) {
  human_turret_aim out;
  if (!h || !t || (t->mount_flags & TURRET_MOUNT_NO_POSE) || t->driver_operated) return out;
  // For the first 0.2 s the entry action has the body to itself.
  if (t->entry_seconds < TURRET_ENTRY_SETTLE) return out;
  // An operator more than 0.15 above or below the turret is taken off it, unless it rides in a
  // vehicle.
  if (std::fabs(t->position.y - h->position.y) > HUMAN_TURRET_HEIGHT_TOLERANCE + BAND_EDGE &&
      h->vehicle_handle == OBJECT_HANDLE_NONE) {
    out.dismounted = true;
    human_dismount_turret(h);
    return out;
  }
  if (!t->has_weapon) return out;
  const float weapon_heading = heading_of(t->weapon_orientation.forward);
  // The error is measured from the operator's facing if the turret turns the operator, and
  // otherwise from the direction in which the turret lies from the operator.
  const float reference =
      (t->flags & TURRET_TURNS_OPERATOR) ? matrix33_get_heading(h->orientation) : heading_of(t->position - h->position);
  // Wrapping takes the short way round: a weapon at 3.1 and a reference at -3.1 are 0.083 apart,
  // not 6.2.
  const float y = -wrap_pi(weapon_heading - reference);
  const float pitch = pitch_of(t->weapon_orientation.forward) - pitch_of(h->orientation.forward);
  // Up and down have separate ranges, 50 and 44 degrees, so each reaches full deflection at its
  // own limit. The divisor is positive in both cases and the sign survives.
  out.pitch = std::clamp(pitch > 0.0f ? pitch / PITCH_UP_RANGE : pitch / PITCH_DOWN_RANGE, -1.0f, 1.0f);
  out.yaw_error = y;
  // The weapon's heading cancels out, leaving the reference heading relative to the turret's base.
  // With weapon 0.5, reference 0.2 and base 0.1, y is -0.3 and s is -0.3 + 0.4 = 0.1.
  const float s = y + wrap_pi(weapon_heading - heading_of(t->orientation.forward));
  float low = t->low_bound - REACH_MARGIN;
  float high = t->high_bound + REACH_MARGIN;
  // With both bounds at pi the limits are swapped far apart, so a yaw error past the band alone
  // decides whether to shuffle.
  if (t->low_bound > FULL_TURN_LOW && t->high_bound < FULL_TURN_HIGH) {
    low = FULL_TURN_REACH;
    high = -FULL_TURN_REACH;
  }
  // The shuffle runs first because aim_layers subtracts its weights and reads its flags.
  step_shuffles(h, t, y, s, low, high, dt);
  aim_layers(t, y, s, low, high, &out);
  out.posed = true;
  return out;
}

void human_update_turret_aim(human* h) {
  if (!h) return;
  human_turret_pose* t = g_hooks.operated_turret(h);
  if (!t) return;
  const human_turret_aim aim = human_turret_aim_step(h, t, frame_time_step());
  if (!aim.posed) return;
  // The base state's weight goes to zero before the layers are set, so that it does not blend into
  // the turret pose.
  use_turret_anim_group(h);
  shuffle_layers(h, t);
  apply_layers(h, aim);
}

// Raises the regeneration cap by a share of the maximum and lifts the hit points straight to it.
// With a maximum of 100, a cap of 60 and 20 hit points, a fraction of 0.25 gives 85 for both.
void human_heal_fraction(human* h, float fraction) {
  if (!h) return;
  const float most = static_cast<float>(h->max_hit_points);
  h->regen_cap = std::min(h->regen_cap + most * fraction, most);
  h->hit_points = h->regen_cap;
  h->regen_start_hit_points = 0.0f;
}

void human_get_center_point(human* h, vector3* out) {
  if (!h || !out) return;
  vector3 eye;
  human_get_eye_point(h, &eye);
  *out = (h->position + eye) * 0.5f;
}

void human_posture_eye_point(const human* h, vector3* out) {
  if (h && out) *out = human_posture_point(h);
}

// The answer 0 also covers a null human and a spawn timer that was never set.
int32_t human_time_since_spawn(const human* h) {
  if (!h || !timestamp_valid(h->spawn_timer)) return 0;
  return timestamp_time_since(h->spawn_timer);
}

void human_reset_movement(human* h) {
  if (!h) return;
  human_path_release(h);
  // The random half to full second keeps humans that are reset together from replanning in the
  // same frame.
  timestamp_set_random(h->replan_timer, 500, 1000);
  h->path_node = -1;
  for (object_handle& handle : h->path_handles) handle = OBJECT_HANDLE_NONE;
  h->path.path_flags = 0;
  h->path.counter = 0;
}

void human_stop_idle_variation(human* h) {
  anim_controller* c = h ? human_anim_controller(h) : nullptr;
  if (!c) return;
  if (anim_controller_get_play(HUMAN_GROUP_IDLE_VARIATION, c) >= 0) anim_stop_action(HUMAN_GROUP_IDLE_VARIATION, c, 0);
}

int human_log_kill(const human_kill_record* record) {
  if (!record) return -1;
  // The kill event passes in the full mode, or in the selective mode when its own switch is on.
  if (metrics_mode != METRICS_ALL &&
      !(metrics_mode == METRICS_ENABLED_ONLY && metrics_event_enabled[METRICS_EVENT_KILL]))
    return -1;
  const void* values[HUMAN_KILL_RECORD_FIELDS];
  uint8_t widths[HUMAN_KILL_RECORD_FIELDS];
  uint8_t flags[HUMAN_KILL_RECORD_FIELDS];
  for (int i = 0; i < HUMAN_KILL_RECORD_FIELDS; ++i) {
    // Fields are numbered from 1, so byte field 3 is values[2], the victim's player mark, and byte
    // field 14 is values[13], the hit kind.
    const int field = i + 1;
    const bool byte = field == 3 || field == 8 || field == 14 || field == 16 || field == 19;
    values[i] = &record->values[i];  // little-endian: a byte field is the slot's low byte
    widths[i] = byte ? 1 : 4;
    flags[i] = byte ? 0 : METRICS_VALUE_SIGNED;
  }
  const int handle = log_record_event(METRICS_EVENT_KILL, HUMAN_KILL_RECORD_FIELDS, values, widths, flags);
  if (handle < 0) return -1;
  log_close_record(handle);
  return 0;
}

int human_log_kill_of(human* victim, object* attacker, int kind, const weapon_info* weapon) {
  if (!victim) return -1;
  human_kill_record r;
  int32_t* v = r.values;
  const human* killer = human_of(attacker);
  // Without an attacker the record carries a zero position, handle -1 and team -1. An attacker
  // that is not a human still gives its handle and position.
  const vector3 at = attacker ? attacker->position : vector3{};
  v[0] = static_cast<int32_t>(game_clock_ms());
  v[1] = static_cast<int32_t>(victim->handle);
  // Positions are logged as whole numbers with halves rounded away from zero, so 12.5 becomes 13
  // and -12.5 becomes -13.
  v[2] = is_player(victim) ? 1 : 0;
  v[3] = static_cast<int32_t>(std::lround(victim->position.x));
  v[4] = static_cast<int32_t>(std::lround(victim->position.y));
  v[5] = static_cast<int32_t>(std::lround(victim->position.z));
  v[6] = attacker ? static_cast<int32_t>(attacker->handle) : -1;
  v[7] = killer && is_player(killer) ? 1 : 0;
  v[8] = static_cast<int32_t>(std::lround(at.x));
  v[9] = static_cast<int32_t>(std::lround(at.y));
  v[10] = static_cast<int32_t>(std::lround(at.z));
  v[11] = g_hooks.weapon_name_id(weapon);
  v[12] = g_hooks.weapon_name_id(human_get_weapon_info(victim));  // the victim's equipped weapon
  v[13] = kind;
  v[14] = telemetry_territory_difficulty();
  v[15] = telemetry_liberation_percent();
  v[16] = victim->team;
  v[17] = killer ? killer->team : -1;
  v[18] = killer && killer->movement_state == HUMAN_ACTION_COVER ? 1 : 0;
  return human_log_kill(&r);
}

void human_ladder_move_input(human* h, float move) {
  if (h && h->ladder.on_ladder) human_ladder_update(h, std::clamp(move, -1.0f, 1.0f));
}
