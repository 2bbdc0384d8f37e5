/*
 * Keeps one record per building in a static hash table, probing linearly from a hash of the
 * mover's address. A lookup also compares handles, so a stale record left at a reused address is
 * wiped and rebound in place. Forgetting a building can move other records, so a record pointer
 * holds only until the next forget or reset.
 */
#include "destruction/building_runtime.h"

#include <cstdint>

#include "destruction/zvk_mover.h"

namespace {

// Open addressing over the mover's address, twice the capacity, deletions by backward shift.
constexpr int TABLE_SIZE = 8192;
building_runtime g_table[TABLE_SIZE];
int g_count = 0;

uint32_t slot_of(const zvk_mover* mover) {
  uint64_t v = reinterpret_cast<uintptr_t>(mover);
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdull;
  v ^= v >> 33;
  return static_cast<uint32_t>(v) & (TABLE_SIZE - 1);
}

int find_slot(const zvk_mover* mover) {
  if (!mover) return -1;
  // The walk ends because at most 4000 of the 8192 slots are filled, so an empty one turns up.
  for (uint32_t i = slot_of(mover);; i = (i + 1) & (TABLE_SIZE - 1)) {
    if (g_table[i].mover == mover) return static_cast<int>(i);
    if (!g_table[i].mover) return -1;
  }
}

}  // namespace

building_runtime* building_runtime_find(const zvk_mover* mover) {
  const int slot = find_slot(mover);
  if (slot < 0) return nullptr;
  building_runtime& r = g_table[slot];
  if (r.handle != mover->handle) {
    r = building_runtime{};
    r.mover = const_cast<zvk_mover*>(mover);
    r.handle = mover->handle;
  }
  return &r;
}

building_runtime* building_runtime_of(zvk_mover* mover) {
  if (!mover) return nullptr;
  if (building_runtime* r = building_runtime_find(mover)) return r;
  if (g_count >= BUILDING_RUNTIME_CAPACITY) return nullptr;
  uint32_t i = slot_of(mover);
  while (g_table[i].mover) i = (i + 1) & (TABLE_SIZE - 1);
  g_table[i] = building_runtime{};
  g_table[i].mover = mover;
  g_table[i].handle = mover->handle;
  ++g_count;
  return &g_table[i];
}

void building_runtime_forget(const zvk_mover* mover) {
  int slot = find_slot(mover);
  if (slot < 0) return;
  g_table[slot] = building_runtime{};
  --g_count;
  // Backward shift: later members of the cluster move into the hole when their home allows.
  uint32_t hole = static_cast<uint32_t>(slot);
  for (uint32_t i = (hole + 1) & (TABLE_SIZE - 1); g_table[i].mover; i = (i + 1) & (TABLE_SIZE - 1)) {
    const uint32_t home = slot_of(g_table[i].mover);
    // A record may move only if the hole lies on its probe path from home to i. With the hole at
    // 8190 and i wrapped to 1, a record of home 8190 moves, while one of home 8191 stays, since
    // its search never passes 8190.
    const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
    if (!movable) continue;
    g_table[hole] = g_table[i];
    g_table[i] = building_runtime{};
    hole = i;
  }
}

int building_runtime_count() { return g_count; }

void building_runtime_reset() {
  for (building_runtime& r : g_table) r = building_runtime{};
  g_count = 0;
}
