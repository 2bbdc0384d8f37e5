#pragma once
// The shard record of a treaded vehicle: its tread segment transforms, taken from the program's
// pool (vehicles/vehicle_shards.h) at stream-in and filled by the tread code
// (vehicles/vehicle_treads.h).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

// The tread segment transforms of a treaded vehicle, from the program's pool of 4.
constexpr int VEHICLE_SHARD_RECORDS = 4;
constexpr int VEHICLE_SHARD_SEGMENTS = 256;
constexpr int VEHICLE_SHARD_POINT_SETS = 4;
struct vehicle_shard_record {
  vector3 positions[VEHICLE_SHARD_SEGMENTS];
  matrix33 orientations[VEHICLE_SHARD_SEGMENTS];
  int32_t count = 0;
  // Per point set: its segment count (0 until measured), the phase of its first segment (0..1)
  // and the distance its wheels travelled this frame.
  int32_t set_segments[VEHICLE_SHARD_POINT_SETS] = {};
  float set_phase[VEHICLE_SHARD_POINT_SETS] = {};
  float set_travel[VEHICLE_SHARD_POINT_SETS] = {};
};
