#pragma once
// Dents from hits: a hit on a vehicle becomes a dent record in the vehicle's frame (at most 20
// kept, the smallest dropped first), waits for the render side on the vehicle's pending list,
// raises the deformation bytes of the body's prop points and of the parts within reach, shatters
// glass it reaches and moves a bent wheel's hardpoint. The vehicle update hands the pending dents
// to the render instances. Game thread.

#include <cstdint>

#include "base/vector.h"

class vehicle;
struct dent_record;
struct vehicle_part;

constexpr int VEHICLE_DENTS_MAX = 20;
constexpr float VEHICLE_DENT_STRENGTH_SCALE = 85.0f;
// The highest deformation a hit of kinds 3 and 5 may give (half of the deformed pose).
constexpr float VEHICLE_DENT_LIMITED_AMOUNT = 0.5f;

// A hit of `kind` at the world position with the parts within its radius; nothing for kind 0, a
// walker, a vehicle without its row or model, or while the dent pool is empty.
void vehicle_add_dent(int kind, vehicle* v, const int* parts, int part_count, const vector3& position, float radius,
                      int32_t amount);
// The dent (vehicle frame) waits for the render side and raises the body's prop point bytes.
void vehicle_dent_mesh_points(vehicle* v, const dent_record& dent);
// Glass shatters; other parts take the dent; sliding and rotating parts bend.
void vehicle_dent_parts(const int* parts, int part_count, vehicle* v, const dent_record& dent);
// A dented wheel's hardpoint goes to the physics vehicle's suspension line.
void vehicle_dent_wheel(vehicle_part* part, vehicle* v);
// The pending dents of the vehicle (entry 0) and of its parts go to the render instances.
void vehicle_apply_pending_dents(vehicle* v);
// Gives back the records of the pending lists (stream-out) and, with `all`, the kept dents too.
void vehicle_dents_release(vehicle* v, bool all);
