/*
 * Lends out records of a fixed static pool, with a state byte per record that is read and changed
 * under one lock. Taking scans for the first free byte, and giving back finds the record by its
 * address, so the borrower has to keep the pointer it received.
 */
#include "vehicles/vehicle_shards.h"

#include "base/message.h"
#include "base/sync.h"

namespace {

constexpr uint8_t SHARD_FREE = 255;
constexpr uint8_t SHARD_USED = 0;

struct shard_pool {
  vehicle_shard_record records[VEHICLE_SHARD_RECORDS];
  uint8_t state[VEHICLE_SHARD_RECORDS] = {SHARD_FREE, SHARD_FREE, SHARD_FREE, SHARD_FREE};
  critical_section lock;
  int refusals = 0;
  shard_pool() { critical_section_init(&lock); }
};

shard_pool& pool() {
  // Built on the first call, so the lock is initialised before anyone can enter it.
  static shard_pool p;
  return p;
}

}  // namespace

vehicle_shard_record* vehicle_shard_take() {
  shard_pool& p = pool();
  critical_section_guard guard(&p.lock);
  for (int i = 0; i < VEHICLE_SHARD_RECORDS; ++i) {
    if (p.state[i] != SHARD_FREE) continue;
    p.state[i] = SHARD_USED;
    vehicle_shard_record& r = p.records[i];
    // Only the counters are reset; positions and orientations still hold what the previous
    // borrower wrote.
    r.count = 0;
    for (int set = 0; set < VEHICLE_SHARD_POINT_SETS; ++set) {
      r.set_segments[set] = 0;
      r.set_phase[set] = r.set_travel[set] = 0.0f;
    }
    return &p.records[i];
  }
  if (p.refusals++ == 0) msg_set("Vehicle shards: all %d shard records are in use", VEHICLE_SHARD_RECORDS);
  return nullptr;
}

void vehicle_shard_give_back(vehicle_shard_record* record) {
  shard_pool& p = pool();
  critical_section_guard guard(&p.lock);
  for (int i = 0; i < VEHICLE_SHARD_RECORDS; ++i)
    if (record == &p.records[i]) p.state[i] = SHARD_FREE;
}

int vehicle_shards_in_use() {
  shard_pool& p = pool();
  critical_section_guard guard(&p.lock);
  int used = 0;
  for (uint8_t s : p.state) used += s == SHARD_USED;
  return used;
}

int vehicle_shard_refusals() { return pool().refusals; }
