#include "base/math_scalar.h"

float float_ease(float t, int kind) {
  t = float_clamp(t, 0.0f, 1.0f);
  switch (kind) {
    case EASE_IN: return t * t;
    case EASE_IN_OUT: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case EASE_OUT: return 1.0f - (1.0f - t) * (1.0f - t);
    default: return t;
  }
}

namespace {

constexpr int APPROACH_SUB_STEPS = 8;

// One sub-step of float_approach_damped; false once the target is reached.
bool approach_step(float& value, float& velocity, float target, float speed_limit, float deceleration, float h,
                   float epsilon, float initial_deceleration) {
  float diff = target - value;
  if (std::fabs(diff) <= epsilon) {
    value = target;
    velocity = 0.0f;
    return false;
  }
  float dir = float_sign(diff);
  if (initial_deceleration != 0.0f && velocity * dir < 0.0f) {
    // Still heading away: brake first, never past standstill.
    float braked = velocity + dir * std::fabs(initial_deceleration) * h;
    velocity = (braked * dir > 0.0f) ? 0.0f : braked;
    value += velocity * h;
    return true;
  }
  // The speed from which uniform braking stops exactly at the target, capped by the limit.
  float speed = speed_limit;
  if (deceleration > 0.0f) speed = float_min(speed_limit, std::sqrt(2.0f * deceleration * std::fabs(diff)));
  velocity = dir * speed;
  float step = velocity * h;
  if (std::fabs(step) >= std::fabs(diff)) {
    value = target;
    velocity = 0.0f;
    return false;
  }
  value += step;
  return true;
}

}  // namespace

void float_approach_damped(float& value, float& velocity, float target, float speed_limit, float damping_distance,
                           float dt, float epsilon, float initial_deceleration) {
  if (speed_limit <= 0.0f || dt <= 0.0f) return;
  float deceleration = damping_distance > 0.0f ? speed_limit * speed_limit / (2.0f * damping_distance) : 0.0f;
  float h = dt / APPROACH_SUB_STEPS;
  for (int i = 0; i < APPROACH_SUB_STEPS; ++i) {
    if (!approach_step(value, velocity, target, speed_limit, deceleration, h, epsilon, initial_deceleration)) return;
  }
}

float angle_wrap(float angle, float base) {
  float a = std::fmod(angle - base, PI2);
  if (a < 0.0f) a += PI2;
  float result = base + a;
  // Rounding of the sum can land on the open end of the range.
  return result >= base + PI2 ? base : result;
}

float srgb_to_linear(float c) {
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}
