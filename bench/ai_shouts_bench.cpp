// Alert shouts under load: 100 VIZ soldiers stand 3 m apart; 4 threads post 10,000 enemy shouts a
// frame from them about one Korid intruder (a player record) (retrying while the stimulus pool is full), and the main
// thread drains the queue once a round until every shout was heard ("ai_shouts_queue_and_drain").
// Each drain broadcasts the real shout: the listeners within 25 m are found, tested and told.
// The anchor ("ai_shouts_mutex_vector") pushes the same shouts into a std::vector under a
// std::mutex, and the main thread swaps the vector out and broadcasts each by the same call.
// Measured (default preset, 8 cores at a load of 6): the queue 69,400 shouts a second (144 ms a
// frame of 10,000), the locked vector 70,400 (142 ms): 0.99. Both are bound by the broadcast, each
// shout reaching most of the 100 soldiers; the queue's pool bound costs it little here.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/perception/alert_shouts.h"
#include "bench/ai_bench_scene.h"
#include "characters/stimuli.h"

namespace {

constexpr int THREADS = 4;
constexpr int PER_FRAME = 10000;
constexpr int LISTENERS = 100;
constexpr float SPACING = 3.0f;

struct scene {
  bool ok = false;
  world* w = nullptr;
  world_zone* zone = nullptr;
  vector3 origin;
  std::vector<npc*> soldiers;
  object_handle intruder = OBJECT_HANDLE_NONE;
  alignas(16) uint8_t table_buffer[1 << 14];
  mempool table_pool{table_buffer, sizeof table_buffer, "shouts bench", 8};
};

bool build(scene& s) {
  if (!ai_bench_world_init(&s.table_pool)) return false;
  s.w = &world_main();
  s.zone = ai_bench_zone(s.w, &s.origin);
  if (!s.zone) return false;
  for (int i = 0; i < LISTENERS; ++i) {
    const vector3 at =
        s.origin + vector3{static_cast<float>(i % 10) * SPACING, 0.0f, static_cast<float>(i / 10) * SPACING};
    if (npc* n = ai_bench_place_npc(s.w, s.zone, "viz", at, 0.0f)) s.soldiers.push_back(n);
  }
  // The intruder is a player record (the 100 soldiers fill the non-player pool).
  human* korid = ai_bench_place(s.w, s.zone, "player", "korid", s.origin + vector3{-20.0f, 0.0f, 15.0f}, 0.0f);
  if (korid) s.intruder = korid->handle;
  s.ok = static_cast<int>(s.soldiers.size()) == LISTENERS && korid;
  if (!s.ok) msg_set("shouts bench: %zu soldiers placed, intruder %s", s.soldiers.size(), korid ? "placed" : "missing");
  return s.ok;
}

// Both sides share one scene, built once (the world is the game's one world).
scene* shared_scene() {
  static scene s;
  static const bool built = build(s);
  return built ? &s : nullptr;
}

// The shouter of post i of thread t.
npc* shouter(const scene& s, int t, int i) { return s.soldiers[static_cast<size_t>((i * THREADS + t) % LISTENERS)]; }

void ai_shouts_queue_and_drain(benchmark::State& state) {
  scene* shared = shared_scene();
  if (!shared) {
    state.SkipWithError((std::string("the shouts scene could not be built: ") + thread_scratch_text()).c_str());
    return;
  }
  const scene& s = *shared;
  for (auto _ : state) {
    std::atomic<int> posting{THREADS};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([t, &s, &posting] {
        for (int i = 0; i < PER_FRAME / THREADS; ++i)
          while (!alert_shout_enemy_post(shouter(s, t, i), s.intruder)) std::this_thread::yield();
        --posting;
      });
    }
    while (posting.load() > 0) npc_sound_info_pass();
    for (std::thread& t : threads) t.join();
    // The last shouts sit in the pool of the current generation and the one before it.
    npc_sound_info_pass();
    npc_sound_info_pass();
  }
  state.SetItemsProcessed(state.iterations() * PER_FRAME);
}
BENCHMARK(ai_shouts_queue_and_drain)->Unit(benchmark::kMillisecond)->UseRealTime();

void ai_shouts_mutex_vector(benchmark::State& state) {
  scene* shared = shared_scene();
  if (!shared) {
    state.SkipWithError((std::string("the shouts scene could not be built: ") + thread_scratch_text()).c_str());
    return;
  }
  const scene& s = *shared;
  std::mutex lock;
  std::vector<alert_shout_enemy> queued, taken;
  for (auto _ : state) {
    std::atomic<int> posting{THREADS};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([t, &s, &lock, &queued, &posting] {
        for (int i = 0; i < PER_FRAME / THREADS; ++i) {
          alert_shout_enemy shout;
          shout.source = shouter(s, t, i)->handle;
          shout.enemy = s.intruder;
          std::lock_guard<std::mutex> guard(lock);
          queued.push_back(shout);
        }
        --posting;
      });
    }
    int heard = 0;
    while (heard < PER_FRAME) {
      {
        std::lock_guard<std::mutex> guard(lock);
        taken.swap(queued);
      }
      for (auto it = taken.rbegin(); it != taken.rend(); ++it) it->broadcast(0);
      heard += static_cast<int>(taken.size());
      taken.clear();
    }
    for (std::thread& t : threads) t.join();
  }
  state.SetItemsProcessed(state.iterations() * PER_FRAME);
}
BENCHMARK(ai_shouts_mutex_vector)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
