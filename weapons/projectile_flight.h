#pragma once
// The projectiles' frame after the physics step: stale projectiles go, pending detonations fire,
// and the weapon row's flight rules steer the bodies (rocket phases and splitting, propulsion,
// homing, air bombs, the speed limit, wobble, the cloud-spline path, flight-path alignment).
// Steering and thrust integrate at a fixed step of 1/30 s whatever the frame time: an accumulator
// hands each frame the whole steps that have passed, so one second of play gets 30 steps at any
// frame rate.

#include "base/geometry.h"
#include "base/vector.h"

class projectile;
struct weapon_info;

constexpr float PROJECTILE_STEP = 1.0f / 30.0f;
// The world's box shrunk by this on every side bounds the projectiles.
constexpr float PROJECTILE_BOUNDS_MARGIN = 25.0f;
constexpr int32_t BLADE_FLIGHT_MS = 5000;
constexpr int32_t BLADE_LIFETIME_MS = 10000;

// Once a frame, after the physics step.
void projectiles_update_pass(float frame_time);
// One projectile's frame with `steps` fixed steps of steering.
void projectile_process(projectile* p, int steps);
// The fixed steps the frame time completes (the remainder waits for the next frame).
int projectile_steps_take(float frame_time);
void projectile_steps_reset();
// The bounds of this pass.
const bbox& projectile_bounds();
// The propulsion's acceleration at a speed: the row's Acceleration, falling to 0 at Max_Speed.
float projectile_thrust(const weapon_info* row, float speed);
// One step of homing on the target: the new velocity (speed and direction in); the projectile
// detonates when within reach of a human's eye point (true).
bool projectile_steer_homing(projectile* p, float speed, const vector3& direction, vector3* velocity);
// One step of the rocket phases (ignition, splitting, lift).
void rocket_flight_update(projectile* p, int steps);
void blade_lifetime_update(projectile* p);
void projectile_update_fade(projectile* p);
// A held projectile with a character instance (not a remote charge) settles into its held state once
// its base state has fully blended in.
void projectile_held_animation(projectile* p);
void projectile_restore_owner_filter(projectile* p);
