/*
 * Reads and writes a region's local box as six floats and tests points against that box once it is
 * placed in the world.
 */
#include "world/level_objects/region_shapes.h"

#include <cmath>

#include "world/level_objects/level_object_frame.h"
#include "world/prop_keys.h"

bool region_read_box(const prop_block* block, bbox* out, bool deepen) {
  float v[6] = {};
  *out = bbox{};
  const bool ok = level_object_read_finite(block, pk_bb, v, 6);
  if (ok) *out = bbox{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
  if (deepen) {
    float* mins[3] = {&out->min.x, &out->min.y, &out->min.z};
    float* maxs[3] = {&out->max.x, &out->max.y, &out->max.z};
    // The negated comparison also catches an inverted axis: minimum 5 with maximum 2 becomes 5 to
    // 6. A refused box leaves here as 0 to 1 on each axis, while the answer is still false.
    for (int axis = 0; axis < 3; ++axis)
      if (!(*maxs[axis] > *mins[axis])) *maxs[axis] = *mins[axis] + 1.0f;
  }
  return ok;
}

bool region_write_box(prop_block* block, const bbox& box) {
  const float v[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
  return prop_block_set_value(block, pk_bb.hash, v, sizeof v);
}

bool region_box_contains(const bbox& local, const vector3& position, const matrix33& orientation,
                         const vector3& point) {
  return obb_contains_point(point, position, orientation, local.min, local.max);
}
