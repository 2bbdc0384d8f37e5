#pragma once
// Bullet hits on vehicles and their parts, as the weapons' hit processing hands them over.
//
// MINIMAL: vehicles are not built: a bullet hit on a vehicle (or one of its parts) is recorded
// (vehicle, shooter, damage, point, part) for the callers' tests and takes no effect.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int VEHICLE_HITS_KEPT = 64;

struct vehicle_hit_record {
  object_handle vehicle = OBJECT_HANDLE_NONE;
  object_handle shooter = OBJECT_HANDLE_NONE;
  float damage = 0.0f;
  vector3 point;
  int32_t part = -1;  // the hit part's shape key, -1 the body
};

// Records the hit (the oldest record makes room); true: the vehicle took it.
bool vehicle_take_bullet_hit(object_handle vehicle, object_handle shooter, float damage, const vector3& point,
                             int32_t part);
int vehicle_hit_count();
// The i-th kept record, oldest first; null outside.
const vehicle_hit_record* vehicle_hit_at(int index);
void vehicle_hits_clear();
