/*
 * Spreads flyers over stacked heights by keeping their handles in an array whose order decides who
 * flies higher. Taking a slot first drops flyers that no longer qualify, then may shift the
 * others, so a flyer's height and speed bound can change when another joins.
 */
#include "ai/driving/flyer_slots.h"

#include <algorithm>

#include "ai/driving/drive_record.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float HEIGHTS[FLYER_SLOTS] = {15, 20, 30, 40, 50, 55, 60, 65};
constexpr float SPEED_BOUNDS[FLYER_SLOTS] = {30, 50, 30, 15, 10, 10, 5, 5};
constexpr float SINGLE_HEIGHT = 20.0f;

object_handle g_slots[FLYER_SLOTS];
int g_count = 0;
int g_base = 0;

bool flyer_qualifies(object_handle handle) {
  flyer* f = flyer_from_handle(handle);
  return f && !f->is_dead() && ai_drive_has_living_driver(f) && (f->veh_flags & VEH_F_ENGINE_RUNNING);
}
flyer_slot_check g_check = flyer_qualifies;

// The base is 1 for a lone flyer (1 - 1/2 in integers) and 0 from two on, so a lone flyer uses the
// 20 entry.
void base_recompute() { g_base = std::clamp(1 - g_count / 2, 0, FLYER_SLOTS); }

int slot_of(object_handle handle) {
  for (int i = 0; i < g_count; ++i)
    if (g_slots[i] == handle) return i;
  return -1;
}

float height_at(int index) { return HEIGHTS[std::min(g_base + index, FLYER_SLOTS - 1)]; }

void prune() {
  int kept = 0;
  for (int i = 0; i < g_count; ++i)
    if (g_check(g_slots[i])) g_slots[kept++] = g_slots[i];
  g_count = kept;
}

}  // namespace

float flyer_slot_take(object_handle handle, float wanted) {
  prune();
  if (g_count == 0) {
    g_slots[g_count++] = handle;
    g_base = 1;
    return SINGLE_HEIGHT;
  }
  base_recompute();
  // A flyer already slotted keeps its height, even in a full array.
  const int own = slot_of(handle);
  if (own >= 0) return height_at(own);
  if (g_count >= FLYER_SLOTS) return wanted;
  int at = 0;
  while (at < g_count && !(height_at(at) > wanted)) ++at;
  if (at == g_count) at = 0;
  for (int i = g_count; i > at; --i) g_slots[i] = g_slots[i - 1];
  g_slots[at] = handle;
  ++g_count;
  // The new count can move the base. If a lone flyer is at 20 and another wants 15, the newcomer
  // goes in front, the base drops to 0, and they get 15 and 20.
  base_recompute();
  return height_at(at);
}

float flyer_slot_speed_bound(object_handle handle) {
  const int own = slot_of(handle);
  return own < 0 ? FLYER_NO_SLOT_SPEED : SPEED_BOUNDS[std::min(g_base + own, FLYER_SLOTS - 1)];
}

void flyer_slots_reset() {
  g_count = 0;
  g_base = 0;
}

int flyer_slot_count() { return g_count; }

void flyer_slots_set_check(flyer_slot_check check) { g_check = check ? check : flyer_qualifies; }
