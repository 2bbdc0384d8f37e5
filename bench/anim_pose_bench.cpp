// Posing up to 100 players of the demo rig (build/data/demo_human.rig_pc), each blending walk and run
// with the standing jump on the layer above and a look controller on its spine and head: update,
// pose, look and matrices, once on one thread ("anim_pose_one_thread") and once through the
// animation job batch on two workers ("anim_pose_job_batch"). The anchor ("anim_pose_glm_palette")
// builds the same model and skinning palette with GLM from local transforms sampled up front: the
// arithmetic floor, without decoding, blending or modifiers.
// The game's small bone pool holds the bone blocks of 40 players of the demo rig: this benchmark
// gives it three times its pages (which the game never does), so all 100 are posed.
// Measured (100 players, a machine at load 18 to 20 on 8 cores): one thread about 790 us of CPU, 18
// times the anchor's 44 us; the job batch about 1.1 ms of wall time (260 us on the calling thread),
// 25 times the anchor: the workers waited for cores. Earlier, with 40 players: one thread 310 us,
// the anchor 15 us. Sampling the packed keys, the layer weights per
// bone and the slerps make up most of the gap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "base/job_scheduler.h"
#include "base/mempool_page.h"
#include "base/whole_file.h"
#include "characters/anim/anim_jobs.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_look.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "tests/build_paths.h"

namespace {

constexpr int PLAYERS = 100;
constexpr float DT = 1.0f / 30.0f;
alignas(16) uint8_t g_small_bones[3 * ANIM_SMALL_POOL_SIZE];

struct glm_bone {
  glm::mat3 rotation;
  glm::vec3 position;
};

glm_bone to_glm(const matrix43& m) {
  glm_bone b;
  const float* f = &m.orientation.right.x;
  // Our rows are GLM's columns: p x rotation (rows) is rotation (columns) x p.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) b.rotation[r][c] = f[r * 3 + c];
  b.position = glm::vec3(m.position.x, m.position.y, m.position.z);
  return b;
}

struct fixture {
  std::vector<uint8_t> rig_bytes;
  std::vector<uint8_t> clips[3];
  const anim_rig* rig = nullptr;
  int anims[3] = {-1, -1, -1};
  int players[PLAYERS] = {};
  anim_look_controller looks[PLAYERS];
  // The anchor's data: every player's local transforms, the parents and the bind offsets.
  std::vector<glm_bone> local;
  std::vector<int> parents;
  std::vector<glm::vec3> binds;
  int bones = 0;
  int count = 0;  // players that got a bone block
  bool ready = false;

  fixture() {
    anim_lib_bone_pool(false)->init_pages(g_small_bones, sizeof g_small_bones, ANIM_SMALL_POOL_PAGE,
                                          "Animlib small bone pool");
    anim_lib_init();
    const std::string data = build_paths::build_dir() + "/data/";
    if (!read_whole_file((data + "demo_human.rig_pc").c_str(), rig_bytes)) {
      fail("demo_human.rig_pc");
      return;
    }
    rig = anim_rig_register("demo_human", rig_bytes.data(), static_cast<uint32_t>(rig_bytes.size()), true);
    if (!rig) {
      fail("demo_human.rig_pc");
      return;
    }
    const char* names[3] = {"walk", "run", "jump_standing"};
    for (int k = 0; k < 3; ++k) {
      const std::string file = data + names[k] + ".anim_pc";
      if (!read_whole_file(file.c_str(), clips[k])) {
        fail(file.c_str());
        return;
      }
      anims[k] = anim_register(names[k], clips[k].data(), static_cast<uint32_t>(clips[k].size()), true);
      if (anims[k] < 0)
        anims[k] = anim_bind(anim_add_name(names[k]), clips[k].data(), static_cast<uint32_t>(clips[k].size()), true);
      if (anims[k] < 0) {
        fail(file.c_str());
        return;
      }
    }
    const char* chain[5] = {"pelvis", "spine", "spine1", "neck", "head"};
    for (int i = 0; i < PLAYERS; ++i) {
      const int p = anim_player_alloc(rig, -1);
      if (p < 0 || !anim_player_alloc_bones(p)) break;  // the bone pool is full
      anim_player_play(p, anims[0], ANIM_PLAY_SYNC, 0.0f, 0.6f, 1.0f, 0.0f);
      anim_player_play(p, anims[1], ANIM_PLAY_SYNC, 0.0f, 0.4f, 1.0f, 0.0f);
      anim_player_play(p, anims[2], ANIM_PLAY_LAYER1, 0.005f * static_cast<float>(i), 0.5f, 1.0f, 0.0f);
      anim_look_controller& look = looks[i];
      look.player = p;
      for (int j = 0; j < 5; ++j) look.joints[j].bone = anim_rig_find_bone(rig, chain[j]);
      look.target = {0.5f, 0.1f, 1.0f};
      players[i] = p;
      ++count;
    }
    if (count == 0) {
      fail("the players");
      return;
    }
    sample_anchor();
    ready = true;
  }
  void fail(const char* what) { fprintf(stderr, "anim_pose_bench: %s: not usable (build the content first)\n", what); }

  void sample_anchor() {
    bones = anim_player_get_bone_count(players[0]);
    for (int b = 0; b < bones; ++b) {
      parents.push_back(rig->bones[b].parent);
      binds.push_back(glm::vec3(rig->bones[b].bind.x, rig->bones[b].bind.y, rig->bones[b].bind.z));
    }
    matrix43 pose[ANIM_POSE_MAX_BONES];
    for (int i = 0; i < count; ++i) {
      anim_player_update(players[i], DT);
      anim_player_compute_pose(players[i], pose, nullptr, 0);
      for (int b = 0; b < bones; ++b) local.push_back(to_glm(pose[b]));
    }
  }

  void add_jobs(uint32_t extra) {
    for (int i = 0; i < count; ++i) {
      anim_job* job = anim_job_add();
      job->player = players[i];
      job->look = &looks[i];
      job->dt_s = DT;
      job->flags = ANIM_JOB_UPDATE | ANIM_JOB_POSE | ANIM_JOB_LOOK | ANIM_JOB_MATRICES | extra;
    }
  }
};

fixture& the_fixture() {
  static fixture f;
  return f;
}

void anim_pose_one_thread(benchmark::State& state) {
  fixture& f = the_fixture();
  if (!f.ready) return state.SkipWithError("demo content missing");
  for (auto _ : state) {
    f.add_jobs(ANIM_JOB_CALLING_THREAD);
    anim_jobs_run();
    anim_jobs_wait();
    benchmark::DoNotOptimize(anim_player_get_skin_matrices(f.players[f.count - 1]));
  }
  state.SetLabel(std::to_string(f.count) + " players");
}
BENCHMARK(anim_pose_one_thread)->Unit(benchmark::kMicrosecond);

void anim_pose_job_batch(benchmark::State& state) {
  fixture& f = the_fixture();
  if (!f.ready) return state.SkipWithError("demo content missing");
  job_scheduler_init(2);
  for (auto _ : state) {
    f.add_jobs(0);
    anim_jobs_run();
    anim_jobs_wait();
    benchmark::DoNotOptimize(anim_player_get_skin_matrices(f.players[f.count - 1]));
  }
  job_scheduler_shutdown();
  state.SetLabel(std::to_string(f.count) + " players");
}
BENCHMARK(anim_pose_job_batch)->Unit(benchmark::kMicrosecond)->UseRealTime();

void anim_pose_glm_palette(benchmark::State& state) {
  fixture& f = the_fixture();
  if (!f.ready) return state.SkipWithError("demo content missing");
  std::vector<glm_bone> model(static_cast<size_t>(f.bones));
  std::vector<glm_bone> skin(static_cast<size_t>(PLAYERS * f.bones));
  for (auto _ : state) {
    for (int i = 0; i < f.count; ++i) {
      const glm_bone* local = &f.local[static_cast<size_t>(i * f.bones)];
      glm_bone* out = &skin[static_cast<size_t>(i * f.bones)];
      for (int b = 0; b < f.bones; ++b) {
        const int parent = f.parents[static_cast<size_t>(b)];
        glm_bone& m = model[static_cast<size_t>(b)];
        if (parent < 0) {
          m = local[b];
        } else {
          const glm_bone& p = model[static_cast<size_t>(parent)];
          m.rotation = p.rotation * local[b].rotation;
          m.position = p.rotation * local[b].position + p.position;
        }
        out[b].rotation = m.rotation;
        out[b].position = m.position + m.rotation * f.binds[static_cast<size_t>(b)];
      }
    }
    benchmark::DoNotOptimize(skin.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(f.count) + " players");
}
BENCHMARK(anim_pose_glm_palette)->Unit(benchmark::kMicrosecond);

}  // namespace
