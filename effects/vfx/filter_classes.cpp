/*
 * Defines the six particle filter classes as instantiations of one template, each with its own
 * fixed pool, and reads their curve tables from a data block. vfx_filter_classes_register hands
 * the descriptors to the class registry, whose create pointers take objects from the pools;
 * release gives an object back to the pool of its class. read_properties then points the curves at
 * keys inside the caller's block.
 */
#include "effects/vfx/filter_classes.h"

#include "base/byte_stream.h"
#include "effects/vfx/vfx_class_registry.h"
#include "effects/vfx/vfx_pool.h"

namespace {

// One filter class: its id, its number of property curves and their key size.
template <uint32_t ID, int32_t CURVES, int32_t KEY_SIZE, int32_t POOL>
class filter_class final : public vfx_particle_system_filter {
 public:
  filter_class() : vfx_particle_system_filter(ID, CURVES, KEY_SIZE) {}
  // The object must have come from create, since it goes back to this class's pool; it should not
  // be used after this call.
  void release() override { pool().give_back(this); }
  static vfx_pool<filter_class, POOL>& pool() {
    // A static in a template member exists once per instantiation, so one class running out does
    // not use up another's objects.
    static vfx_pool<filter_class, POOL> objects;
    return objects;
  }
  static vfx_particle_system_filter* create() { return pool().take(); }
};

using gravity_filter = filter_class<VFX_FILTER_GRAVITY_ID, 1, VFX_KEYED_KEY_SIZE, VFX_FILTER_GRAVITY_POOL>;
using wind_filter = filter_class<VFX_FILTER_WIND_ID, 4, VFX_KEYED_KEY_SIZE, VFX_FILTER_WIND_POOL>;
using magnet_filter = filter_class<VFX_FILTER_MAGNET_ID, 2, VFX_KEYED_KEY_SIZE, VFX_FILTER_MAGNET_POOL>;
using turbulence_filter = filter_class<VFX_FILTER_TURBULENCE_ID, 2, VFX_KEYED_KEY_SIZE, VFX_FILTER_TURBULENCE_POOL>;
using vortex_filter = filter_class<VFX_FILTER_VORTEX_ID, 1, VFX_SAMPLED3_KEY_SIZE, VFX_FILTER_VORTEX_POOL>;
using orientor_filter = filter_class<VFX_FILTER_ORIENTOR_ID, 0, VFX_KEYED_KEY_SIZE, VFX_FILTER_ORIENTOR_POOL>;

// The registry receives pointers to these descriptors, so they have static storage.
vfx_class_desc g_gravity{VFX_FILTER_GRAVITY_ID, "vfx_particle_system_filter_gravity", nullptr, gravity_filter::create};
vfx_class_desc g_wind{VFX_FILTER_WIND_ID, "vfx_particle_system_filter_wind", nullptr, wind_filter::create};
vfx_class_desc g_magnet{VFX_FILTER_MAGNET_ID, "vfx_particle_system_filter_magnet", nullptr, magnet_filter::create};
vfx_class_desc g_turbulence{VFX_FILTER_TURBULENCE_ID, "vfx_particle_system_filter_turbulence", nullptr,
                            turbulence_filter::create};
vfx_class_desc g_vortex{VFX_FILTER_VORTEX_ID, "vfx_particle_system_filter_vortex", nullptr, vortex_filter::create};
vfx_class_desc g_orientor{VFX_FILTER_ORIENTOR_ID, "vfx_particle_system_filter_orientor", nullptr,
                          orientor_filter::create};

}  // namespace

// At `at` lies one 8-byte pair per curve: a little-endian key count, then an offset to the keys. A
// class without curves, such as the orientor, reads nothing and answers 0.
int32_t vfx_particle_system_filter::read_properties(const uint8_t* block, size_t size, size_t at) {
  const size_t bytes = static_cast<size_t>(curve_count) * 8;
  // Testing at > size first keeps the unsigned subtraction from wrapping.
  if (!block || at > size || size - at < bytes) return -1;
  for (int32_t i = 0; i < curve_count; ++i) {
    const uint8_t* pair = block + at + static_cast<size_t>(i) * 8;
    const int32_t count = static_cast<int32_t>(load_le32(pair));
    const int32_t offset = static_cast<int32_t>(load_le32(pair + 4));
    // An empty curve is valid, and its offset is not looked at.
    if (count <= 0) {
      curves[i] = {};
      continue;
    }
    // Offsets count from `at`, not from the start of the block: at 100 with offset 32 puts the
    // keys at 132. The 64-bit sums keep a large count or offset from overflowing before the range
    // check.
    const int64_t start = static_cast<int64_t>(at) + offset;
    const int64_t end = start + static_cast<int64_t>(count) * curve_key_size;
    // Failure can leave earlier curves already set, so after -1 the filter's curves are not to be
    // relied on.
    if (offset == -1 || start < 0 || end > static_cast<int64_t>(size)) return -1;
    // The keys stay in the block, which therefore has to outlive the curve's use.
    curves[i] = {count, block + start};
  }
  // Counts the pairs alone, not the keys they refer to.
  return static_cast<int32_t>(bytes);
}

// Each pool is a separate static, so a new class needs a case here as well as a descriptor in the
// registration list.
int32_t vfx_filter_pool_available(uint32_t class_id) {
  switch (class_id) {
    case VFX_FILTER_GRAVITY_ID: return gravity_filter::pool().available();
    case VFX_FILTER_WIND_ID: return wind_filter::pool().available();
    case VFX_FILTER_MAGNET_ID: return magnet_filter::pool().available();
    case VFX_FILTER_TURBULENCE_ID: return turbulence_filter::pool().available();
    case VFX_FILTER_VORTEX_ID: return vortex_filter::pool().available();
    case VFX_FILTER_ORIENTOR_ID: return orientor_filter::pool().available();
    default: return -1;
  }
}

void vfx_filter_classes_register() {
  for (vfx_class_desc* d : {&g_gravity, &g_wind, &g_magnet, &g_turbulence, &g_vortex, &g_orientor})
    vfx_class_register(d);
}
