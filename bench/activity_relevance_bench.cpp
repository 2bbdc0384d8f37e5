// The relevant-object sets under load: each frame a second thread (the damage code in the physics
// step) marks 1,000 objects under the lock while the main thread asks the relevance of 5,000, and
// the sets swap every 20 s of the game clock. The anchor does the same over a plain hash set of
// handles under one mutex, capped at the same 500 handles and emptied at the same swaps.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "activities/activity_relevance.h"
#include "base/clock.h"
#include "world/object.h"

namespace {

constexpr int OBJECTS = 5000;
constexpr int MARKS_PER_FRAME = 1000;
constexpr int FRAME_MS = 33;

// An object the sets know by its handle only.
class marked_object : public object {
 public:
  explicit marked_object(object_handle h) {
    type = OBJECT_TYPE_MOVER;
    handle = h;
  }
  const char* get_class_name() override { return "marked_object"; }
  void release() override {}
};

std::vector<std::unique_ptr<marked_object>> make_objects() {
  std::vector<std::unique_ptr<marked_object>> objects;
  for (int i = 0; i < OBJECTS; ++i) objects.push_back(std::make_unique<marked_object>(0x00100000u + i * 7u));
  return objects;
}

void advance_frame() { game_clock_advance(FRAME_MS * 1000, FRAME_MS * 1000); }

void relevance_sets_under_damage(benchmark::State& state) {
  const auto objects = make_objects();
  activity_relevant_reset();
  int frame = 0;
  int relevant = 0;
  for (auto _ : state) {
    const int first = (frame * MARKS_PER_FRAME) % OBJECTS;
    std::thread damage([&objects, first] {
      for (int i = 0; i < MARKS_PER_FRAME; ++i) activity_mark_relevant(objects[(first + i) % OBJECTS].get());
    });
    for (const auto& obj : objects) relevant += activity_relevant_object(obj.get()) ? 1 : 0;
    damage.join();
    advance_frame();
    activity_relevant_cleanup();
    ++frame;
  }
  benchmark::DoNotOptimize(relevant);
  activity_relevant_reset();
}
BENCHMARK(relevance_sets_under_damage)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The anchor: two std::unordered_set of handles under one std::mutex, swapped the same way.
void relevance_unordered_set_under_damage(benchmark::State& state) {
  const auto objects = make_objects();
  std::mutex lock;
  std::unordered_set<object_handle> sets[2];
  int current = 0;
  int64_t swap_at_ms = ACTIVITY_RELEVANT_SWAP_MS;
  int64_t now_ms = 0;
  int frame = 0;
  int relevant = 0;
  for (auto _ : state) {
    const int first = (frame * MARKS_PER_FRAME) % OBJECTS;
    std::thread damage([&] {
      for (int i = 0; i < MARKS_PER_FRAME; ++i) {
        const object_handle h = objects[(first + i) % OBJECTS]->handle;
        std::lock_guard<std::mutex> guard(lock);
        if (sets[current].size() < HANDLE_SET_SIZE) sets[current].insert(h);
      }
    });
    for (const auto& obj : objects) {
      std::lock_guard<std::mutex> guard(lock);
      relevant += sets[0].count(obj->handle) || sets[1].count(obj->handle) ? 1 : 0;
    }
    damage.join();
    now_ms += FRAME_MS;
    if (now_ms >= swap_at_ms) {
      std::lock_guard<std::mutex> guard(lock);
      current ^= 1;
      sets[current].clear();
      swap_at_ms = now_ms + ACTIVITY_RELEVANT_SWAP_MS;
    }
    ++frame;
  }
  benchmark::DoNotOptimize(relevant);
}
BENCHMARK(relevance_unordered_set_under_damage)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
