// The characters' share of a gameplay frame with 100 humans of the demo type, in the demo level as
// the game runs it (headless, its clock driven 1/30 s a frame): the guards are placed around the
// player within 20 m (level of detail 0) and sent along paths, every other one walking and the rest
// running, at distances that vary their speeds, each landing from a jump on the held-action layer
// once a second. Timed a frame, on the wall
// clock: every character pass (players' and npcs' updates and rigs, locomotion, root motion, the
// animation job batch with pose, look, model and skinning matrices, the character controllers, the
// passes after the physics step, the bone attachments and the render updates that sync each skin
// to the null device). Each case is one session in a fresh copy of this program:
//  - characters_frame_workers: the scheduler's two workers (the game's default);
//  - characters_frame_one_thread: no workers, every job on the main thread;
//  - characters_frame_spread: two workers, the 100 spread from 0 to 150 m, under the level-of-detail
//    rules.
// Budget: 2.0 ms of wall time a frame with the workers (an eighth of a 16.7 ms frame). The counters
// give the mean and 95th percentile and the poses a human a frame; anim_pose_bench's
// anim_pose_glm_palette (100 players) is the anchor. The 99 placed and the level's own guard fill
// the npc pool of 100.
// Measured (default preset, 8 cores at a load of 18 to 22, so the workers often waited for a core),
// every human near the camera posed every frame, seven runs: with the workers 3.2 to 7.1 ms mean
// (95th percentile 6.1 to 18.6 ms); on one thread 2.0 to 2.4 ms (2.3 to 6.4 ms) in five runs, 3.5
// and 5.3 ms in the others; spread to 150 m with the workers 1.7 to 5.7 ms, the level-of-detail
// rules posing 46 % of the human-frames. The anchor takes 44 us for 100 players: one thread is
// about 45 to 55 times it.
// With one queued runner a worker taking the batch's records in turn and the waiting thread taking
// the rest (instead of one queued job a record), three runs at a load of 21 to 40: with the workers
// 2.40, 3.02 and 9.31 ms mean (95th percentile 6.4, 5.6 and 36.7 ms: the workers wait for a core);
// one thread 1.60, 2.02 and 2.04 ms; spread 0.97, 0.77 and 0.73 ms. The anchor took 34 to 45 us of
// CPU. The budget wants a quiet 2-core run: taskset -c 0,1 scripts/bench
// --benchmark_filter='characters_frame|anim_pose_glm_palette'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base_steps.h"
#include "app/entry.h"
#include "app/gameplay.h"
#include "base/mempool_page.h"
#include "bench/bench_session.h"
#include "characters/anim/anim_lib.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "game/game_wiring.h"
#include "physics/queries.h"
#include "render/core/rl_factory.h"
#include "render/resources/skin_instance.h"
#include "tests/app/shell_fixture.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 330, PLACE_FRAME = 5, START_FRAME = 40, FIRST_TIMED = 60;
constexpr int64_t FRAME_US = 33333;
constexpr int HUMANS = 100;
constexpr double BUDGET_MS = 2.0;

enum class layout { near, spread };
struct config {
  const char* name;
  int workers;
  layout where;
};
const config CONFIGS[] = {
    {"characters_frame_workers", 2, layout::near},
    {"characters_frame_one_thread", 0, layout::near},
    {"characters_frame_spread", 2, layout::spread},
};

// The passes of the characters, as the game's list names them.
const char* const CHARACTER_PASSES[] = {"players' update",
                                        "player aim",
                                        "player hold",
                                        "npcs' think",
                                        "humans burning",
                                        "players' rigs",
                                        "npcs' rigs",
                                        "humans' locomotion",
                                        "humans' root motion",
                                        "animation jobs",
                                        "character controllers",
                                        "humans after physics",
                                        "held weapon triggers",
                                        "human bone attachments",
                                        "humans' render updates"};

bool is_character_pass(const char* name) {
  for (const char* pass : CHARACTER_PASSES)
    if (std::strcmp(pass, name) == 0) return true;
  return false;
}

struct session {
  bool ok = false;
  int placed = 0;
  int moving = 0;
  int64_t poses = 0;  // poses asked over the timed frames, of every human
  int posed_frames = 0;
  int acting = 0;  // humans with an action running on the last frame
  std::vector<double> frame_ms;
};
session g_session;
const config* g_config = nullptr;
uint32_t g_frame = 0;
std::vector<object_handle> g_humans;

using clock_type = std::chrono::steady_clock;
clock_type::time_point g_pass_start;
bool g_in_character_pass = false;
double g_frame_ms = 0.0;
int g_last_slot = WORLD_PASS_SLOT_COUNT;

// Each pass's time runs from its start to the next pass's start; a lower slot begins a frame.
void watch(world_pass_slot slot, const char* name) {
  const clock_type::time_point now = clock_type::now();
  if (g_in_character_pass) g_frame_ms += std::chrono::duration<double, std::milli>(now - g_pass_start).count();
  if (slot < g_last_slot) {
    if (g_frame >= FIRST_TIMED) g_session.frame_ms.push_back(g_frame_ms);
    g_frame_ms = 0.0;
  }
  g_last_slot = slot;
  g_in_character_pass = is_character_pass(name);
  g_pass_start = clock_type::now();
}

// Around the stream centre: within 20 m, or from 0 to 150 m.
vector3 place_of(int i, const vector3& centre) {
  const float angle = static_cast<float>(i) * 2.39996f;  // the golden angle spreads them evenly
  const float reach = g_config->where == layout::near ? 20.0f : 150.0f;
  const float r = reach * std::sqrt((static_cast<float>(i) + 0.5f) / HUMANS);
  vector3 at{centre.x + r * std::cos(angle), centre.y, centre.z + r * std::sin(angle)};
  float height = 0.0f;
  if (terrain_height_at(at.x, at.z, false, &height, nullptr)) at.y = height + 0.5f;
  return at;
}

void place_all() {
  const vector3 centre = world_main().stream_position;
  for (int i = 0; i < HUMANS; ++i) {
    prop_block block;
    const vector3 at = place_of(i, centre);
    float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
    object* o = object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    if (!o) break;  // the pool is full
    g_humans.push_back(o->handle);
    ++g_session.placed;
  }
}

// Every other one walks, the rest run, each 3 to 12 m on.
void start_all() {
  for (size_t i = 0; i < g_humans.size(); ++i) {
    npc* n = npc_from_handle(g_humans[i]);
    if (!n) continue;
    const float distance = 3.0f + static_cast<float>(i % 10);
    vector3 target = n->position + vector3{distance, 0.0f, 0.0f};
    float height = 0.0f;
    if (terrain_height_at(target.x, target.z, false, &height, nullptr)) target.y = height;
    const int sub_state = i % 2 == 0 ? HUMAN_SUB_WALK : HUMAN_SUB_RUN;
    if (human_start_path_move(n, target, HUMAN_ACTION_ON_FOOT, sub_state, 0, 0)) ++g_session.moving;
  }
}

int64_t poses_asked() {
  int64_t sum = 0;
  for (object_handle h : g_humans)
    if (const npc* n = npc_from_handle(h)) sum += n->loco.poses_asked;
  return sum;
}

// Each human lands from a jump on the held-action layer once a second, at its own frame.
void act(uint32_t frame) {
  g_session.acting = 0;
  for (size_t i = 0; i < g_humans.size(); ++i) {
    npc* n = npc_from_handle(g_humans[i]);
    if (!n) continue;
    if ((frame + i) % 30 == 0) human_anim_play_action(n, "land normal", HUMAN_GROUP_HELD_ACTION);
    if (human_anim_action_running(n, -1)) ++g_session.acting;
  }
}

void frame_pass(float) {
  ++g_frame;
  if (g_frame == PLACE_FRAME) place_all();
  if (g_frame == START_FRAME) start_all();
  if (g_frame >= START_FRAME) act(g_frame);
  static int64_t first = 0;
  if (g_frame == FIRST_TIMED) first = poses_asked();
  if (g_frame > FIRST_TIMED) {
    g_session.poses = poses_asked() - first;
    g_session.posed_frames = static_cast<int>(g_frame - FIRST_TIMED);
  }
}

// The game's small bone pools hold the bone blocks of about 40 posed humans of the demo rig (the
// animation library's) and the skins of about 78 (the renderer's): this benchmark gives both four
// times their room, through their page counts (which the game never changes), so that all 100 are
// attached and posed.
constexpr uint32_t BONE_POOL_SCALE = 4;
alignas(16) uint8_t g_anim_small_bones[BONE_POOL_SCALE * ANIM_SMALL_POOL_SIZE];

bool start_larger_bone_pools() {
  rl_skin_bone_pools_set_pages(RL_SKIN_LARGE_PAGES, BONE_POOL_SCALE * RL_SKIN_SMALL_PAGES_RENDER_WORLD);
  return rl_skin_bone_pools_create();
}

void enlarge_bone_pools() {
  anim_lib_bone_pool(false)->init_pages(g_anim_small_bones, sizeof g_anim_small_bones, ANIM_SMALL_POOL_PAGE,
                                        "Animlib small bone pool");
  rl_factory_step_get(RL_STEP_SKIN_BONE_POOLS).start = start_larger_bone_pools;
}

void run_here() {
  char home[] = "/tmp/zvk_bench_XXXXXX";
  if (!mkdtemp(home)) return;
  setenv("ZVK_HOME", home, 1);
  base_steps_set_job_workers(g_config->workers);
  enlarge_bone_pools();
  shell_test::reset_shell();
  if (!game_wiring_install() || !world_pass_add(WORLD_PASS_CHECKPOINT, "bench characters", frame_pass)) return;
  world_pass_watch_set(watch);
  std::string program = "zvk";
  char* argv[] = {program.data()};
  app_options options;
  options.quit_after_frames = FRAMES;
  options.headless = true;
  options.frame_time_us = FRAME_US;
  app_run_summary summary;
  g_session.ok = app_run(1, argv, options, &summary) == 0;
  world_pass_watch_set(nullptr);
  std::string cleanup = std::string("rm -rf ") + home;
  if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "bench: %s was not removed\n", home);
}

constexpr const char* SESSION_FD = "ZVK_BENCH_CHARACTERS_SESSION_FD";

// The copy runs its session and sends it back; the caller reads it.
session run_session(const config& c) {
  session out;
  if (const char* fd_text = getenv(SESSION_FD)) {
    const int fd = atoi(fd_text);
    g_config = &c;
    run_here();
    const uint64_t frames = g_session.frame_ms.size();
    const bool sent = bench_write_all(fd, &g_session.ok, sizeof g_session.ok) &&
                      bench_write_all(fd, &g_session.placed, sizeof g_session.placed) &&
                      bench_write_all(fd, &g_session.moving, sizeof g_session.moving) &&
                      bench_write_all(fd, &g_session.poses, sizeof g_session.poses) &&
                      bench_write_all(fd, &g_session.posed_frames, sizeof g_session.posed_frames) &&
                      bench_write_all(fd, &g_session.acting, sizeof g_session.acting) &&
                      bench_write_all(fd, &frames, sizeof frames) &&
                      bench_write_all(fd, g_session.frame_ms.data(), frames * sizeof(double));
    fflush(nullptr);
    _exit(sent ? 0 : 1);
  }
  pid_t child = -1;
  const std::string filter = std::string(c.name) + "/";
  const int fd = bench_session_start(SESSION_FD, nullptr, filter.c_str(), &child);
  uint64_t frames = 0;
  bool ok = fd >= 0 && bench_read_all(fd, &out.ok, sizeof out.ok) &&
            bench_read_all(fd, &out.placed, sizeof out.placed) && bench_read_all(fd, &out.moving, sizeof out.moving) &&
            bench_read_all(fd, &out.poses, sizeof out.poses) &&
            bench_read_all(fd, &out.posed_frames, sizeof out.posed_frames) &&
            bench_read_all(fd, &out.acting, sizeof out.acting) && bench_read_all(fd, &frames, sizeof frames) &&
            frames <= 100000;
  if (ok) {
    out.frame_ms.resize(frames);
    ok = bench_read_all(fd, out.frame_ms.data(), frames * sizeof(double));
  }
  bench_session_end(fd, child);
  if (!ok) out = session{};
  return out;
}

void characters_frame(benchmark::State& state, const config& c) {
  const session s = run_session(c);
  if (!s.ok || s.frame_ms.empty()) {
    state.SkipWithError("the demo session did not run");
    return;
  }
  std::vector<double> sorted = s.frame_ms;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0.0;
  for (double v : sorted) sum += v;
  const double mean = sum / static_cast<double>(sorted.size());
  const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
  for (auto _ : state) state.SetIterationTime(mean / 1000.0);
  state.counters["humans"] = s.placed;
  state.counters["moving"] = s.moving;
  state.counters["acting"] = s.acting;
  // Poses a human a frame (1: every one posed every frame).
  state.counters["posed"] =
      s.placed > 0 && s.posed_frames > 0 ? static_cast<double>(s.poses) / (s.placed * double(s.posed_frames)) : 0.0;
  state.counters["frames"] = static_cast<double>(sorted.size());
  state.counters["mean_ms"] = mean;
  state.counters["p95_ms"] = p95;
  state.counters["mean_vs_budget"] = mean / BUDGET_MS;
}

void characters_frame_workers(benchmark::State& state) { characters_frame(state, CONFIGS[0]); }
void characters_frame_one_thread(benchmark::State& state) { characters_frame(state, CONFIGS[1]); }
void characters_frame_spread(benchmark::State& state) { characters_frame(state, CONFIGS[2]); }

}  // namespace

BENCHMARK(characters_frame_workers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(characters_frame_one_thread)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(characters_frame_spread)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
