#include "characters/player_steering.h"

#include <algorithm>
#include <cmath>

#include "app/gameflow.h"
#include "base/frame_timer.h"
#include "base/timestamp.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/player.h"

namespace {

constexpr float AMOUNT_EPSILON = 0.0001f;

vector3 flat(const vector3& v) { return {v.x, 0.0f, v.z}; }

// Moves `value` towards `target` by at most `step`, never past it.
float approach(float value, float target, float step) {
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

// The dash ramp: while the dash timer has t ms left, the maximum leans towards the dash speed.
float dash_maximum(const player* p, float base) {
  if (!timestamp_valid(p->dash_timer)) return base;
  const int32_t left = timestamp_time_left(p->dash_timer);
  if (left <= 0) return base;
  const float f = std::min(1.0f, static_cast<float>(left) / PLAYER_DASH_RAMP_MS);
  const bool cheat = !game_is_multiplayer() && player_hooks_get().super_sprint_cheat();
  return (1.0f - f) * base + f * (cheat ? PLAYER_DASH_SPEED_CHEAT : PLAYER_DASH_SPEED);
}

// The animation rate of a move speed: below the walk speed in proportion, above it up to 1.5.
float animation_rate(float speed, const player_move_speeds& caps) {
  if (caps.walk <= 0.0f) return 1.0f;
  if (speed < caps.walk) return speed / caps.walk;
  const float span = caps.maximum - caps.walk;
  return 1.0f + 0.5f * (span > 0.0f ? std::min(1.0f, (speed - caps.walk) / span) : 1.0f);
}

}  // namespace

player_move_speeds player_get_move_speeds(const player* p) {
  player_move_speeds out;
  if (!p || !p->info) return out;
  // MINIMAL: the multiplayer lobby subsystem: the match's class values, rubber-band factor and
  // speed percentages; a match takes the character's walk speed as single player does.
  const float base = p->info->max_speed;
  out.maximum = dash_maximum(p, base);
  out.walk = base;
  float multiplier = 1.0f;
  if (p->backpack) multiplier *= p->backpack->speed_factor;
  multiplier *= player_hooks_get().weapon_move_speed(p);
  if (p->zoom_mode == 0 || p->zoom_mode == 1) {
    if (p->crouch_state == 1) multiplier *= PLAYER_CROUCH_FACTOR;
  } else {
    multiplier *= PLAYER_FINE_AIM_FACTOR;
  }
  if (p->backpack && p->backpack->overrides_speed) {
    out.maximum = p->backpack->speed;
    multiplier = 1.0f;
  }
  out.maximum *= multiplier;
  out.walk *= multiplier;
  if (!game_is_multiplayer() &&
      (p->movement_state == HUMAN_ACTION_JUMP_START || p->movement_state == HUMAN_ACTION_AIRBORNE)) {
    vector3 body;
    human_get_body_velocity(p, &body);
    out.maximum = std::min(PLAYER_SPEED_LIMIT, std::max(out.maximum, vector3_length(flat(body))));
  }
  return out;
}

float player_steer_step(float seconds, float delta_length, float acceleration, bool supported) {
  const float step = seconds * (delta_length * acceleration * 0.5f + acceleration);
  return supported ? step : step * 0.5f;
}

void player_steer_to(player* p, const vector3& target, float amount) {
  if (!p) return;
  const player_move_speeds caps = player_get_move_speeds(p);
  // missing: the action table's movement lock and the mode-1 actions' direction; no playing action
  // holds the steering.
  const vector3 direction = target - p->position;
  vector3 desired{};
  if (amount > AMOUNT_EPSILON && !vector3_is_zero(direction))
    desired = vector3_normalized(direction) * (std::clamp(amount, 0.0f, 1.0f) * caps.maximum);
  p->desired_velocity = desired;
  vector3 current = p->steer_velocity;
  // Reversing drops the current velocity at once.
  if (vector3_dot(current, desired) < 0.0f) current = vector3{};
  const bool hold_was_set = (p->player_flags & PLAYER_F_HOLD_FACING) != 0;
  p->player_flags &= ~PLAYER_F_HOLD_FACING;
  if (vector3_is_zero(desired) && ((hold_was_set && p->zoom_mode == 2) || !vector3_is_zero(current)))
    p->player_flags |= PLAYER_F_HOLD_FACING;
  const vector3 delta = desired - current;
  const float delta_length = vector3_length(flat(delta));
  const float step =
      player_steer_step(frame_time_step(), delta_length, PLAYER_ACCELERATION, human_on_ground(p) || !p->controller);
  vector3 v = current;
  if (step >= delta_length) {
    v.x = desired.x;
    v.z = desired.z;
  } else if (delta_length > 0.0f) {
    v.x = approach(current.x, desired.x, step * std::fabs(delta.x) / delta_length);
    v.z = approach(current.z, desired.z, step * std::fabs(delta.z) / delta_length);
  }
  v.y = desired.y;
  const float speed = std::min(vector3_length(v), caps.maximum);
  // The locomotion clip's rate follows the clip's own speed (the locomotion pass); the steering's
  // rate is for a running action.
  p->action_anim_rate = animation_rate(speed, caps);
  v = vector3_is_zero(v) ? v : vector3_normalized(v) * speed;
  p->steer_velocity = v;
  p->current_speed = speed;
  p->desired_speed = speed > 0.0f ? speed : -1.0f;
  p->move_velocity = v;
  // The body goes where the velocity points; the controller keeps its own vertical speed.
  p->velocity.x = v.x;
  p->velocity.z = v.z;
  p->move_target = p->position + v;
  const bool turns = !(p->player_flags & PLAYER_F_NO_TURN) && p->movement_state != HUMAN_ACTION_TURRET;
  if (turns && !vector3_is_zero(flat(v))) p->move_direction = vector3_normalized(flat(v));
}
