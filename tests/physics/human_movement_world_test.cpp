// Humans moving on kit floors with their character proxies: the stick walks, runs and stops a
// human with matching base states, a step off a 2 m ledge falls and lands, and standing up needs
// head room under a ceiling. The per-frame order is the locomotion's: the proxy's state update,
// the landing or the start of a fall, the move dispatch, the integration, the base state.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "camera/camera_stance_modes.h"
#include "characters/human_base_state.h"
#include "characters/human_landing.h"
#include "characters/human_movement.h"
#include "game/movement_wiring.h"
#include "game/physics_wiring.h"
#include "game/weapons_wiring.h"
#include "physics/character_phantom.h"
#include "physics/character_proxy.h"
#include "physics/character_update.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/characters/human_movement_fixture.h"
#include "tests/physics/physics_fixture.h"

namespace {

constexpr float STEP = 1.0f / 30.0f;
constexpr float WALK_SPEED = 1.5f;
constexpr float RUN_SPEED = 4.0f;

// The physics world is made once for the whole suite, so each case has to take its own proxies and
// boxes out again. Objects are created and removed through queues, and a flush must follow before
// the world reflects the change.
class movement_world : public human_movement_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    human_movement_test::SetUp();
    physics_wiring_install_hooks();
    ASSERT_TRUE(weapons_wiring_install_hooks());
    ASSERT_TRUE(movement_wiring_install());
    camera_stance_reset();
    load_movement_set();
  }
  void TearDown() override {
    // The proxies are destroyed and their removal flushed while the controllers' memory still
    // exists, since controllers_ is freed only with the fixture. The human fixture goes last
    // because the proxies were created for its humans.
    for (auto& c : controllers_) character_proxy_destroy(c.get());
    physics_phantom_remove_flush();
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    physics_entity_remove_flush();
    camera_stance_reset();
    human_movement_test::TearDown();
  }

  // A fixed box of world geometry (full edge lengths).
  body_handle box(vector3 centre, vector3 size) {
    // The position is the centre, so a floor 1 m thick at y = -0.5 has its top at y = 0.
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = size;
    info.position = centre;
    info.filter_info = collision_filter_make(0, 0);
    info.motion_type = KIT_MOTION_FIXED;
    body_handle b = physkit_rigid_body_create(info);
    EXPECT_NE(b, BODY_NONE) << thread_scratch_text();
    physics_entity_add_flush();
    bodies_.push_back(b);
    return b;
  }
  // The human with a proxy at the position.
  human* with_proxy(human* h, vector3 at) {
    // The position is set first because character_proxy_create is handed the human and no separate
    // position.
    h->position = at;
    // Each controller has its own allocation, so h->controller stays valid when the vector grows
    // for a second human.
    controllers_.push_back(std::make_unique<character_controller>());
    character_controller* c = controllers_.back().get();
    EXPECT_TRUE(character_proxy_create(c, h, COLLISION_INFO_HUMAN)) << thread_scratch_text();
    physics_phantom_add_flush();
    h->controller = c;
    return h;
  }

  // One frame of the locomotion: the human moves along +x at the speed of its sub-state.
  void step(human* h) {
    character_controller* c = h->controller;
    // Any sub-state from HUMAN_SUB_RUN upwards moves at RUN_SPEED, and anything else that is not a
    // walk stands still.
    float speed = h->action_sub_state == HUMAN_SUB_WALK  ? WALK_SPEED
                  : h->action_sub_state >= HUMAN_SUB_RUN ? RUN_SPEED
                                                         : 0.0f;
    vector3 desired{speed, 0.0f, 0.0f};
    character_update_input in;
    in.time_step = STEP;
    in.force_support = true;
    character_update_state(c, h, &desired, in);
    bool supported = c->flags & CHARACTER_SUPPORTED;
    // This is the mode at the start of the frame, before a landing or launch below changes it. A
    // human already in the landing kind does not count as in the air, so it is not landed twice.
    bool in_air = h->move_mode == HUMAN_MODE_AIRBORNE && h->move_kind != HUMAN_KIND_LANDING;
    // The counter rises only after this check. After a launch in frame k, frames k+1 and k+2 see 0
    // and 1, so k+3 is the first that can land. Support that lingers right after take-off
    // therefore does not end the fall.
    if (in_air && supported && frames_in_air_ > 1) {
      // Falling is a negative y velocity, so the sign is turned. The value dates from before the
      // previous integration, not from after the contact.
      h->landing_speed = -last_vy_;
      human_land(h);
      // Recorded here as well, because human_update_move may change the kind before the insert
      // that follows it.
      kinds_.insert(h->move_kind);
    } else if (!in_air && was_supported_ && !supported && h->move_mode != HUMAN_MODE_AIRBORNE) {
      human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_LAUNCH);
    }
    was_supported_ = supported;
    frames_in_air_ = in_air ? frames_in_air_ + 1 : 0;
    human_update_move(h);
    kinds_.insert(h->move_kind);
    if (h->move_mode == HUMAN_MODE_AIRBORNE) ++airborne_steps_;
    // Read before the integration, so the next frame can use it as the landing speed.
    last_vy_ = character_proxy_get_velocity(c).y;
    character_proxies_integrate(&c, 1, STEP);
    h->position = character_proxy_get_position(c);
    // The clock and frame timer move on before the base state is chosen, because the animation
    // update takes its step from frame_time_step().
    game_clock_advance(33333, 33333);
    frame_timer_tick();
    human_update_base_state(h);
    anim_player_update(player_, frame_time_step());
    anim_controller_remove_finished(c_);
  }

  std::vector<std::unique_ptr<character_controller>> controllers_;
  std::vector<body_handle> bodies_;
  // Every move kind seen by step(), so a kind that lasts a single frame can still be checked after
  // the loop.
  std::set<int> kinds_;
  int frames_in_air_ = 0;
  bool was_supported_ = false;
  float last_vy_ = 0.0f;  // the vertical speed the last integration started with
  int airborne_steps_ = 0;
};

TEST_F(movement_world, the_stick_walks_runs_and_stops_a_human_with_cross_fading_base_states) {
  box({100.0f, -0.5f, 100.0f}, {40.0f, 1.0f, 40.0f});
  human* n = animated(with_proxy(make_npc(), {100.0f, 0.0f, 100.0f}));
  struct phase {
    float stick;
    int sub_state;
    const char* state;
  } phases[] = {{0.0f, HUMAN_SUB_STILL, "stand"},
                {0.5f, HUMAN_SUB_WALK, "walk"},
                {1.0f, HUMAN_SUB_RUN, "run"},
                {0.0f, HUMAN_SUB_STILL, "stand"}};
  float x = n->position.x;
  for (const phase& p : phases) {
    human_apply_move_input(n, 0.0f, p.stick, false, false);
    EXPECT_EQ(n->action_sub_state, p.sub_state) << p.state;
    step(n);
    EXPECT_EQ(base_state(), anim_state_from_name(p.state)) << p.state;
    EXPECT_FLOAT_EQ(c_->base_blend_time, 0.4f) << p.state;
    // The first phase has no earlier base state to fade from, so only the later ones are checked
    // for a cross-fade.
    if (&p != phases) {
      ASSERT_NE(c_->secondary_slot, nullptr) << "the old base fades out under the new: " << p.state;
      EXPECT_LT(c_->base_slot->weight, 1.0f) << p.state;
    }
    // With the step above this makes 15 frames, or 0.5 s, which is longer than the 0.4 s blend.
    for (int i = 0; i < 14; ++i) {
      human_apply_move_input(n, 0.0f, p.stick, false, false);
      step(n);
    }
    EXPECT_FLOAT_EQ(c_->base_slot->weight, 1.0f) << "the cross-fade is done within 0.4 s: " << p.state;
    EXPECT_EQ(n->move_mode, HUMAN_MODE_STOPPED) << "on the floor the whole time";
  }
  // The bound is 0.5 s at walking speed, 0.75 m. Running could add up to 2 m more, which leaves
  // ample room for speeding up and slowing down.
  EXPECT_GT(n->position.x, x + 0.5f * 1.5f) << "walked and ran along +x";
  EXPECT_NEAR(n->position.y, 0.0f, 0.1f);
}

TEST_F(movement_world, a_step_off_a_2_m_ledge_falls_and_lands_normal) {
  box({90.0f, 1.0f, 100.0f}, {20.0f, 2.0f, 20.0f});    // the ledge: top at 2 m, edge at x = 100
  box({120.0f, -0.5f, 100.0f}, {40.0f, 1.0f, 20.0f});  // the floor below
  human* n = animated(with_proxy(make_npc(), {98.5f, 2.0f, 100.0f}));
  // The walk is set directly, without a stick, and step() keeps moving the human at 1.5 m/s while
  // the sub-state lasts.
  human_set_action_state(n, HUMAN_ACTION_ON_FOOT, HUMAN_SUB_WALK, WALK_SPEED);
  // The edge is 1.5 m away, about 30 frames of walking, and a 2 m fall takes about 20 more, so 120
  // is only a guard against a human that never lands.
  for (int i = 0; i < 120 && !plays("land normal"); ++i) step(n);
  EXPECT_TRUE(plays("land normal"));
  // step() itself sets only the launch kind, so finding the rising kind shows that the movement
  // code carried the fall on.
  EXPECT_EQ(kinds_.count(HUMAN_KIND_RISING), 1u);
  EXPECT_EQ(kinds_.count(HUMAN_KIND_LANDING), 1u);
  EXPECT_EQ(kinds_.count(HUMAN_KIND_PAST_SAFE), 0u) << "about 6.3 m/s is below the safe speed";
  EXPECT_GT(airborne_steps_, 5);
  // A free fall of 2 m ends at sqrt(2 * 9.81 * 2), about 6.3 m/s.
  EXPECT_NEAR(n->landing_speed, 6.3f, 1.0f);
  EXPECT_NEAR(n->position.y, 0.0f, 0.2f);
  EXPECT_EQ(human_damage_count(), 0);
}

TEST_F(movement_world, a_player_falls_at_any_speed_in_kind_5_and_an_npc_passes_the_fall_speeds) {
  human* p = with_proxy(make_player(), {300.0f, 100.0f, 100.0f});
  human* n = with_proxy(make_npc(), {310.0f, 100.0f, 100.0f});
  for (human* h : {p, n}) {
    human_set_move_mode(h, HUMAN_MODE_AIRBORNE, HUMAN_KIND_RISING);
    // Downwards, 1 m/s beyond the fatal speed. No step() runs here, so no integration changes the
    // velocity between the two updates.
    character_proxy_set_velocity(h->controller, {0.0f, -TEST_NPC_FATAL - 1.0f, 0.0f});
    human_update_airborne(h);
    human_update_airborne(h);
  }
  EXPECT_EQ(p->move_kind, HUMAN_KIND_RISING);
  EXPECT_EQ(n->move_kind, HUMAN_KIND_PAST_FATAL);
}

TEST_F(movement_world, a_sprint_under_a_low_ceiling_stays_crouched_and_without_one_stands_up) {
  box({100.0f, -0.5f, 100.0f}, {40.0f, 1.0f, 40.0f});
  // The slab covers x 99 to 101 only, so the second player at x = 110 has the same floor but
  // nothing overhead.
  box({100.0f, 1.45f, 100.0f}, {2.0f, 0.5f, 2.0f});  // the ceiling: its underside at 1.2 m
  human* low = with_proxy(make_player(), {100.0f, 0.0f, 100.0f});
  human* free = with_proxy(make_player(0x7010), {110.0f, 0.0f, 100.0f});
  // The order matters for the camera check: the stance is shared, and the player who can stand up
  // comes last, leaving it at standing.
  for (human* h : {low, free}) {
    human_crouch(h);
    EXPECT_EQ(h->crouch_state, 1);
    human_apply_move_input(h, 0.0f, 1.0f, true, false);
  }
  EXPECT_EQ(low->crouch_state, 1);
  EXPECT_EQ(low->action_sub_state, HUMAN_SUB_RUN) << "the sprint is dropped";
  EXPECT_EQ(free->crouch_state, 0);
  EXPECT_EQ(free->action_sub_state, HUMAN_SUB_SPRINT);
  // The game's camera stance followed the local players: crouched, then back to standing.
  EXPECT_EQ(camera_stance_mode(), CAMERA_STANCE_STANDING);
  EXPECT_FLOAT_EQ(camera_stance_get().blend_seconds, HUMAN_CAMERA_CROUCH_BLEND);
  EXPECT_EQ(camera_stance_get().switches, 4);
  // The next try waits 600 ms.
  human_try_uncrouch(low);
  // The clock does not advance in this case, so the whole retry time is still left.
  EXPECT_EQ(timestamp_time_left(low->uncrouch_timer), HUMAN_UNCROUCH_RETRY_MS);
}

}  // namespace
