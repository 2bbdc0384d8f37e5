// Animation jobs: a batch posed on the workers (or by the wait, when no worker takes it) matches
// the same batch on the calling thread bit for bit, records past the batch still pose their
// players, and a player owned by a running job refuses changes. The test waits on the batch's
// trigger (anim_jobs_wait), never sleeps.

#include "characters/anim/anim_jobs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/job_scheduler.h"
#include "base/message.h"
#include "base/quaternion.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_look.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"
#include "tools/anim_writer.h"

namespace {

constexpr int BONES = 6;

quaternion about_y(float angle) { return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }

class anim_jobs_test : public ::testing::Test {
 protected:
  void SetUp() override {
    anim_lib_init();
    static const char* const bone_names[BONES] = {"root", "pelvis", "spine", "neck", "head", "arm"};
    rig_.bone_count = rig_.base_bone_count = BONES;
    for (int i = 0; i < BONES; ++i) {
      rig_.bones[i].name = bone_names[i];
      rig_.bones[i].parent = i == 5 ? 2 : i - 1;
      rig_.bones[i].from_parent = {i == 5 ? 0.2f : 0.0f, i == 0 ? 1.0f : 0.15f, 0.0f};
    }
    // A swaying walk, a run and an upper-body action.
    for (int k = 0; k < 3; ++k) {
      anim_clip_desc d;
      d.frames = 60 + 20 * k;
      d.bone_count = BONES;
      for (uint32_t b = 0; b < BONES; ++b) {
        anim_track_desc t;
        t.bone = b;
        t.rotations = {
            {0, about_y(0.1f * k)}, {d.frames / 2, about_y(0.3f + 0.05f * b)}, {d.frames, about_y(0.1f * k)}};
        if (k == 2 && b < 2) continue;  // the action leaves the legs alone
        d.tracks.push_back(t);
      }
      images_.emplace_back();
      ASSERT_TRUE(anim_image_write(d, &images_.back())) << thread_scratch_text();
      const char* names[3] = {"walk", "run", "wave"};
      anims_[k] = anim_add_name(names[k]);
      ASSERT_EQ(anim_bind(anims_[k], images_.back().data(), static_cast<uint32_t>(images_.back().size()), false),
                anims_[k]);
    }
  }
  void TearDown() override {
    anim_jobs_wait();
    anim_jobs_set_enabled(true);
    job_scheduler_shutdown();
    anim_lib_init();
  }

  // `count` players blending walk and run with an action above, each with a look controller.
  void make_players(int count, const anim_rig* rig = nullptr) {
    players_.clear();
    looks_.assign(static_cast<size_t>(count), anim_look_controller{});
    for (int i = 0; i < count; ++i) {
      const int p = anim_player_alloc(rig ? rig : &rig_, -1);
      ASSERT_GE(p, 0);
      ASSERT_TRUE(anim_player_alloc_bones(p));
      anim_player_play(p, anims_[0], ANIM_PLAY_SYNC, 0.0f, 0.7f, 1.0f, 0.0f);
      anim_player_play(p, anims_[1], ANIM_PLAY_SYNC, 0.0f, 0.3f, 1.0f, 0.0f);
      anim_player_play(p, anims_[2], ANIM_PLAY_LAYER1, 0.01f * i, 1.0f, 1.0f, 0.0f);
      anim_look_controller& look = looks_[static_cast<size_t>(i)];
      look.player = p;
      for (int j = 0; j <= 3; ++j) look.joints[j].bone = j + 1;
      look.target = {0.3f + 0.01f * i, 0.1f, 1.0f};
      players_.push_back(p);
    }
  }
  void add_jobs(uint32_t extra) {
    for (size_t i = 0; i < players_.size(); ++i) {
      anim_job* job = anim_job_add();
      ASSERT_NE(job, nullptr) << thread_scratch_text();
      job->player = players_[i];
      job->look = &looks_[i];
      job->dt_s = 1.0f / 30.0f;
      job->flags = ANIM_JOB_UPDATE | ANIM_JOB_POSE | ANIM_JOB_LOOK | ANIM_JOB_MATRICES | extra;
    }
  }
  // The skinning matrices of every player after `frames` frames.
  std::vector<matrix43> run_frames(int frames, uint32_t extra) {
    for (int f = 0; f < frames; ++f) {
      add_jobs(extra);
      anim_jobs_run();
      anim_jobs_wait();
    }
    std::vector<matrix43> out;
    for (int p : players_) {
      const matrix43* skin = anim_player_get_skin_matrices(p);
      out.insert(out.end(), skin, skin + BONES);
    }
    return out;
  }

  anim_rig rig_;
  int anims_[3] = {};
  std::vector<std::vector<uint8_t>> images_;
  std::vector<int> players_;
  std::vector<anim_look_controller> looks_;
};

TEST_F(anim_jobs_test, a_batch_on_the_workers_matches_the_calling_thread_bit_for_bit) {
  ASSERT_TRUE(job_scheduler_init(2));
  make_players(100);
  const std::vector<matrix43> here = run_frames(5, ANIM_JOB_CALLING_THREAD);
  for (int p : players_) anim_player_free(p);
  make_players(100);
  const std::vector<matrix43> workers = run_frames(5, 0);
  ASSERT_EQ(here.size(), workers.size());
  EXPECT_EQ(memcmp(here.data(), workers.data(), here.size() * sizeof(matrix43)), 0);
  bool turned = false;
  for (const matrix43& m : workers) turned |= !matrix33_nearly_equal(m.orientation, matrix33{}, 1e-3f);
  EXPECT_TRUE(turned) << "the players were posed";
}

// The waiting thread runs what no worker took: with every completion trigger taken nothing is
// queued, and the wait alone poses the batch, bit for bit as the calling thread does.
TEST_F(anim_jobs_test, a_batch_no_worker_takes_is_run_by_the_wait) {
  ASSERT_TRUE(job_scheduler_init(2));
  make_players(20);
  const std::vector<matrix43> here = run_frames(3, ANIM_JOB_CALLING_THREAD);
  for (int p : players_) anim_player_free(p);
  make_players(20);
  std::vector<job_event_trigger*> taken;
  while (job_event_trigger* t = job_event_trigger_alloc()) taken.push_back(t);
  const std::vector<matrix43> waited = run_frames(3, 0);
  for (job_event_trigger* t : taken) job_event_trigger_wait(t, 1);
  ASSERT_EQ(here.size(), waited.size());
  EXPECT_EQ(memcmp(here.data(), waited.data(), here.size() * sizeof(matrix43)), 0);
}

TEST_F(anim_jobs_test, records_past_the_batch_still_pose_their_players) {
  ASSERT_TRUE(job_scheduler_init(2));
  // A one-bone rig, so that the bone pool holds them all.
  anim_rig root = rig_;
  root.bone_count = root.base_bone_count = 1;
  make_players(ANIM_JOB_BATCH + 5, &root);
  add_jobs(0);
  EXPECT_EQ(anim_jobs_count(), ANIM_JOB_BATCH + 5);
  EXPECT_NE(anim_job_last(), nullptr);
  anim_jobs_run();
  anim_jobs_wait();
  for (size_t i = 0; i < players_.size(); ++i) {
    matrix43* model = nullptr;
    EXPECT_TRUE(anim_player_get_model_matrices(players_[i], &model)) << "player " << i << " was posed";
  }
  EXPECT_EQ(anim_jobs_count(), 0);
}

TEST_F(anim_jobs_test, a_player_owned_by_a_running_job_refuses_changes) {
  ASSERT_TRUE(job_scheduler_init(2));
  make_players(2);
  add_jobs(0);
  anim_jobs_run();
  const int p = players_[0];
  EXPECT_EQ(anim_player_play(p, anims_[0], 0, 0.0f, 1.0f, 1.0f, 0.0f), -1);
  EXPECT_NE(std::strstr(thread_scratch_text(), "animation job"), nullptr) << thread_scratch_text();
  EXPECT_EQ(anim_player_set_anim(p, anims_[0], 1.0f, ANIM_PLAY_SYNC, 1.0f, 0.0f), -1);
  const int count = anim_player_get_count(p);
  anim_player_reset(p);
  EXPECT_EQ(anim_player_get_count(p), count) << "reset refused";
  EXPECT_FALSE(anim_player_alloc_bones(p));
  anim_player_free(p);
  EXPECT_NE(anim_player_resolve(p), nullptr) << "free refused";
  anim_jobs_wait();
  EXPECT_GE(anim_player_play(p, anims_[0], 0, 0.0f, 1.0f, 1.0f, 0.0f), 0) << "handed back after the wait";
}

TEST_F(anim_jobs_test, with_the_job_switch_off_the_last_record_runs_on_the_calling_thread) {
  make_players(1);
  anim_jobs_set_enabled(false);
  add_jobs(0);
  anim_job* last = anim_job_last();
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->flags & ANIM_JOB_CALLING_THREAD);
  anim_jobs_run();
  EXPECT_GE(anim_player_play(players_[0], anims_[1], 0, 0.0f, 1.0f, 1.0f, 0.0f), 0) << "not owned by a job";
  anim_jobs_wait();
}

}  // namespace
