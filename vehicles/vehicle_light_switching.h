#pragma once
// Which of a vehicle's lights shine each frame: head, fog and tail lights at night (each vehicle
// follows dusk and dawn after its own random delay) while the engine runs, brake lights while the
// driver brakes, reverse lights while backing, emergency lights blinking, strobes; none out of
// view, none on a part that broke off or facing away from the camera; a shot-out light shows the
// broken-light sparks once and stays dark. Main thread.

#include "base/vector.h"

class vehicle;

constexpr const char* VEHICLE_BROKEN_LIGHT_EFFECT = "veh_broken_light_fx_a";
constexpr float VEHICLE_LIGHT_PULL = 0.25f;
constexpr float VEHICLE_BRAKING_LIGHT_INPUT = 0.2f;
constexpr float VEHICLE_REVERSE_LIGHT_SPEED = -1.0f;
constexpr float VEHICLE_LIGHT_RATE_DIVISOR = 30.0f;

// Once per vehicle update while the model is present.
void vehicle_lights_update(vehicle* v);
// An automobile whose driver is there brakes (input 0.2 or more, its brake-light timer, the handbrake).
bool vehicle_is_braking_for_lights(vehicle* v);
// A quarter of a unit toward the camera.
vector3 light_pull_toward_camera(const vector3& position);
