#pragma once
// The sounds that follow a vehicle's engine and motion and the effects of an automobile's tyres:
// the engine sounds' start and stop, the running engine loop with its speed, rpm, load and damage,
// peel-out and gear-shift sounds, chassis landing sounds, the pass-by sound, and per wheel the
// rolling, skid, peel and brake effects and sounds with the tyre tracks. Main thread.

#include <cstdint>

#include "base/vector.h"

class vehicle;
class automobile;

// `veh_flags` bit 41: the vehicle was coming closer to the listener.
constexpr uint64_t VEH_F_PASSBY_APPROACHING = 1ull << 41;
constexpr int32_t VEHICLE_ENGINE_START_MS = 7500;
constexpr float VEHICLE_LIMITER_RAMP_MS = 6000.0f;
constexpr float VEHICLE_AIRBORNE_RPM_SHARE = 0.25f;
constexpr float VEHICLE_OTHER_RPM_SCALE = 1.6f;
constexpr float VEHICLE_OTHER_RPM_MIN = 500.0f;
constexpr int32_t VEHICLE_LANDING_REPEAT_MS = 150;
constexpr float VEHICLE_PASSBY_RANGE_SQ = 900.0f;
constexpr float VEHICLE_PASSBY_SPEED_SQ = 100.0f;
constexpr int32_t VEHICLE_AT_REST_MS = 5000;
constexpr int32_t VEHICLE_TYRE_SOUND_FADE_MS = 500;
constexpr int32_t VEHICLE_TYRE_SOUND_REVERSE_FADE_MS = 650;
constexpr float VEHICLE_TRACK_CAMERA_RANGE_SQ = 1000.0f;
constexpr float VEHICLE_TRACK_NEAR_RANGE_SQ = 500.0f;

// Algorithm 1 and 2 of the engine sounds, behind the vehicle's start_engine and stop_engine.
int32_t vehicle_engine_sounds_start(vehicle* v, bool restart);
void vehicle_engine_sounds_stop(vehicle* v, bool immediate, bool silent);
bool vehicle_engine_sound_playing(int32_t sound);

// The damage value of the engine sound: 1 - (hp - 750) / (max(0.3 max hp, 1750) - 750).
float vehicle_engine_damage_value(const vehicle* v);
// The automobile's engine-sound rpm before the gear factors: the kit's rpm, raised under the speed
// limiter at full throttle (by t (max - rpm) / 6000, t the ms since the limiter, with no upper
// clamp) and while most wheels are off the ground.
float automobile_engine_sound_rpm(automobile* car);
float automobile_engine_load(automobile* car);
// The running engine loop of any class, once per vehicle update.
void vehicle_engine_sound_update(vehicle* v, float frame_time);

// What a flyer's and a walker's engine loop gets (speed, rpm, load); false leaves the loop alone.
struct vehicle_engine_feed {
  float speed = 0.0f, rpm = 0.0f, load = 0.0f;
};
// A flyer's: its speed along its forward axis, the smoothed engine pitch and the strain (the
// flyer's own file keeps it, beside the pitch it reads).
bool vehicle_engine_feed_flyer(vehicle* v, float frame_time, vehicle_engine_feed* out);
bool vehicle_engine_feed_walker(vehicle* v, float frame_time, vehicle_engine_feed* out);

// The chassis landing sounds of the post-physics pass.
void automobile_landing_sounds(automobile* car, float frame_time);
// The pass-by sound of the vehicle update (automobiles and flyers).
void vehicle_passby_check(vehicle* v);
// The tyre effects, sounds and tracks of the post-physics pass.
void automobile_tyre_effects(automobile* car);
