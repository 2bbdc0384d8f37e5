#pragma once
// Moves one follower of a follow group towards its slot each frame: a character on foot through
// follow_step_on_foot (a path request when far or behind a followed vehicle, direct steering near
// the slot, standing still with a short hold so followers do not twitch), the driver of a convoy
// vehicle through follow_drive_in_convoy.

#include <cstdint>

#include "ai/civilian/vehicle_driving.h"
#include "ai/squads/follow_groups.h"
#include "base/vector.h"

class npc;
class vehicle;

struct follow_steering_result {
  vector3 direction;  // horizontal unit
  float speed = 0.0f;
  float current_speed = 0.0f;
};

// The gait table: minimum, nominal and maximum speed of stand, walk, run and sprint.
struct follow_gait {
  float minimum, nominal, maximum;
};
constexpr int FOLLOW_GAITS = 4;
const follow_gait& follow_gait_at(int gait);
// The gait reached from `current` for the speed: up while above the maximum, down while below the
// minimum.
int follow_gait_for_speed(int current, float speed);
// The speed window round the current speed for one update of `frame_seconds` (a rate of 6.0 per
// second: 0.2 at 1/30 s).
void follow_speed_window(float current, float frame_seconds, float* low, float* high);

constexpr float FOLLOW_SPEED_RATE = 6.0f;
constexpr float FOLLOW_PATH_DISTANCE_SQUARED = 25.0f;
constexpr float FOLLOW_SPRINT_OVERRIDE = 8.0f;

// One movement update of an NPC on foot; false when it cannot follow (no slot, or the path
// request failed).
bool follow_step_on_foot(int32_t group, npc* n);
// The desired direction and speed of a walking follower; false when it has none.
bool follow_steering(npc* n, const follow_slot& slot, int32_t kind, follow_steering_result* out);
// Turns the steering into a gait and a direct movement request.
void follow_apply_steering(npc* n, const follow_steering_result& steering, int32_t group);
follow_steering_result follow_vehicle_steering(vehicle* v, const follow_slot& slot);
// One driving update of the NPC driving a convoy vehicle; whether the drive request was accepted.
bool follow_drive_in_convoy(npc* n, vehicle* v, int32_t group);
// The drive request's options of a convoy driver: toward its slot when its squad has no leader or
// player to follow (the convoy flag set in a convoy, no braking), else toward the steer point
// `steer_distance` away (braking once within 10 m).
constexpr float FOLLOW_CONVOY_SLOT_ARRIVAL = 5.0f;
constexpr float FOLLOW_CONVOY_STEER_ARRIVAL = 4.0f;
constexpr float FOLLOW_CONVOY_BRAKE_DISTANCE = 10.0f;
npc_drive_options follow_convoy_drive_options(bool follows_leader, bool in_convoy, float steer_distance);
