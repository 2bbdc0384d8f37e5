#pragma once
// The limb records of a human's character instance (characters/limb_ik.h): the bones of each
// hand and foot and its target for the inverse kinematics.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int HUMAN_LIMBS = 4;

struct human_limb {
  int32_t upper_bone = -1;
  int32_t lower_bone = -1;
  int32_t end_bone = -1;
  float ik_weight = 0.0f;
  float ik_blend_rate = 0.0f;
  object_handle ik_target_object = OBJECT_HANDLE_NONE;
  vector3 ik_target_point;
  int32_t location = 0;
  vector3 work_point;  // the target of this frame's solve, in the human's frame
};
