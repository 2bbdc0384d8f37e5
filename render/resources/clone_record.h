#pragma once
// Packed clone records: sixteen i16 values per clone (32 bytes), as the world's clone lists and
// the renderer's clone mesh pools store them.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

constexpr int CLONE_RECORD_VALUES = 16;
constexpr float CLONE_ORIENTATION_SCALE = 1.0f / 8192.0f;
constexpr float CLONE_POSITION_SCALE = 1.0f / 1024.0f;

struct clone_unit {
  matrix33 orientation;
  vector3 position;
  float colour[4] = {1, 1, 1, 1};  // alpha is not set by a packed record
  float extra = 0.0f;
};

// Orientation rows 0, 1 and 2, each followed by one colour channel (red, green, blue), scaled by
// 1/8192; then position x, y, z and the extra value scaled by 1/1024.
void clone_record_unpack(clone_unit* out, const int16_t packed[CLONE_RECORD_VALUES]);
