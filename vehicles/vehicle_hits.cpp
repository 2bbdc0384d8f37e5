/*
 * Keeps the latest bullet hits in a fixed ring, read back by age.
 */
#include "vehicles/vehicle_hits.h"

namespace {

vehicle_hit_record g_vehicle_hits[VEHICLE_HITS_KEPT];
int g_vehicle_hit_first = 0;
int g_vehicle_hit_count = 0;

}  // namespace

bool vehicle_take_bullet_hit(object_handle vehicle, object_handle shooter, float damage, const vector3& point,
                             int32_t part) {
  // When full, the start moves on: from first 0 and count 64 to first 1 and count 63, so the new
  // hit lands in slot (1 + 63) % 64 = 0, over the oldest.
  if (g_vehicle_hit_count == VEHICLE_HITS_KEPT) {
    g_vehicle_hit_first = (g_vehicle_hit_first + 1) % VEHICLE_HITS_KEPT;
    --g_vehicle_hit_count;
  }
  g_vehicle_hits[(g_vehicle_hit_first + g_vehicle_hit_count) % VEHICLE_HITS_KEPT] = {vehicle, shooter, damage, point,
                                                                                     part};
  ++g_vehicle_hit_count;
  return true;
}

int vehicle_hit_count() { return g_vehicle_hit_count; }

const vehicle_hit_record* vehicle_hit_at(int index) {
  if (index < 0 || index >= g_vehicle_hit_count) return nullptr;
  return &g_vehicle_hits[(g_vehicle_hit_first + index) % VEHICLE_HITS_KEPT];
}

void vehicle_hits_clear() {
  g_vehicle_hit_first = 0;
  // Old records stay in the array, but a zero count puts them out of reach.
  g_vehicle_hit_count = 0;
}
