#pragma once
// Particle filters as effect templates hold them: gravity, wind, magnet, turbulence, vortex and
// orientor. The template loader creates one per filter record by class id and the class reads its
// property curves; filter instances apply them to particles.

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "effects/vfx/vfx_curves.h"
#include "render/core/rl_base_object.h"

constexpr uint32_t VFX_FILTER_GRAVITY_ID = 0x197aec63;
constexpr uint32_t VFX_FILTER_WIND_ID = 0x4a8fb92d;
constexpr uint32_t VFX_FILTER_MAGNET_ID = 0x00ab1ec0;
constexpr uint32_t VFX_FILTER_TURBULENCE_ID = 0x6bab63ea;
constexpr uint32_t VFX_FILTER_VORTEX_ID = 0xdb1a7fc6;
constexpr uint32_t VFX_FILTER_ORIENTOR_ID = 0x7eda2ee8;

constexpr int32_t VFX_FILTER_GRAVITY_POOL = 5;
constexpr int32_t VFX_FILTER_WIND_POOL = 50;
constexpr int32_t VFX_FILTER_MAGNET_POOL = 200;
constexpr int32_t VFX_FILTER_TURBULENCE_POOL = 100;
constexpr int32_t VFX_FILTER_VORTEX_POOL = 10;
constexpr int32_t VFX_FILTER_ORIENTOR_POOL = 100;
constexpr int32_t VFX_FILTER_CURVES_MAX = 4;

class vfx_particle_system_filter : public rl_base_object {
 public:
  vfx_particle_system_filter(uint32_t id, int32_t keyed_curves, int32_t key_size)
      : class_id(id), curve_count(keyed_curves), curve_key_size(key_size) {}
  ~vfx_particle_system_filter() override = default;

  // Reads the class's property curves: (count, offset) pairs at `at` in the block whose offsets
  // count from the property block. The bytes read, or -1 when a pair or its keys lie outside.
  virtual int32_t read_properties(const uint8_t* block, size_t size, size_t at);

  uint32_t class_id = 0;
  uint32_t reserved = 0;
  float effect_duration = 0.0f;
  vfx_curve position;     // sampled, three floats
  vfx_curve orientation;  // sampled, quaternion
  matrix33 cached_orientation;
  bool orientation_dirty = true;
  int32_t curve_count = 0;     // property curves the class reads
  int32_t curve_key_size = 0;  // their key size
  vfx_curve curves[VFX_FILTER_CURVES_MAX];
};

// Objects free in a class's pool (-1 for an unknown class id).
int32_t vfx_filter_pool_available(uint32_t class_id);
