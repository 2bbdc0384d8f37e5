/*
 * Hands out handles to a fixed table of material effect records. Adding takes the first free entry
 * and packs its index and a serial into the handle; removal checks both, so an old handle cannot
 * end a newer record in the same entry.
 */
#include "effects/effect_records.h"

#include "effects/material_effects.h"

namespace {

constexpr int MATERIAL_EFFECTS = 256;

struct material_effect_record {
  const void* instance = nullptr;
  int32_t row = -1;
  bool alive = false;
  uint16_t serial = 0;
};

material_effect_record g_material_effects[MATERIAL_EFFECTS];
uint16_t g_serial = 1;

// Record handles carry EFFECT_RECORD_HANDLE_MARK, which no material effect handle has.
int32_t make_handle(int index, uint16_t serial) {
  return EFFECT_RECORD_HANDLE_MARK | (static_cast<int32_t>(serial) << 16) | index;
}

}  // namespace

void effect_records_clear() {
  // Serials are left alone, so handles from before the clear still fail to match once entries are
  // reused.
  for (material_effect_record& m : g_material_effects) m.alive = false;
}

int32_t material_effect_add(const void* instance, int row, int32_t duration_ms, uint32_t flags) {
  (void)duration_ms;
  (void)flags;
  if (row < 0) return -1;
  for (int i = 0; i < MATERIAL_EFFECTS; ++i) {
    material_effect_record& m = g_material_effects[i];
    if (m.alive) continue;
    m.instance = instance;
    m.row = row;
    m.alive = true;
    // Kept to 14 bits to match the mask used on removal. Index 5 with serial 3 packs to 0x30005
    // plus the mark.
    m.serial = static_cast<uint16_t>(g_serial++ & 0x3fff);
    return make_handle(i, m.serial);
  }
  return -1;
}

void effect_record_remove(int32_t handle) {
  // The low 16 bits can hold values up to 65535, so the range is checked before indexing.
  if (handle < 0 || !(handle & EFFECT_RECORD_HANDLE_MARK) || (handle & 0xffff) >= MATERIAL_EFFECTS) return;
  material_effect_record& m = g_material_effects[handle & 0xffff];
  if (m.alive && m.serial == static_cast<uint16_t>((handle >> 16) & 0x3fff)) m.alive = false;
}

int material_effect_live_count() {
  int count = 0;
  for (const material_effect_record& m : g_material_effects) count += m.alive;
  return count;
}

// The answer comes from the material effects; the records above are not consulted.
const void* instance_material_override_find(const void* instance) { return material_effect_shown_map(instance); }
