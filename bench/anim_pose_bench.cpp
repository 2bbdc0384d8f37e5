// Posing players of the demo rig (build/data/demo_human.rig_pc), each blending walk and run with the
// standing jump on the layer above and a look controller on its spine and head: update, pose, look
// and matrices, once on one thread ("anim_pose_one_thread") and once through the animation job
// batch on two workers ("anim_pose_job_batch"), 100 players. The anchor ("anim_pose_glm_palette")
// builds the same model and skinning palette with GLM from local transforms sampled up front: the
// arithmetic floor, without decoding, blending or modifiers.
//
// "anim_pose_vs_plain_keys/100" and "/350" time sampling and blending side by side in each round:
// our update, pose and matrices of every player, then the peer, which keeps the same three clips
// as plain float keys (decoded once up front), advances the same clock, samples them with the
// same key search and slerp, blends them with the same layer weights and builds the same palette.
// Counters: each side's min and median over the rounds and the ratio peer / ours (1 = as fast).
// The player pool holds 356 players, so 350 is the most this runs; the game's small bone pool
// holds the bone blocks of 40 players of the demo rig: this benchmark gives it nine times its
// pages (which the game never does), so all 350 are posed.
//
// Measured side by side (RelWithDebInfo, three runs at load 17 to 26 on 8 cores while other builds
// ran; peer / ours, min and median of the rounds): 100 players 0.61 / 0.45-0.60, 350 players
// 0.53-0.60 / 0.44-0.60 (ours 0.71-1.1 ms and 2.7-4.7 ms at best). What is left of the gap: two
// rotation keys decoded per sample (scale lookup, 16-bit wrap, conversion), the track layout
// copied per sample, and the blend's per-position bookkeeping.
//
// Measured before the decode cursors (100 players, a machine at load 18 to 20 on 8 cores): one
// thread about 790 us of CPU, 18 times the anchor's 44 us.
//
// With the rotation cursors keeping their bracket's two decoded keys (three runs at load 10 to 11
// on 8 cores; peer / ours, min and median): 100 players 0.52-0.66 / 0.47-0.49, 350 players
// 0.45-0.55 / 0.44-0.46 (ours 0.66-0.98 ms and 3.1-4.4 ms at best). The demo clips have a key
// about every frame and the players move two frames an update, so most samples still decode their
// lower key; what is left: that decode, the slerps' arc cosines (on both sides) and the pose's
// per-bone bookkeeping.
//
// One run beside the other benches (load 41 to 43, code unchanged): 100 players 0.68 / 0.52, 350
// players 0.67 / 0.53. A profile of the pair at 100: the slerp, normalisation, arc cosine and sine
// shared by both sides about 36 % of the process; ours alone the rotation sample and its cursor
// (6 %), the pose's bookkeeping (6 %), the track sample (5 %), the key decode (4 %), the in-bracket
// slerp (4 %), the cursor bracket and factor (4.6 %), the cursor sets (2.3 %), the bounds (2 %); no
// one part holds the gap. Closing it needs the keys as plain floats, which is the peer.
// One run beside the other benches later (load 34 to 36, posing unchanged): 100 players 0.71 /
// 0.64, 350 players 0.68 / 0.54 (ours 291 us and 1.14 ms at best).
//
// Those figures flattered ours: the jump plays once and was gone after its first 0.4 s, so the
// later rounds posed two clips on our side against the peer's three. The jump now starts again
// between the rounds (untimed; so does it between the iterations of the one-thread and job-batch
// benchmarks), and "ours_entries" shows the three entries at the end. Measured
// so, the code before and after in turn (three runs each at load 27 to 30 on 15 cores; peer / ours,
// min and median): before, 100 players 0.50-0.52 / 0.39-0.46 (ours 527-565 us at best), 350
// players 0.37-0.47 / 0.27-0.34; with exact key hits answered by the cursors (the walk moves two key frames an update,
// so every walk sample hits a key), the neighbour key decoded only when a sample needs it, eight
// cursor steps before a search and the pose clearing only the rig's positions: 100 players
// 0.58-0.59 / 0.40-0.43 (ours 469-474 us), 350 players 0.37-0.43 / 0.29-0.31. A profile of the
// pair at 100: the slerps, arc cosines, sines and normalisations both sides share about 35 %,
// the pose's own loops 10 %, the track sample 7 %, the in-bracket slerp 6.5 %, the bracket factor
// 4 %; the key decode itself is under 1 %. At 350 ours loses more to the memory it walks (the
// record, bone states, three cursor sets, model and skin matrices a player) than the peer does.
//
// With each clip's keys decoded once at binding into the shared float store (anim_clip_keys.h: the
// keys, their frames and each bracket's arc worked out, so a sample in a bracket takes two sines and
// no arc cosine), the cursors in it 4 bytes a track beside their binding and asked for ahead with
// the bone states, and the model and skin matrices made in one walk; the build before and after
// run in turn, three times each (load 33 to 36 on 15 cores, other sanitizer tests beside them;
// peer / ours, min / median): before, 100 players 0.55-0.57 / 0.38-0.45 (ours 472-501 us at
// best), 350 players 0.40-0.50 / 0.31-0.34 (2.0-2.5 ms); after, 100 players 0.78-0.80 /
// 0.74-0.77 (337-362 us), 350 players 0.76-0.85 / 0.54-0.71 (1.17-1.37 ms). A profile of the pair
// at 350: the clip blend's slerp, normalisation, arc cosine and sine, which both sides share,
// about 40 %; ours alone the pose's own loops 10 %, the decoded bracket's blend 6 %, the model walk
// with its bounds 6 %. The medians swing with the machine's load more on our side, which walks the
// model and skin matrices, bone states and cursors the peer does not have.
//
// An instruction profile (callgrind, 100 players) then gave ours 1.7 times the peer's instructions
// a player (about 34,000 against 20,000), run at a higher rate: the matrices' walk 8,100 a player
// (the rig tables read again after every store to a bone state or matrix), the pose's own loops
// 8,100, the weights copied and cleared through library calls. With the rig tables read once in the
// walk and in the pose's last pass, each bone state's flags stored once and the weights copied in
// place: the walk 6,400, the pose 24,000 with its samples and blends (25,700 before), about 30,400
// a player in all. Side by side, the build before and after in turn (nine runs each, load 13 to
// 40, other sanitizer tests and builds beside them; peer / ours, min / median): before, 100 players
// 0.67-0.85 / 0.59-0.77, 350 players 0.65-0.89 / 0.54-0.76; after, 100 players 0.79-0.86 /
// 0.62-0.80, 350 players 0.71-0.90 / 0.57-0.77 (one run at 0.61 min while ours ran 2.1 ms). Two
// later runs of the after build beside the GL benchmarks (load 31 and 39): 100 players 0.82 / 0.80
// and 0.80 / 0.80 (ours 321-345 us at best), 350 players 0.85 / 0.75 and 0.90 / 0.74 (ours
// 1.11-1.17 ms). The medians swing between runs: printed round by round, a run has stretches of
// rounds where ours takes 1.5 times its best while the peer takes 1.2 times its own (ratio about
// 0.64), and stretches at about 0.81; ours, at 1.7 times the instructions, loses more when the core
// or its caches are shared.
//
// A time profile then showed ours waiting on its own stores: the model step of the matrices walk and
// the bounds were out-of-line calls writing a matrix through a pointer that the walk copied back out
// in wide loads, and each position's first sample and each blend's slerp went through a local copy.
// With the model matrix made in place, the first sample taken straight into the blend, the slerp in
// place, the weight rows read rather than copied and the small helpers inline (instructions an
// update of the 350 players, callgrind: 11.8 M before, 10.7 M after, about 30,600 a player), the build
// before and after in turn (seven runs each at load 16 to 22, peer / ours, min / median): before,
// 100 players 0.83-0.85 / 0.81-0.83, 350 players 0.90-0.94 / 0.79-0.82; after, 100 players
// 0.89-0.91 / 0.87-0.90 (ours 281-287 us at best), 350 players 0.97-0.99 / 0.79-0.88 (ours
// 930-960 us at best).
// Later, posing unchanged (350 players, eleven runs at load 20 to 46): 0.73-1.06 / 0.57-0.72, ours
// 1.0-1.7 ms at best. A time profile of the pair: the matrices walk's hottest spot was the spill
// and reload of the bounds around its out-of-line transform_concat call. The same arithmetic
// always inlined there, the builds in turn (six runs each at load 20 to 23): before 0.73-1.06 /
// 0.62-0.70, after 0.92-0.95 / 0.61-0.71; no measurable change, so it is not kept.
// Later, posing unchanged (three runs at load 20 to 23): 100 players 0.83-0.97 / 0.68-0.70, 350
// players 0.60-0.88 / 0.57 (ours 1.28-2.0 ms at best). A time profile of the 350 pair: the slerp
// 11 %, arc cosine 10 %, normalisation 9 % and sine 5 % (both sides), ours alone the matrices walk
// 10.5 %, the pose 10 %, transform_concat 2.9 %, the decoded keys' sample 2.1 %; the peer's own
// loops and plain rotation sample 26 %.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "base/job_scheduler.h"
#include "base/mempool_page.h"
#include "base/whole_file.h"
#include "bench/anim_plain_keys.h"
#include "bench/bench_side_by_side.h"
#include "characters/anim/anim_jobs.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_look.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "tests/build_paths.h"

namespace {

constexpr int PLAYERS = 350;
// The one-thread, job-batch and anchor benchmarks pose this many.
constexpr int BASE_PLAYERS = 100;
constexpr float DT = 1.0f / 30.0f;
alignas(16) uint8_t g_small_bones[9 * ANIM_SMALL_POOL_SIZE];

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
  int jumps[PLAYERS] = {};  // the jump's play of each player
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
      jumps[i] = anim_player_play(p, anims[2], ANIM_PLAY_LAYER1, 0.005f * static_cast<float>(i), 0.5f, 1.0f, 0.0f);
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

  int base() const { return std::min(count, BASE_PLAYERS); }

  // The jump plays once; started again once it is done, so that every iteration poses three clips.
  void restart_jumps(int players) {
    for (int i = 0; i < players; ++i) {
      const int p = this->players[i];
      if (anim_player_get_anim(p, jumps[i]) != anims[2] || anim_player_is_anim_done(p, jumps[i]))
        jumps[i] = anim_player_play(p, anims[2], ANIM_PLAY_LAYER1, 0.0f, 0.5f, 1.0f, 0.0f);
    }
  }

  void add_jobs(uint32_t extra) {
    for (int i = 0; i < base(); ++i) {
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
    benchmark::DoNotOptimize(anim_player_get_skin_matrices(f.players[f.base() - 1]));
    state.PauseTiming();
    f.restart_jumps(f.base());
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(f.base()) + " players");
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
    benchmark::DoNotOptimize(anim_player_get_skin_matrices(f.players[f.base() - 1]));
    state.PauseTiming();
    f.restart_jumps(f.base());
    state.ResumeTiming();
  }
  job_scheduler_shutdown();
  state.SetLabel(std::to_string(f.base()) + " players");
}
BENCHMARK(anim_pose_job_batch)->Unit(benchmark::kMicrosecond)->UseRealTime();

void anim_pose_glm_palette(benchmark::State& state) {
  fixture& f = the_fixture();
  if (!f.ready) return state.SkipWithError("demo content missing");
  std::vector<glm_bone> model(static_cast<size_t>(f.bones));
  std::vector<glm_bone> skin(static_cast<size_t>(PLAYERS * f.bones));
  for (auto _ : state) {
    for (int i = 0; i < f.base(); ++i) {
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
  state.SetLabel(std::to_string(f.base()) + " players");
}
BENCHMARK(anim_pose_glm_palette)->Unit(benchmark::kMicrosecond);

// ---- side by side with the same clips as plain float keys ----

struct plain_clip {
  int32_t length = 0;  // ticks
  std::vector<plain_track> tracks;
  std::vector<int> bone;  // rig bone of each track, -1 none
};

plain_clip plain_of(const anim_image& image) {
  plain_clip c;
  c.length = int32_t(image.frames) * ANIM_TICKS_PER_KEY_FRAME;
  for (uint32_t i = 0; i < image.track_count; ++i) {
    anim_track t;
    anim_image_track(image, int(i), &t);
    const plain_track p = plain_track_of(t);
    c.tracks.push_back(p);
    c.bone.push_back(image.track_bone[i] == ANIM_TRACK_NO_BONE ? -1 : int(image.track_bone[i]));
  }
  return c;
}

struct peer_bone {
  quaternion rotation;
  vector3 translation;
  float weight = 0.0f;
};

// The peer: the three clips of every player at their clocks, blended walk 0.6 / run 0.4 under the
// jump at 0.5 (layer weights 0.3, 0.2 and 0.5 once the jump covers half), then the palette.
struct plain_peer {
  plain_clip clips[3];
  float weights[3] = {0.3f, 0.2f, 0.5f};
  std::vector<int32_t> times;  // three a player
  std::vector<matrix43> local, model, skin;
  const anim_rig* rig = nullptr;
  int bones = 0;

  void init(const fixture& f) {
    rig = f.rig;
    bones = f.bones;
    for (int k = 0; k < 3; ++k) clips[k] = plain_of(*anim_get_image(f.anims[k]));
    for (int i = 0; i < PLAYERS; ++i) {
      times.push_back(0);
      times.push_back(0);
      times.push_back(int32_t(0.005f * float(i) * ANIM_TICKS_PER_SECOND) % clips[2].length);
    }
    local.resize(size_t(bones));
    model.resize(size_t(bones));
    skin.resize(size_t(PLAYERS * bones));
  }

  void run(int players) {
    const int32_t step = int32_t(DT * ANIM_TICKS_PER_SECOND);
    peer_bone accum[ANIM_POSE_MAX_BONES];
    for (int i = 0; i < players; ++i) {
      for (int b = 0; b < bones; ++b) accum[b] = peer_bone{};
      for (int k = 0; k < 3; ++k) {
        int32_t& t = times[size_t(3 * i + k)];
        t = (t + step) % clips[k].length;
        const plain_clip& c = clips[k];
        for (size_t track = 0; track < c.tracks.size(); ++track) {
          const int b = c.bone[track];
          if (b < 0 || b >= bones) continue;
          const quaternion q = plain_rotation(c.tracks[track], t);
          const vector3 p = plain_translation(c.tracks[track], t);
          peer_bone& a = accum[b];
          if (a.weight == 0.0f) {
            a = {q, p, weights[k]};
            continue;
          }
          const float keep = a.weight / (a.weight + weights[k]);
          a.translation = a.translation * keep + p * (1.0f - keep);
          quaternion out;
          quaternion_slerp(out, a.rotation, q, 1.0f - keep);
          quaternion_normalize(out);
          a.rotation = out;
          a.weight += weights[k];
        }
      }
      matrix43* out = &skin[size_t(i * bones)];
      for (int b = 0; b < bones; ++b) {
        matrix43& l = local[size_t(b)];
        quaternion_to_matrix33(l.orientation, accum[b].rotation);
        l.position = accum[b].translation + rig->bones[b].from_parent;
        const int parent = rig->bones[b].parent;
        matrix43& m = model[size_t(b)];
        if (parent < 0) {
          m = l;
        } else {
          const matrix43& pm = model[size_t(parent)];
          matrix33_multiply(m.orientation, l.orientation, pm.orientation);
          m.position = vector3_to_world(l.position, pm.position, pm.orientation);
        }
        out[b].orientation = m.orientation;
        out[b].position = m.position + vector3_rotated(rig->bones[b].bind, m.orientation);
      }
    }
  }
};

void anim_pose_vs_plain_keys(benchmark::State& state) {
  fixture& f = the_fixture();
  if (!f.ready) return state.SkipWithError("demo content missing");
  const int players = std::min(int(state.range(0)), f.count);
  static plain_peer peer;
  if (peer.clips[0].tracks.empty()) peer.init(f);
  matrix43 local[ANIM_POSE_MAX_BONES];
  bench_side_by_side rounds;
  for (auto _ : state) {
    rounds.round(
        state,
        [&] {
          for (int i = 0; i < players; ++i) {
            anim_player_update(f.players[i], DT);
            anim_player_compute_pose(f.players[i], local, nullptr, 0);
            anim_player_build_matrices(f.players[i], local, nullptr, 0);
          }
        },
        [&] { peer.run(players); });
    benchmark::DoNotOptimize(peer.skin.data());
    // The peer's jump loops; ours starts again between the rounds, so that both sides sample the
    // three clips in every round.
    f.restart_jumps(players);
  }
  rounds.report(state);
  // Both sides sample the three clips to the end, and every clock moves.
  state.counters["ours_entries"] = anim_player_get_count(f.players[0]);
  int plays[ANIM_PLAY_CAPACITY];
  int listed = 0;
  anim_player_list(plays, &listed, ANIM_PLAY_CAPACITY, f.players[0]);
  state.counters["ours_walk_ticks"] = listed > 0 ? anim_player_get_current_time(f.players[0], plays[0]) : -1;
  state.SetLabel(std::to_string(players) + " players");
}
BENCHMARK(anim_pose_vs_plain_keys)->Arg(100)->Arg(350)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
