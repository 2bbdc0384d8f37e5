// The whole AI frame with the combat and civilian behaviours running, in the demo level as the game
// runs it (headless, its clock driven 1/30 s a frame): 64 VIZ soldiers of the house's type (rifles
// and grenades) on a ring of 14 m round the demo house's north-west corner fight the player, who
// walks a circle among them; 8 demo cars on the western road each carry a civilian at the wheel as
// ambient traffic, and civilians stroll as ambient pedestrians on the ring of pedestrian navpoints
// west of the house, as many as the character pool's 100 records leave room for (the guard, the
// soldiers and the drivers come first). After a warm-up, 600 frames are timed on the wall clock:
// every pass of the AI and the navigation ("ai frame update", "navigation frame update",
// "navigation repair", "ai sight pairs" and "npcs' think", which runs the behaviours). The session
// runs in a fresh copy of this program; ai_frame_64 (soldiers only) is the anchor of the same run.
// Budget (one core): 5 ms a frame (mean), the 99th percentile within 8 ms.
// Measured (default preset, 15 cores at a load of 31 to 38, two runs): 1.39 and 1.38 ms mean (99th
// percentile 4.41 and 4.08 ms), with 64 soldiers, 27 civilians and 8 drivers placed (the pool held
// no more), 196 bursts and 35 flights; against the anchor's 0.80 and 0.74 ms, 1.75 and 1.85 times
// its time. The cars do not cruise (no demo road lies 300 m from the player) and the circling
// player draws no grenade.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ai/perception/behaviour_counts.h"
#include "ai/planner/ai_run_counts.h"
#include "app/gameplay.h"
#include "bench/bench_ai_frame_clock.h"
#include "bench/bench_demo_scene.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"
#include "weapons/weapon_counts.h"

namespace {

constexpr uint32_t PLACE_FRAME = 5, SEAT_FRAME = 8, FIRST_TIMED = 90, TIMED = 600;
constexpr uint32_t FRAMES = FIRST_TIMED + TIMED;
constexpr int64_t FRAME_US = 33333;
constexpr int SOLDIERS = 64, CIVILIANS = 32, CARS = 8;
constexpr double BUDGET_MS = 5.0, BUDGET_P99_MS = 8.0;
const vector3 CENTRE{52.0f, 10.0f, -40.0f};  // north-west of the demo house
const vector3 STROLL{42.0f, 10.0f, -50.0f};  // the pedestrian ring's middle
constexpr float RING = 14.0f, WALK = 6.0f;   // the soldiers' ring and the player's circle
constexpr float STROLL_RING = 5.0f;          // the civilians' starting ring

struct findings {
  bool ok = false;
  int32_t soldiers = 0, civilians = 0, drivers = 0;
  int32_t bursts = 0, grenades = 0, fled = 0, ambient_cars = 0;
  int64_t replans = 0;
  int32_t frames = 0;
  double frame_ms[TIMED] = {};
};
findings g_found;
uint32_t g_frame = 0;
int64_t g_replans_before = 0;

bench_ai_frame_clock g_clock;

void watch(world_pass_slot slot, const char* name) {
  double ms = 0.0;
  if (g_clock.watch(slot, name, &ms) && g_frame > FIRST_TIMED && g_found.frames < static_cast<int32_t>(TIMED))
    g_found.frame_ms[g_found.frames++] = ms;
}

vehicle* g_cars[CARS] = {};

void place_all() {
  for (int i = 0; i < SOLDIERS; ++i) {
    const float angle = 360.0f * BENCH_DEGREES * static_cast<float>(i) / SOLDIERS;
    const vector3 at =
        bench_on_ground({CENTRE.x + RING * std::cos(angle), CENTRE.y, CENTRE.z + RING * std::sin(angle)});
    if (!bench_place_npc("zvk_demo_soldier", at, std::atan2(CENTRE.x - at.x, CENTRE.z - at.z))) return;
    ++g_found.soldiers;
  }
  bench_place_road_cars(g_cars, CARS);
}

void seat_and_stroll() {
  g_found.drivers = bench_seat_ambient_drivers(g_cars, CARS);
  g_found.civilians = bench_stroll_civilians(STROLL, STROLL_RING, CIVILIANS);
}

// The player walks a circle of 6 m round the centre, a turn in 20 s, and lasts the fire.
void move_player() {
  const float angle = 360.0f * BENCH_DEGREES * static_cast<float>(g_frame) / 600.0f;
  bench_player_walk_to({CENTRE.x + WALK * std::cos(angle), CENTRE.y, CENTRE.z + WALK * std::sin(angle)},
                       angle + 90.0f * BENCH_DEGREES);
}

void frame_pass(float) {
  ++g_frame;
  if (g_frame == PLACE_FRAME) place_all();
  if (g_frame == SEAT_FRAME) seat_and_stroll();
  if (g_frame > PLACE_FRAME) move_player();
  const int64_t replans = ai_run_counts_get().replans_granted;
  if (g_frame == FIRST_TIMED) g_replans_before = replans;
  if (g_frame <= FIRST_TIMED) return;
  g_found.replans = replans - g_replans_before;
  const ai_behaviour_counts b = ai_behaviour_counts_get();
  g_found.bursts = b.bursts_started;
  g_found.fled = b.civilians_fled;
  g_found.ambient_cars = b.ambient_cars;
  g_found.grenades = weapon_counts_get().grenades_thrown;
}

void run_here() {
  world_pass_watch_set(watch);
  g_found.ok = bench_game_run("bench ai behaviour", frame_pass, FRAMES, FRAME_US);
  world_pass_watch_set(nullptr);
}

void ai_behaviour_frame(benchmark::State& state) {
  const findings& s =
      bench_session_findings(g_found, "ZVK_BENCH_AI_BEHAVIOUR_SESSION_FD", "ai_behaviour_frame", run_here);
  bench_frame_spread spread;
  if (!bench_report_frames(state, s.ok, s.frame_ms, s.frames, &spread)) return;
  const double mean = spread.mean_ms, p99 = spread.p99_ms;
  state.counters["soldiers"] = s.soldiers;
  state.counters["civilians"] = s.civilians;
  state.counters["drivers"] = s.drivers;
  state.counters["frames"] = s.frames;
  state.counters["replans_a_frame"] = static_cast<double>(s.replans) / s.frames;
  state.counters["bursts"] = s.bursts;
  state.counters["grenades"] = s.grenades;
  state.counters["fled"] = s.fled;
  state.counters["ambient_cars"] = s.ambient_cars;
  state.counters["mean_ms"] = mean;
  state.counters["p99_ms"] = p99;
  state.counters["mean_vs_budget"] = mean / BUDGET_MS;
  state.counters["p99_vs_budget"] = p99 / BUDGET_P99_MS;
}

}  // namespace

BENCHMARK(ai_behaviour_frame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
