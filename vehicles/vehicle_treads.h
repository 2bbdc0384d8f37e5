#pragma once
// The tread of a tracked vehicle after the physics step: its ground and idler wheels turn with
// the chassis's speed at their points, and its segments run around each point set's closed
// cardinal spline, their transforms kept in the vehicle's shard record for the renderer.

class vehicle;

constexpr float VEHICLE_TREAD_SAMPLE_STEP = 0.25f;
constexpr float VEHICLE_TREAD_MAX_PHASE_STEP = 0.8f;

// Step 8 of the vehicle's update: every tread wheel turns by the distance its point travelled.
void vehicle_tread_wheels_update(vehicle* v, float frame_time);
// Step 9: the tread segments along the point sets (a vehicle without them gives its record back).
void vehicle_tread_segments_update(vehicle* v);
