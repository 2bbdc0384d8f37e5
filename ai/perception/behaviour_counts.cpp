#include "ai/perception/behaviour_counts.h"

#include <mutex>

namespace {

ai_behaviour_counts g_counts;
// The characters may think on the job workers: every count is taken under the lock.
std::mutex g_lock;
using counts_guard = std::lock_guard<std::mutex>;

// Adds the handle to the list once; false when it was there already or the list is full (a full
// list refuses, and what it refuses is not counted).
bool list_once(object_handle* list, int32_t* listed, int capacity, object_handle handle) {
  for (int i = 0; i < *listed; ++i)
    if (list[i] == handle) return false;
  if (*listed >= capacity) return false;
  list[(*listed)++] = handle;
  return true;
}

}  // namespace

ai_behaviour_counts ai_behaviour_counts_get() {
  counts_guard hold(g_lock);
  return g_counts;
}

void ai_behaviour_counts_reset() {
  counts_guard hold(g_lock);
  g_counts = ai_behaviour_counts{};
}

void ai_behaviour_count_burst() {
  counts_guard hold(g_lock);
  ++g_counts.bursts_started;
}

void ai_behaviour_count_flight(object_handle civilian) {
  counts_guard hold(g_lock);
  if (list_once(g_counts.fled, &g_counts.fled_listed, AI_FLED_CIVILIANS_MAX, civilian)) ++g_counts.civilians_fled;
}

void ai_behaviour_count_shout_posted() {
  counts_guard hold(g_lock);
  ++g_counts.shouts_posted;
}

void ai_behaviour_count_shout_heard() {
  counts_guard hold(g_lock);
  ++g_counts.shouts_heard;
}

void ai_behaviour_count_ambient_drive(object_handle car, float metres) {
  counts_guard hold(g_lock);
  if (list_once(g_counts.cars, &g_counts.cars_listed, AI_AMBIENT_CARS_MAX, car)) ++g_counts.ambient_cars;
  if (metres > 0.0f) g_counts.ambient_distance += metres;
}

void ai_behaviour_count_director_scene() {
  counts_guard hold(g_lock);
  ++g_counts.director_scenes;
}

void ai_behaviour_count_army_event() {
  counts_guard hold(g_lock);
  ++g_counts.army_events;
}
