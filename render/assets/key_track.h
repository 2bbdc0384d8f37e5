#pragma once
// Keyframe tracks of the scripted camera paths: keys at ascending times holding floats, vectors or
// compressed rotations, and the samplers that turn a time into a value. Before the first key and
// after the last the end values hold; between two keys the value is blended linearly (rotations
// spherically, along the shorter arc).

#include <cstdint>

#include "base/matrix.h"

struct key_track {
  uint16_t count = 0;
  const void* values = nullptr;  // floats, vector3s, or four int16_t per key (x, y, z, w over 16383)
  const float* times = nullptr;  // ascending
};

float key_track_sample_float(const key_track& track, float time);
vector3 key_track_sample_vector(const key_track& track, float time);
matrix33 key_track_sample_rotation(const key_track& track, float time);
