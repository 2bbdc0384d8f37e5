#pragma once
// The walker's locomotion: once every pre-physics update the state its controls left becomes
// motion (the mini's jump jets, the foot body's wanted velocity from the rig's root motion and the
// stick, the heading, footstep, smash and footprint triggers, vertical motion on slopes and in the
// air, the foot body's drive); after the physics step the ground probe finds what the foot body
// stands on.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class walker;

// The fuel the jump jets hold at most.
constexpr float WALKER_FUEL_MAX = 2.7f;

void walker_locomotion_step(walker* w, float dt);
// What the foot body stands on, after the physics step.
void walker_ground_probe(walker* w);
// The ground under a foot part: true with the hit point, object and material; false with the
// probe's start point.
bool walker_probe_foot(walker* w, bool left, vector3* point, object_handle* hit_object, int* material);

// ---- the pieces, for the step and its tests ----
// The jump jets' fuel after a step without thrust.
float walker_fuel_recharged(float fuel, float dt);
// The footstep shake's strength for the kind at the walk speed.
float walker_footstep_shake(int kind, float walk_speed);
// The velocity that carries a mounting walker toward its place on the vehicle (each axis within
// 5 m/s), zero without a vehicle.
vector3 walker_mount_velocity(const vector3& walker_position, const vector3* vehicle_position,
                              const struct matrix33* vehicle_orientation, const vector3& mount_offset, float dt);
// The vertical part of the wanted velocity in the step the walker lost its ground without thrust.
float walker_lost_ground_vertical(float wanted_y, float dt);
// Stops the thrust sound once its timer ran out after the last thrusting step.
void walker_thrust_sound_check(walker* w);
