// Sampled height fields over Bullet's height-field terrain. Bullet centres its field on its own
// origin, so the kit places it in a compound such that sample (0, 0) sits at the kit shape's
// origin and heights keep their values. Both split each cell along the diagonal from (i + 1, j) to
// (i, j + 1), which is Bullet's default.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"

namespace {

constexpr int MAX_SIDE = 16384;

float sample(const kit_shape* s, int i, int j) { return s->heights[size_t(j) * size_t(s->width) + size_t(i)]; }

bool valid(const kit_height_field_info& info) {
  if (info.width < 2 || info.depth < 2 || info.width > MAX_SIDE || info.depth > MAX_SIDE || !info.heights) {
    return kit_fail("height field of %d x %d samples refused", info.width, info.depth);
  }
  if (!kit_vec3_is_finite(info.scale) || info.scale.x <= 0.0f || info.scale.z <= 0.0f) {
    return kit_fail("height field scale out of range");
  }
  size_t count = size_t(info.width) * size_t(info.depth);
  for (size_t k = 0; k < count; ++k) {
    if (!std::isfinite(info.heights[k])) return kit_fail("height sample %zu is not finite", k);
  }
  return true;
}

// Samples looked at before a box is left to the triangle test.
constexpr int CLEAR_SAMPLES_MAX = 4096;

// The sample columns (or rows) under the span lo..hi of a field of `count` samples `spacing`
// apart: every cell the span reaches, both ends included. False when the span misses the field.
bool sample_range(float lo, float hi, float spacing, int count, int* first, int* last) {
  const float a = std::floor(lo / spacing), b = std::floor(hi / spacing) + 1.0f;
  if (!(b >= 0.0f && a <= float(count - 1))) return false;
  *first = a < 0.0f ? 0 : int(a);
  *last = b > float(count - 1) ? count - 1 : int(b);
  return true;
}

}  // namespace

bool kit_height_field_clear_of(const kit_shape* field, const btTransform& at, const btVector3& min,
                               const btVector3& max) {
  if (!field || field->type != KIT_SHAPE_HEIGHT_FIELD) return false;
  // The box in the field's frame: its centre moved, its half extents through the rotation's
  // absolute values (a box around the turned box).
  const btVector3 centre = at.invXform((min + max) * 0.5f);
  const btVector3 half = at.getBasis().transpose().absolute() * ((max - min) * 0.5f);
  const btVector3 lo = centre - half, hi = centre + half;
  int i0, i1, j0, j1;
  if (!sample_range(lo.x(), hi.x(), field->scale.x, field->width, &i0, &i1) ||
      !sample_range(lo.z(), hi.z(), field->scale.z, field->depth, &j0, &j1)) {
    return true;
  }
  if ((i1 - i0 + 1) * (j1 - j0 + 1) > CLEAR_SAMPLES_MAX) return false;
  float highest = -INFINITY;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) highest = std::max(highest, sample(field, i, j));
  // The field's collision margin and a millimetre of rounding stay on the safe side.
  const float margin = field->inner ? field->inner->getMargin() : 0.0f;
  return lo.y() > highest + margin + 1e-3f;
}

kit_shape* kit_shape_create_height_field(const kit_height_field_info& info) {
  if (!valid(info)) return nullptr;
  kit_shape* s = kit_new<kit_shape>();
  s->type = KIT_SHAPE_HEIGHT_FIELD;
  s->width = info.width;
  s->depth = info.depth;
  s->scale = info.scale;
  size_t count = size_t(info.width) * size_t(info.depth);
  s->heights.resize(count);
  for (size_t k = 0; k < count; ++k) s->heights[k] = info.heights[k] * info.scale.y;
  s->min_height = s->max_height = s->heights[0];
  for (float h : s->heights) {
    s->min_height = std::fmin(s->min_height, h);
    s->max_height = std::fmax(s->max_height, h);
  }
  auto* field =
      new btHeightfieldTerrainShape(info.width, info.depth, s->heights.data(), s->min_height, s->max_height, 1, false);
  field->setLocalScaling(btVector3(info.scale.x, 1.0f, info.scale.z));
  btVector3 centre((info.width - 1) * info.scale.x * 0.5f, (s->min_height + s->max_height) * 0.5f,
                   (info.depth - 1) * info.scale.z * 0.5f);
  auto* compound = new btCompoundShape(false, 1);
  compound->addChildShape(btTransform(btQuaternion::getIdentity(), centre), field);
  s->inner = field;
  s->bullet = compound;
  return s;
}

bool kit_height_field_spacing(const kit_shape* shape, float* x, float* z) {
  if (!shape || shape->type != KIT_SHAPE_HEIGHT_FIELD) return kit_fail("not a height field");
  *x = shape->scale.x;
  *z = shape->scale.z;
  return true;
}

bool kit_height_field_height(const kit_shape* shape, int i, int j, float fx, float fz, float* height,
                             kit_vec3* normal) {
  if (!shape || shape->type != KIT_SHAPE_HEIGHT_FIELD) return kit_fail("not a height field");
  if (i < 0 || j < 0 || i >= shape->width - 1 || j >= shape->depth - 1) return kit_fail("no cell (%d, %d)", i, j);
  fx = std::fmin(std::fmax(fx, 0.0f), 1.0f);
  fz = std::fmin(std::fmax(fz, 0.0f), 1.0f);
  float h00 = sample(shape, i, j), h10 = sample(shape, i + 1, j);
  float h01 = sample(shape, i, j + 1), h11 = sample(shape, i + 1, j + 1);
  // Rise per cell along x and along z on the triangle holding the point.
  float along_x, along_z;
  if (fx + fz <= 1.0f) {
    along_x = h10 - h00;
    along_z = h01 - h00;
    *height = h00 + fx * along_x + fz * along_z;
  } else {
    along_x = h11 - h01;
    along_z = h11 - h10;
    *height = h11 - (1.0f - fx) * along_x - (1.0f - fz) * along_z;
  }
  if (normal) {
    float sx = shape->scale.x, sz = shape->scale.z;
    kit_vec3 n{-along_x * sz, sx * sz, -along_z * sx};
    float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    *normal = {n.x / length, n.y / length, n.z / length};
  }
  return true;
}
