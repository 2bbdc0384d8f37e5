// The animation level of detail of humans and their pose jobs: the distance bands, hidden
// characters, far characters posed every few frames, aiming characters posed every frame and the
// body lean set as the modifier of slot 14.
#include "characters/human_pose_schedule.h"

#include <gtest/gtest.h>

#include "base/frame_timer.h"
#include "characters/anim/anim_jobs.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim_player.h"
#include "characters/human_locomotion.h"
#include "physics/character_proxy.h"
#include "tests/characters/human_movement_fixture.h"
#include "world/object.h"

namespace {

class pose_schedule : public human_movement_test {
 protected:
  void SetUp() override {
    human_movement_test::SetUp();
    human_pose_services_reset();
    human_bone_lod_table_init();
    load_movement_set();
    matrix43 pose[ANIM_TEST_HUMAN_BONES];
    anim_test_human_rig(&rig_, pose);
    ASSERT_TRUE(anim_player_bind(&rigged_, &rig_)) << thread_scratch_text();
    c_->player = rigged_.handle;
  }
  void TearDown() override {
    anim_jobs_wait();
    c_->player = player_;
    anim_player_unbind(&rigged_);
    human_pose_services_reset();
    human_movement_test::TearDown();
  }

  // A non-player character with a body, in the render world unless told otherwise.
  human* character(bool in_render_world = true) {
    human* n = animated(make_npc());
    n->controller = &body_;
    if (in_render_world) n->flags_b |= OBJECT_B_STREAMED_IN;
    return n;
  }
  // One frame's scheduling at the camera distance, and the batch run and awaited.
  static void schedule(human* h, float distance) {
    frame_timer_tick();
    h->loco.lod_frame = frame_timer_get().frame_count;
    h->loco.lod_distance = distance;
    human_schedule_pose(h);
    humans_pose_jobs_finish();
  }

  anim_rig rig_;
  anim_player rigged_;
  character_controller body_{};
};

TEST_F(pose_schedule, the_level_of_detail_bands_end_at_twenty_forty_five_and_seventy) {
  struct row {
    float d;
    int lod;
  } rows[] = {{0.0f, 0}, {20.0f, 0}, {20.01f, 1}, {45.0f, 1}, {45.01f, 2}, {70.0f, 2}, {70.01f, 3}, {500.0f, 3}};
  for (const row& r : rows) EXPECT_EQ(human_anim_lod_for_distance(r.d), r.lod) << r.d;
  human* n = character();
  schedule(n, 70.0f);
  EXPECT_EQ(n->loco.anim_lod, 2);
  schedule(n, 20.0f);
  EXPECT_EQ(n->loco.anim_lod, 0);
  n->human_flags[0] |= HUMAN_F0_FULL_ANIM_LOD;
  schedule(n, 300.0f);
  EXPECT_EQ(n->loco.anim_lod, 0) << "the full-detail bit";
}

TEST_F(pose_schedule, a_hidden_character_is_never_posed_and_reads_fifty_skipped_frames) {
  human* n = character(false);
  for (int i = 0; i < 6; ++i) {
    schedule(n, 10.0f);
    EXPECT_EQ(n->loco.skipped_frames, HUMAN_HIDDEN_SKIPPED_FRAMES);
    EXPECT_FALSE(n->human_flags[1] & HUMAN_F1_POSE_NEEDED);
  }
  EXPECT_EQ(n->loco.poses_asked, 0);
  // The never-active bit hides a character in the render world too.
  human* m = character();
  m->human_flags[0] |= HUMAN_F0_NEVER_ACTIVE;
  schedule(m, 10.0f);
  EXPECT_EQ(m->loco.poses_asked, 0);
}

// A character holds an object from the moment its throw takes it until the throw lets it go.
TEST_F(pose_schedule, an_object_counts_as_held_while_its_throw_has_not_released_it) {
  human* n = character();
  const struct {
    object_handle item;
    bool released;
    bool holds;
  } cases[] = {{OBJECT_HANDLE_NONE, false, false}, {0x7300, false, true}, {0x7300, true, false}};
  for (const auto& c : cases) {
    n->throw_item = c.item;
    n->throw_released = c.released;
    EXPECT_EQ(human_pose_services_get().holds_object(n), c.holds) << c.item << " " << c.released;
  }
  n->throw_item = OBJECT_HANDLE_NONE;
}

// Beyond the rider distance a character riding a vehicle is hidden, unless it mans the vehicle's gun.
TEST_F(pose_schedule, a_far_rider_is_hidden_unless_it_mans_its_vehicles_gun) {
  for (const bool gunner : {false, true}) {
    human* n = character();
    n->vehicle_handle = 0x7200;
    if (gunner) n->status.turret = 0x7201;
    for (int i = 0; i < 4; ++i) schedule(n, HUMAN_HIDDEN_RIDER_DISTANCE + 10.0f);
    EXPECT_EQ(n->loco.poses_asked > 0, gunner) << (gunner ? "gunner" : "passenger");
    EXPECT_EQ(n->loco.skipped_frames == HUMAN_HIDDEN_SKIPPED_FRAMES, !gunner) << (gunner ? "gunner" : "passenger");
  }
}

TEST_F(pose_schedule, far_characters_are_posed_every_few_frames_unless_they_aim_at_their_target) {
  struct row {
    float d;
    float speed;
    bool aiming;
    const char* pattern;  // one letter a frame: p posed, s skipped
  } rows[] = {
      {150.0f, 0.0f, false, "sssp sssp"},  // standing at 150: every fourth frame
      {150.0f, 2.0f, false, "ssp ssp ssp"}, {100.0f, 0.0f, false, "ssp ssp ssp"},
      {100.0f, 0.0f, true, "pppppppp"},  // aiming brings it to level 1: never skipped
      {60.0f, 0.0f, false, "sp sp sp"},     {60.0f, 1.0f, false, "pppp"},
      {250.0f, 0.0f, false, "ssssp ssssp"},
  };
  object_handle handle = 0x7100;
  for (const row& r : rows) {
    human* n = character();
    n->handle = handle++;
    n->loco.body_speed = r.speed;
    if (r.aiming) n->human_flags[1] |= HUMAN_F1_AIM_AT_LOOK_TARGET;
    std::string got;
    for (const char* at = r.pattern; *at; ++at) {
      if (*at == ' ') {
        got += ' ';
        continue;
      }
      const int before = n->loco.poses_asked;
      schedule(n, r.d);
      got += n->loco.poses_asked > before ? 'p' : 's';
      EXPECT_TRUE(n->human_flags[1] & HUMAN_F1_POSE_NEEDED);
    }
    EXPECT_EQ(got, r.pattern) << "at " << r.d << (r.aiming ? ", aiming" : "");
  }
}

TEST_F(pose_schedule, the_lean_follows_the_move_direction_at_most_one_point_four_a_second) {
  human* n = character();
  n->loco.blend_a = 0.5f;
  n->loco.blend_b = 1.0f;
  n->move_direction = {1.0f, 0.0f, 0.0f};
  const int free_blocks = anim_modifier_pool_free_count();
  schedule(n, 5.0f);
  const float step = HUMAN_LEAN_RATE * frame_time_step();
  EXPECT_FLOAT_EQ(n->loco.lean[0], step);
  EXPECT_FLOAT_EQ(n->loco.lean[1], 0.0f);
  EXPECT_EQ(anim_modifier_pool_free_count(), free_blocks - 1) << "the lean is a modifier of the player";
  for (int i = 0; i < 30; ++i) schedule(n, 5.0f);
  EXPECT_FLOAT_EQ(n->loco.lean[0], HUMAN_LEAN_SCALE) << "blend_b times 0.4 at most";
  n->move_direction = {0.0f, 0.0f, 1.0f};
  schedule(n, 5.0f);
  EXPECT_FLOAT_EQ(n->loco.lean[0], HUMAN_LEAN_SCALE - step);
  EXPECT_FLOAT_EQ(n->loco.lean[1], step);
  // Without a locomotion blend the lean stays where it is.
  n->loco.blend_a = n->loco.blend_b = 0.0f;
  schedule(n, 5.0f);
  EXPECT_FLOAT_EQ(n->loco.lean[1], step);
}

}  // namespace
