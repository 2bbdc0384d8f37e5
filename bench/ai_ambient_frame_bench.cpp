// The AI's share of a gameplay frame with a crowd of ambient pedestrians in the demo level as the
// game runs it (headless, its clock driven 1/30 s a frame): as many civilians of the demo type as
// the character pool leaves room for (up to 100) stand on three rings of 4, 8 and 12 m round the
// pedestrians' ring west of the demo house, the player in their middle. In "ai_ambient_frame" they
// are ambient pedestrians: they rate the pedestrian goals, stroll the ring's navpoints with the
// think-halving step, pause, idle and chat (greetings, mutters and ambient lines with their global
// timers and recent speakers). In the anchor, "ai_ambient_idle_frame", the same civilians are not
// made ambient and stand idle under the planner alone. After a warm-up, 600 frames are timed on the
// wall clock: every pass of the AI and the navigation. Each session runs in a fresh copy of this
// program, with the ambient population's spawner off so that only the placed crowd lives.
// Measured (default preset, 15 cores at a load of 35 to 42, three runs): 99 civilians placed (the
// pool held no more); 0.84, 1.02 and 0.94 ms a frame (99th percentile 1.48, 2.24 and 5.39 ms), with
// 86 walking, 13 pausing and 0.8 on other steps (chats, idles) in an average frame and 2.3 replans
// granted a frame; the anchor 0.44, 0.59 and 0.55 ms (99th percentile 1.09, 0.91 and 0.74 ms), 1.9
// replans a frame: the strolling crowd costs 1.9, 1.7 and 1.7 times the idle one. (A fourth run,
// 1.92 ms against 0.53, fell in a burst of load.)
#include <benchmark/benchmark.h>

#include <cmath>

#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/ai_run_counts.h"
#include "ai/planner/planner.h"
#include "ai/population/ambient_manager.h"
#include "app/gameplay.h"
#include "bench/bench_ai_frame_clock.h"
#include "bench/bench_demo_scene.h"
#include "bench/bench_game_run.h"
#include "bench/bench_session.h"

namespace {

constexpr uint32_t PLACE_FRAME = 5, FIRST_TIMED = 90, TIMED = 600;
constexpr uint32_t FRAMES = FIRST_TIMED + TIMED;
constexpr int64_t FRAME_US = 33333;
constexpr int CROWD = 100;
const vector3 STROLL{42.0f, 10.0f, -50.0f};  // the pedestrian ring's middle
constexpr float RINGS[] = {4.0f, 8.0f, 12.0f};

// One session's findings; the tag keeps the two sessions' records apart.
template <int TAG>
struct findings {
  bool ok = false;
  int32_t civilians = 0;
  int64_t replans = 0;
  // Characters on the walk, the pause and any other step (chats, idles, coughs; the anchor's
  // idle plans), summed over the frames.
  int64_t walking = 0, pausing = 0, other = 0;
  int32_t frames = 0;
  double frame_ms[TIMED] = {};
};
findings<0> g_ambient;
findings<1> g_idle;
bool g_make_ambient = true;
uint32_t g_frame = 0;
int64_t g_replans_before = 0;
int32_t* g_frames_out = nullptr;
double* g_frame_ms_out = nullptr;

bench_ai_frame_clock g_clock;

void watch(world_pass_slot slot, const char* name) {
  double ms = 0.0;
  if (g_clock.watch(slot, name, &ms) && g_frame > FIRST_TIMED && *g_frames_out < static_cast<int32_t>(TIMED))
    g_frame_ms_out[(*g_frames_out)++] = ms;
}

// The crowd on the three rings, facing the middle; made ambient or left as they are.
int place_crowd() {
  int made = 0;
  const int per_ring = CROWD / 3 + 1;
  for (int i = 0; i < CROWD; ++i) {
    const float r = RINGS[i / per_ring];
    const float angle = 360.0f * BENCH_DEGREES * static_cast<float>(i % per_ring) / per_ring;
    const vector3 at = bench_on_ground({STROLL.x + r * std::cos(angle), STROLL.y, STROLL.z + r * std::sin(angle)});
    npc* n = bench_place_npc("zvk_demo_civilian", at, std::atan2(STROLL.x - at.x, STROLL.z - at.z));
    if (!n) break;
    if (g_make_ambient && !npc_make_ambient(n)) break;
    ++made;
  }
  return made;
}

struct step_count {
  const ai_action* walk;
  const ai_action* pause;
  int64_t walking = 0, pausing = 0, other = 0;
};

void count_step(npc* n, void* user) {
  auto* c = static_cast<step_count*>(user);
  const ai_action* step = n->ai_info ? ai_plan_action_at(&n->ai_info->planner, 0) : nullptr;
  if (!step) return;
  if (step == c->walk) {
    ++c->walking;
  } else if (step == c->pause) {
    ++c->pausing;
  } else {
    ++c->other;
  }
}

template <int TAG>
void frame_pass_of(findings<TAG>& found) {
  ++g_frame;
  if (g_frame == PLACE_FRAME) {
    found.civilians = place_crowd();
    bench_player_walk_to(STROLL, 0.0f);
  }
  const int64_t replans = ai_run_counts_get().replans_granted;
  if (g_frame == FIRST_TIMED) g_replans_before = replans;
  if (g_frame <= FIRST_TIMED) return;
  found.replans = replans - g_replans_before;
  step_count c{ai_row_action("pedestrian_wander_action"), ai_row_action("pedestrian_pause_action")};
  npcs_for_each(count_step, &c);
  found.walking += c.walking;
  found.pausing += c.pausing;
  found.other += c.other;
}

template <int TAG>
void run_session(findings<TAG>& found, bool ambient, world_pass_fn pass) {
  g_make_ambient = ambient;
  // Only the placed crowd: the population neither adds pedestrians nor culls the placed ones.
  ambient_population_set_enabled(false);
  g_frames_out = &found.frames;
  g_frame_ms_out = found.frame_ms;
  world_pass_watch_set(watch);
  found.ok = bench_game_run("bench ai ambient", pass, FRAMES, FRAME_US);
  world_pass_watch_set(nullptr);
}

void run_ambient() {
  run_session(g_ambient, true, [](float) { frame_pass_of(g_ambient); });
}
void run_idle() {
  run_session(g_idle, false, [](float) { frame_pass_of(g_idle); });
}

template <int TAG>
void report(benchmark::State& state, const findings<TAG>& s) {
  bench_frame_spread spread;
  if (!bench_report_frames(state, s.ok, s.frame_ms, s.frames, &spread)) return;
  const double mean = spread.mean_ms, p99 = spread.p99_ms;
  state.counters["civilians"] = s.civilians;
  state.counters["frames"] = s.frames;
  state.counters["replans_a_frame"] = static_cast<double>(s.replans) / s.frames;
  state.counters["walking"] = static_cast<double>(s.walking) / s.frames;
  state.counters["pausing"] = static_cast<double>(s.pausing) / s.frames;
  state.counters["other_steps"] = static_cast<double>(s.other) / s.frames;
  state.counters["mean_ms"] = mean;
  state.counters["p99_ms"] = p99;
}

void ai_ambient_frame(benchmark::State& state) {
  report(state, bench_session_findings(g_ambient, "ZVK_BENCH_AI_AMBIENT_SESSION_FD", "ai_ambient_frame/", run_ambient));
}

void ai_ambient_idle_frame(benchmark::State& state) {
  report(state,
         bench_session_findings(g_idle, "ZVK_BENCH_AI_AMBIENT_IDLE_SESSION_FD", "ai_ambient_idle_frame", run_idle));
}

}  // namespace

BENCHMARK(ai_ambient_frame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ai_ambient_idle_frame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
