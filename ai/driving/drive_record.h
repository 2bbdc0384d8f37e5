#pragma once
// The behaviour of the AI driving record every vehicle carries (vehicles/ai_drive_record.h): reset,
// modes, the route it drives, the speed cap, the lateral offset, the pre-physics housekeeping, the
// swerve when hit, the drive step and the kinematic rail drive.

#include <cstdint>

#include "vehicles/ai_drive_record.h"

class vehicle;
struct route_node;

constexpr int32_t AI_DRIVE_RESET_DELAY_MS = 500;
constexpr int32_t AI_DRIVE_SWERVE_MS = 1500;
constexpr int32_t AI_DRIVE_SWERVE_REBOUND_MS = 500;
constexpr float AI_DRIVE_SWERVE_MIN = 8.0f;
constexpr float AI_DRIVE_SWERVE_MAX = 20.0f;
constexpr int32_t AI_DRIVE_BACKUP_MS = 2000;
constexpr float AI_DRIVE_NO_CAP = 1000.0f;
constexpr float AI_DRIVE_LOCKED_MIN_SPEED = 40.0f;
constexpr float AI_DRIVE_HOLD_BRAKE = 0.7f;
constexpr float AI_DRIVE_ROLL_ACCELERATOR = 0.01f;
constexpr float AI_DRIVE_RAIL_MAX_SPEED = 26.8224f;  // 60 miles per hour
constexpr float AI_DRIVE_RAIL_SHARE = 0.75f;
constexpr float AI_DRIVE_FLYER_HEIGHT = 20.0f;
constexpr float AI_DRIVE_PUSH_ROAD_RANGE = 5.0f;

void ai_drive_reset(vehicle* v);
void ai_drive_set_mode(ai_drive_record* record, int32_t mode);
// Returns every pending route node to the pool and starts the route request afresh.
void ai_drive_clear_route(ai_drive_record* record);
// The vehicle leaves the world: its pending nodes go back and it leaves its junction.
void ai_drive_release(vehicle* v);
// Makes a node list the vehicle's route: its first two pieces go into the window at once.
void ai_drive_set_route(ai_drive_record* record, route_node* list);
void ai_drive_apply_speed_cap(const ai_drive_record* record, float* speed, float* decel);
bool ai_drive_is_backing_up(const ai_drive_record* record);
// Whether the driver's yield time runs (it waits for a person or a car it gave way to).
bool ai_drive_yielding(const ai_drive_record* record);
// Sets the speed cap (above 0) or clears it, unless the destination is locked.
void vehicle_ai_set_max_speed(vehicle* v, float value);

// The pre-physics housekeeping of an automobile or flyer.
void ai_drive_housekeeping(vehicle* v);
// The vehicle's hit reaction: a driven vehicle swerves aside for a moment.
void vehicle_hit_swerve(vehicle* v);
// One frame of driving.
void ai_drive_step(vehicle* v, float frame_time);
// The kinematic rail drive toward the steer target: the speed it used.
float ai_drive_rail_step(vehicle* v, ai_drive_record* record, float frame_time);
// Whether the vehicle has a living human driver whose change timer does not run.
bool ai_drive_has_living_driver(const vehicle* v);
