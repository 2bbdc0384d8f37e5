#pragma once
// The decal placement request the effects code hands to the renderer's planar decals.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

struct decal_request {
  int32_t kind = -1;  // 0 = box, the only kind that makes a planar decal
  vector3 position;
  matrix33 orientation;
  uint8_t no_ring = 0;     // 1: not linked into the ring of live planar decals
  uint8_t decal_flag = 0;  // becomes decal flag 8
  bool double_sided = false;
  float tint[4] = {1, 1, 1, 1};
  int32_t fade_ms = 0;
  int32_t lifetime_ms = -1;  // -1 forever
  float size_x = 0.0f;
  float size_y = 0.0f;
  float extra = 0.0f;
  float size_z = 0.0f;
  float depth_fade_start = 0.0f;
  float depth_fade_end = 0.0f;
  float slope_fade_start = 0.0f;  // cosines
  float slope_fade_end = 0.0f;
  int32_t material = -1;  // material handle, -1 none
};

// The defaults: kind -1, position zero, identity orientation, tint 1, fade 0, lifetime -1.
void decal_request_init(decal_request* request);
