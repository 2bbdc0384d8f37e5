#pragma once
// A standalone 32-bit three-axis sweep over a fixed world box: the kit's broad phase used on its
// own. Boxes are added, moved and removed singly or in batches; every call reports the pairs of
// boxes that began and stopped overlapping into the caller's pair arrays. A pair that begins and
// ends within one call is not reported. Boxes touching within the sweep's integer grid count as
// overlapping.

#include <cstdint>

#include "platform/physics/kit_types.h"

struct kit_sweep;

using kit_sweep_handle = uint32_t;
constexpr kit_sweep_handle KIT_SWEEP_NO_HANDLE = 0xffffffffu;

// Two boxes, by the user values given when they were added (the lower handle's first).
struct kit_sweep_pair {
  uint32_t a = 0;
  uint32_t b = 0;
};

// A pair array that grows through the kit's memory as pairs are appended.
struct kit_pair_array {
  kit_sweep_pair* data = nullptr;
  int count = 0;
  int capacity = 0;
};
bool kit_pair_array_reserve(kit_pair_array* array, int capacity);
void kit_pair_array_release(kit_pair_array* array);

// Where a call appends the pairs it finds; either array may be null to ignore those pairs.
struct kit_sweep_report {
  kit_pair_array* added = nullptr;
  kit_pair_array* removed = nullptr;
};

struct kit_sweep_box {
  kit_vec3 min;
  kit_vec3 max;
  uint32_t user = 0;
};

// Null with a reason for an empty world box or a capacity outside 1..1,000,000.
kit_sweep* kit_sweep_create(const kit_vec3& world_min, const kit_vec3& world_max, int capacity);
void kit_sweep_destroy(kit_sweep* sweep);
int kit_sweep_count(const kit_sweep* sweep);

// Boxes must be finite with min <= max; parts outside the world box are clamped to it. A full
// sweep or a bad box is refused (KIT_SWEEP_NO_HANDLE / false) and changes nothing.
kit_sweep_handle kit_sweep_add(kit_sweep* sweep, const kit_sweep_box& box, const kit_sweep_report& report);
bool kit_sweep_remove(kit_sweep* sweep, kit_sweep_handle handle, const kit_sweep_report& report);
bool kit_sweep_update(kit_sweep* sweep, kit_sweep_handle handle, const kit_vec3& min, const kit_vec3& max,
                      const kit_sweep_report& report);
bool kit_sweep_get_box(const kit_sweep* sweep, kit_sweep_handle handle, kit_vec3* min, kit_vec3* max);

// Batches: the pairs are reported once for the whole batch. Each returns how many entries it took;
// a refused entry gets KIT_SWEEP_NO_HANDLE (adds) and the rest go on.
int kit_sweep_add_batch(kit_sweep* sweep, const kit_sweep_box* boxes, int count, kit_sweep_handle* handles,
                        const kit_sweep_report& report);
int kit_sweep_remove_batch(kit_sweep* sweep, const kit_sweep_handle* handles, int count,
                           const kit_sweep_report& report);
int kit_sweep_update_batch(kit_sweep* sweep, const kit_sweep_handle* handles, const kit_sweep_box* boxes, int count,
                           const kit_sweep_report& report);
