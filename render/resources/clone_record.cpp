/*
 * Expands sixteen packed values into floats by multiplying with the two fixed scales, without
 * clamping.
 */
#include "render/resources/clone_record.h"

void clone_record_unpack(clone_unit* out, const int16_t v[CLONE_RECORD_VALUES]) {
  vector3* rows[3] = {&out->orientation.right, &out->orientation.up, &out->orientation.forward};
  for (int r = 0; r < 3; ++r) {
    *rows[r] = {v[4 * r] * CLONE_ORIENTATION_SCALE, v[4 * r + 1] * CLONE_ORIENTATION_SCALE,
                v[4 * r + 2] * CLONE_ORIENTATION_SCALE};
    // Channels come from values 3, 7 and 11; a stored 4096 reads as 0.5.
    out->colour[r] = v[4 * r + 3] * CLONE_ORIENTATION_SCALE;
  }
  out->position = {v[12] * CLONE_POSITION_SCALE, v[13] * CLONE_POSITION_SCALE, v[14] * CLONE_POSITION_SCALE};
  out->extra = v[15] * CLONE_POSITION_SCALE;
}
