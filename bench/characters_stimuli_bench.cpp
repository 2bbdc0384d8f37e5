// The stimulus queue under load: 4 threads queue 10,000 stimuli a frame (retrying when the
// 10,240-byte pool is full) while the main thread runs the stimulus pass until every one was
// broadcast; each broadcast walks 100 listener eye points ("stimuli_queue_and_pass"). The anchor
// ("stimuli_mutex_vector") pushes the same records into a std::vector under a std::mutex, and the
// main thread swaps the vector out and broadcasts by the same loop.
// Closing note: the ratio of the two frame times is the cost of the two-pool queue against a
// locked vector under the same load. Measured (default preset, 8 cores at a load of 32): the queue
// 64.4 ms of wall time a frame (31.6 ms of CPU), the locked vector 18.2 ms (4.6 ms): 3.5 times.
// Expect the queue to wait on passes: the pool holds 320 blocks of 32 bytes, so a frame of 10,000
// takes at least 32 passes, where the anchor's vector has no bound.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "characters/stimuli.h"

namespace {

constexpr int THREADS = 4;
constexpr int PER_FRAME = 10000;
constexpr int LISTENERS = 100;

struct listeners {
  vector3 eyes[LISTENERS];
  listeners() {
    for (int i = 0; i < LISTENERS; ++i)
      eyes[i] = {static_cast<float>(i % 10) * 3.0f, 1.7f, static_cast<float>(i / 10) * 3.0f};
  }
};
const listeners LISTENER_SET;
std::atomic<int> g_broadcast{0};
int g_reached = 0;

// The one broadcast loop of both: every listener within the radius of the point reacts.
void hear(const vector3& point, float radius) {
  const float r2 = radius * radius;
  for (const vector3& eye : LISTENER_SET.eyes) g_reached += vector3_distance_squared(point, eye) <= r2;
  ++g_broadcast;
}

struct bench_stimulus : npc_sound_info_footsteps {
  void broadcast(int) override { hear(point, 15.0f); }
  vector3 point;
};

void stimuli_queue_and_pass(benchmark::State& state) {
  for (auto _ : state) {
    g_broadcast = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([t] {
        bench_stimulus s;
        for (int i = 0; i < PER_FRAME / THREADS; ++i) {
          s.point = {static_cast<float>(i % 30), 0.0f, static_cast<float>(t * 7)};
          while (!npc_sound_info_queue_copy(s)) std::this_thread::yield();
        }
      });
    }
    while (g_broadcast.load() < PER_FRAME) npc_sound_info_pass();
    for (std::thread& t : threads) t.join();
  }
  benchmark::DoNotOptimize(g_reached);
}
BENCHMARK(stimuli_queue_and_pass)->Unit(benchmark::kMillisecond)->UseRealTime();

struct plain_record {
  vector3 point;
};

void stimuli_mutex_vector(benchmark::State& state) {
  std::mutex lock;
  std::vector<plain_record> queued, taken;
  for (auto _ : state) {
    g_broadcast = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([t, &lock, &queued] {
        for (int i = 0; i < PER_FRAME / THREADS; ++i) {
          const plain_record r{{static_cast<float>(i % 30), 0.0f, static_cast<float>(t * 7)}};
          std::lock_guard<std::mutex> guard(lock);
          queued.push_back(r);
        }
      });
    }
    while (g_broadcast.load() < PER_FRAME) {
      {
        std::lock_guard<std::mutex> guard(lock);
        taken.swap(queued);
      }
      for (auto it = taken.rbegin(); it != taken.rend(); ++it) hear(it->point, 15.0f);
      taken.clear();
    }
    for (std::thread& t : threads) t.join();
  }
  benchmark::DoNotOptimize(g_reached);
}
BENCHMARK(stimuli_mutex_vector)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
