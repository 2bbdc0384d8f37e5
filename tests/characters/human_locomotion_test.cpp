// A human's move integration over its walk animation's root motion (the desired velocity, the
// zig-zag penalty, the playback rate), the outline highlight and the vehicles that knock humans
// over after the physics step.
#include "characters/human_locomotion.h"
#include "characters/human_ragdoll.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characters/ai_services.h"
#include "characters/vehicle_services.h"
#include "physics/character_proxy.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "tests/characters/human_movement_fixture.h"
#include "world/object.h"

namespace {

constexpr float WALK_ROOT_Z = 1.5f;  // metres over the one-second clip
constexpr float DT = 1.0f / 30.0f;

class locomotion : public human_movement_test {
 protected:
  void SetUp() override {
    human_movement_test::SetUp();
    human_locomotion_services_reset();
    activity_services_reset();
    character_ai_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    load({controller_clip("m\\stand.anim"), controller_clip("m\\walk.anim", 60, 3, 3, "", WALK_ROOT_Z)},
         default_group(set_id("State", "stand", "m\\stand.anim") + set_id("State", "walk", "m\\walk.anim")));
  }
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    human_locomotion_services_reset();
    activity_services_reset();
    character_ai_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    human_movement_test::TearDown();
  }

  // A non-player character with a body (no kit proxy: the pass only reads and writes its fields)
  // walking its walk state forward.
  human* walker() {
    human* n = animated(make_npc());
    n->controller = &body_;
    n->move_direction = {0.0f, 0.0f, 1.0f};
    anim_controller_set_base_state(c_, 0.0f, anim_state_from_name("walk"), -1, -1, -1);
    return n;
  }
  // One frame: the animation advances, then the integration reads its root motion.
  void step(human* h, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      frame();
      human_integrate_move(h);
    }
  }

  character_controller body_{};
};

TEST_F(locomotion, the_walk_animation_drives_a_human_at_its_root_speed_unless_a_speed_is_given) {
  human* n = walker();
  n->desired_speed = -1.0f;
  step(n, 45);
  EXPECT_NEAR(vector3_length(n->root_motion_velocity), WALK_ROOT_Z, WALK_ROOT_Z * 0.05f)
      << "the animation decides the speed";
  EXPECT_NEAR(n->root_motion_velocity.z, vector3_length(n->root_motion_velocity), 1e-4f);
  EXPECT_FLOAT_EQ(n->anim_rate, 1.0f);
  // A speed of exactly 0 is a speed: the body slows to a stop, the animation notwithstanding.
  n->desired_speed = 0.0f;
  step(n, 10);
  EXPECT_TRUE(vector3_is_zero(n->move_velocity));
  EXPECT_TRUE(vector3_is_zero(n->root_motion_velocity));
  n->desired_speed = 3.0f;
  step(n, 10);
  EXPECT_NEAR(n->root_motion_velocity.z, 3.0f, 1e-4f);
}

TEST_F(locomotion, sharp_turns_inside_a_second_and_a_half_slow_the_human_down_to_a_floor) {
  human* n = walker();
  n->desired_speed = 2.0f;
  n->action_sub_state = HUMAN_SUB_RUN;
  const vector3 left{-1.0f, 0.0f, 0.0f}, right{1.0f, 0.0f, 0.0f};
  n->move_direction = left;
  step(n);
  EXPECT_FLOAT_EQ(n->speed_scale, 1.0f) << "the first change of direction opens the window";
  const float expected[] = {0.75f, 0.5625f, 0.421875f, 0.35f, 0.35f};
  for (float e : expected) {
    n->move_direction = (n->move_direction.x < 0.0f) ? right : left;
    step(n);
    EXPECT_FLOAT_EQ(n->speed_scale, e);
  }
  // Walking straight on, the penalty wears off by 15 % a frame.
  step(n);
  EXPECT_FLOAT_EQ(n->speed_scale, 0.35f * 1.15f);
  // Once the window has passed, the next turn starts afresh.
  n->human_flags[2] &= ~HUMAN_F2_STUCK;
  advance_ms(HUMAN_TURN_WINDOW_MS + 1);
  n->move_direction = (n->move_direction.x < 0.0f) ? right : left;
  step(n);
  EXPECT_FLOAT_EQ(n->speed_scale, 1.0f);
}

TEST_F(locomotion, the_playback_rate_follows_the_speed_ratio_within_its_limits) {
  struct row {
    float rate, q, expected;
  } rows[] = {
      {1.0f, 5.0f, 1.0f},                         // a ratio above 3 counts as 1: the rate holds
      {1.0f, 3.0f, 1.0f + DT},                    // 3 itself is a ratio
      {0.5f, 1.0f, 0.5f + 2.0f * DT},             // below 1 the rate rises twice as fast
      {1.49f, 3.0f, 1.5f},                        // never above 1.5
      {1.2f, 1.0f, 1.2f - 1.4f * DT - DT},        // falling, and q below twice the rate
      {0.12f, 0.0f, 0.1f},                        // never below 0.1
      {0.8f, 0.5f, 0.8f - 2.0f * 1.4f * DT - DT}  // below 1 it falls twice, then once more
  };
  for (const row& r : rows)
    EXPECT_FLOAT_EQ(human_playback_rate_step(r.rate, r.q, DT), r.expected) << r.rate << " " << r.q;
}

// The rate heads for the move speed over the clip's own speed (1.5 m/s), so that the clip's root
// keeps pace with the body and the feet do not slide; past 1.5 times the clip it stops at 1.5.
TEST_F(locomotion, the_playback_rate_makes_the_clip_keep_pace_with_the_move_speed) {
  const struct { float speed, rate; } rows[] = {{0.75f, 0.5f}, {1.5f, 1.0f}, {2.1f, 1.4f}, {3.2f, 1.5f}};
  for (const auto& r : rows) {
    human* n = walker();
    n->desired_speed = r.speed;
    n->anim_rate = 1.0f;
    step(n, 60);
    EXPECT_NEAR(n->anim_rate, r.rate, 3.0f * DT) << r.speed;
    EXPECT_NEAR(human_clip_speed(n, n->loco.root_motion_step, DT), WALK_ROOT_Z, 0.05f) << r.speed;
    if (r.rate < 1.5f) {
      EXPECT_NEAR(vector3_length(n->loco.root_motion_step) / DT, r.speed, r.speed * 0.1f)
          << "the clip's root moves at the body's speed";
    }
  }
  // Without a clip of its own the frame's root motion, taken back to rate 1, gives the clip's speed.
  human* bare = make_npc();
  bare->anim_rate = 0.5f;
  EXPECT_NEAR(human_clip_speed(bare, {0.0f, 0.0f, 0.025f}, DT), 1.5f, 1e-4f);
}

TEST_F(locomotion, a_dead_humans_outline_fades_to_thirty_over_five_seconds) {
  human* p = make_player();
  human* n = make_npc();
  local_player_set_handle(p->handle);
  human_update_highlight(n);
  EXPECT_EQ(n->loco.highlight_alpha, 255);
  n->hit_points = 0.0f;
  n->death_time = static_cast<int32_t>(real_clock_ms());
  struct row {
    int ms;
    int alpha;
  } rows[] = {{0, 255}, {2500, 143}, {4999, 30}, {5000, 30}, {9000, 30}};
  int at = 0;
  for (const row& r : rows) {
    advance_ms(r.ms - at);
    at = r.ms;
    human_update_highlight(n);
    EXPECT_EQ(n->loco.highlight_alpha, r.alpha) << r.ms << " ms after death";
  }
  // The local player has no outline of its own.
  human_update_highlight(p);
  EXPECT_EQ(p->loco.highlight_alpha, 0);
}

TEST_F(locomotion, a_vehicle_of_subtype_six_knocks_over_everyone_but_the_local_player) {
  human* p = make_player();
  human* n = make_npc();
  local_player_set_handle(p->handle);
  generic_world_object walker;
  walker.type = 3;
  walker.subtype = HUMAN_VEHICLE_SUBTYPE_KNOCKS_DOWN;
  human_vehicle_contact_with(p, &walker);
  human_vehicle_contact_with(n, &walker);
  EXPECT_EQ(p->ragdoll_entries, 0);
  EXPECT_EQ(n->ragdoll_entries, 1);
  // Another vehicle knocks over only through a body of its own.
  generic_world_object car;
  car.type = 3;
  car.subtype = 4;
  human_vehicle_contact_with(n, &car);
  EXPECT_EQ(n->ragdoll_entries, 1);
  // A human in a ragdoll that blends is left alone.
  human* m = make_npc(0x7003);
  m->ragdoll_state = HUMAN_RAGDOLL_REQUESTED;
  m->human_flags[2] |= HUMAN_F2_RAGDOLL_BLEND;
  human_vehicle_contact_with(m, &walker);
  EXPECT_EQ(m->ragdoll_entries, 0);
}

}  // namespace
