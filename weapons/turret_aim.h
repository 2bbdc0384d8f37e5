#pragma once
// Turret aiming: the yaw and pitch set points of the rig follow an aim point (the AI, the
// automatic aim, the autofire pattern) or a player's stick and mouse, within the turret's limits
// (the pitch limits may depend on the direction the gun faces), turning at the row's speeds; after
// the operator leaves the gun returns to rest. Also the can-aim test, the hinge motors' use, the
// turning sound and linking an operator to the turret.

#include "base/vector.h"

class object;
class turret;

constexpr float TURRET_YAW_LIMIT_FACTOR = 0.95f;
constexpr float TURRET_CAN_AIM_FACTOR = 0.9f;
constexpr float TURRET_CAN_AIM_FULL_CIRCLE_FACTOR = 1.1f;
constexpr int32_t TURRET_RETURN_MS = 10000;
constexpr float TURRET_RETURN_SPEED = 0.5f;  // radians per second
constexpr float TURRET_RETURN_STOP = 0.02f;
constexpr float TURRET_RETURN_EASE = 0.18f;
constexpr float TURRET_AIMED_DOT = 0.9659258f;  // cos 15 degrees

// The aim step over the frame time (turret_update_aim takes the game's frame).
void turret_update_aim(turret* t);
void turret_update_aim_over(turret* t, float frame_time);
// Stores the aim point unless a driver operates the turret (and its operator is not a non-player
// human); whether the gun points at it.
bool turret_set_aim_target(turret* t, const vector3& point);
bool turret_is_aimed_at(turret* t, const vector3& point);
// Whether the point lies within the turret's reach: yaw within the limits x 0.9 (x 1.1 for a full
// circle), then the pitch within the pitch limits x 0.9, pitch counted upward as the aim step
// counts it.
bool turret_can_aim_at(turret* t, const vector3& point);
void turret_set_yaw_limits(turret* t, float yaw_max, float yaw_min);
void turret_set_pitch_limits(turret* t, float pitch_max, float pitch_min);
// Pitch limits for the direction the middle faces (x ahead, y to the left, of the base).
void turret_pitch_limits_for_direction(const turret* t, float x, float y, float* pitch_max, float* pitch_min);
void turret_update_pitch_limits(turret* t);
// The local player's stick (or mouse) drives the velocity motors.
void turret_apply_player_input(turret* t, float stick_x, float stick_y);
void turret_apply_player_input_over(turret* t, float stick_x, float stick_y, float frame_time);
void turret_attach_operator(turret* t, object* human);
void turret_detach_operator(turret* t);
// Starts the turning loop at the threshold speed and releases it below three quarters of it.
void turret_update_turning_sound(turret* t, float yaw_change, float frame_time);
void turret_release_turning_sound(turret* t);
// After the physics step: the yaw set point follows the middle body when they differ by 0.2 rad.
void turret_rig_sync_yaw(turret* t);
// A driver (or the row's automation) fires this turret rather than an operator.
bool turret_is_driver_operated(turret* t);
// Whether the operator is a player using the turret from its own position or seat.
bool turret_operator_own_seat(turret* t, object* human);
// The local player operates a turret that its vehicle's driver does not fire (the cloth it wears
// keeps moving on such a seat).
bool local_player_on_own_turret();
