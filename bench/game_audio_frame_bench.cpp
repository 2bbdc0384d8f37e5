// The game audio layer's frame in the demo level as the game runs it (headless, 1/30 s a frame):
// `game_audio_update` with the listener walking a 40 m path round the demo house (two reflection
// probes a frame, the wind, the low-health filter), against the anchor of the same two 50 m rays a
// frame cast with `physics_ray_cast` alone (every hit, along the probe table's directions). Both are
// stepped in turn in every frame, 20 times each, from frame 60 on for 300 frames, each step timed on
// the thread's CPU clock; "ratio" is the anchor's time over the layer's (1: the layer adds nothing
// to its rays). Measured (default preset, 15 cores at a load of 14 to 17, three runs): the layer 7.08,
// 7.22 and 7.38 us a step, the anchor 6.23, 6.39 and 6.46 us with 2.2 hits a step: ratio 0.88, 0.89
// and 0.88.
#include <benchmark/benchmark.h>

#include <cmath>

#include "audio/game_audio.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "bench/bench_side_by_side.h"
#include "physics/casts.h"

namespace {

constexpr uint32_t FIRST_TIMED = 60, TIMED = 300, FRAMES = FIRST_TIMED + TIMED + 5;
constexpr int64_t FRAME_US = 33333;
constexpr int STEPS_A_FRAME = 20;
const vector3 HOUSE{42.0f, 12.0f, -60.0f};  // the path's middle, by the demo house
constexpr float PATH_RADIUS = 6.4f;         // 40 m round

// The probe table's directions, in its order.
const vector3 DIRECTIONS[GAME_AUDIO_PROBES] = {{0, 1, 0},
                                               {0, -1, 0},
                                               {-1, 0.707f, 0},
                                               {1, -0.353f, 0},
                                               {0, 0, 1},
                                               {0, 0, -1},
                                               {1, 0.707f, 0},
                                               {-1, -0.353f, 0},
                                               {0, 0.707f, -1},
                                               {0, -0.353f, 1},
                                               {-1, 0, 0},
                                               {1, 0, 0},
                                               {0, -0.353f, -1},
                                               {0, 0.707f, 1},
                                               {-0.707f, 0.707f, 0.707f},
                                               {0.707f, -0.353f, -0.707f},
                                               {0.707f, 0.707f, 0.707f},
                                               {-0.707f, -0.353f, -0.707f},
                                               {-0.707f, 0, 0.707f},
                                               {0.707f, 0, -0.707f},
                                               {-0.707f, 0.707f, -0.707f},
                                               {0.707f, -0.353f, 0.707f},
                                               {0.707f, 0.707f, -0.707f},
                                               {-0.707f, -0.353f, 0.707f},
                                               {0.707f, 0, 0.707f},
                                               {-0.707f, 0, -0.707f}};

struct findings {
  bool ok = false;
  int32_t steps = 0;
  double layer_seconds = 0.0, anchor_seconds = 0.0;
  int64_t anchor_hits = 0;
};
findings g_found;
uint32_t g_frame = 0;
int g_row = 0;

vector3 path_point(int step) {
  const float angle = static_cast<float>(step) * 0.01f;
  return {HOUSE.x + PATH_RADIUS * std::cos(angle), HOUSE.y, HOUSE.z + PATH_RADIUS * std::sin(angle)};
}

void layer_step(int step) {
  const vector3 at = path_point(step);
  const vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  game_audio_update(vector3{0.3f, 0.0f, 0.0f}, at, axes);
}

void anchor_step(int step) {
  const vector3 at = path_point(step);
  for (int k = 0; k < 2; ++k) {
    physics_ray_request request;
    request.from = at;
    request.to = at + DIRECTIONS[g_row] * GAME_AUDIO_PROBE_LENGTH;
    request.hit_mode = PHYSICS_HIT_ALL;
    physics_hit_list hits;
    if (physics_ray_cast(&request, &hits)) g_found.anchor_hits += hits.count();
    g_row = (g_row + 1) % GAME_AUDIO_PROBES;
  }
}

void frame_pass(float) {
  if (++g_frame <= FIRST_TIMED || g_frame > FIRST_TIMED + TIMED || !game_audio_initialised()) return;
  for (int s = 0; s < STEPS_A_FRAME; ++s) {
    const int step = g_found.steps++;
    for (int turn = 0; turn < 2; ++turn) {
      const bool layer_first = (turn == 0) == (step % 2 == 0);
      const double start = bench_thread_seconds();
      if (layer_first) {
        layer_step(step);
        g_found.layer_seconds += bench_thread_seconds() - start;
      } else {
        anchor_step(step);
        g_found.anchor_seconds += bench_thread_seconds() - start;
      }
    }
  }
}

void run_here() { g_found.ok = bench_game_run("bench game audio", frame_pass, FRAMES, FRAME_US); }

void game_audio_frame(benchmark::State& state) {
  const findings& f = bench_session_findings(g_found, "ZVK_BENCH_GAME_AUDIO_SESSION_FD", "game_audio_frame", run_here);
  for (auto _ : state) state.SetIterationTime(f.steps > 0 ? f.layer_seconds / f.steps : 0.0);
  if (!f.ok || f.steps == 0) {
    state.SkipWithError("the game did not run the layer");
    return;
  }
  state.counters["steps"] = f.steps;
  state.counters["layer_us"] = 1.0e6 * f.layer_seconds / f.steps;
  state.counters["anchor_us"] = 1.0e6 * f.anchor_seconds / f.steps;
  state.counters["anchor_hits_a_step"] = static_cast<double>(f.anchor_hits) / f.steps;
  state.counters["ratio"] = f.layer_seconds > 0.0 ? f.anchor_seconds / f.layer_seconds : 0.0;
}

}  // namespace

BENCHMARK(game_audio_frame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
