// The character controller pass over many humans without the physics kit: a frame time of 0 runs
// nothing, the gather list holds 256 humans and the 257th waits, and far characters take the cheap
// move (the kit's proxies are exercised in tests/physics/human_controller_pass_world_test.cpp).
#include "characters/human_controller_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/frame_timer.h"
#include "characters/ai_services.h"
#include "characters/human.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "physics/character_proxy.h"

namespace {

constexpr float DT = 1.0f / 30.0f;

class controller_pass : public ::testing::Test {
 protected:
  void SetUp() override {
    human_controller_counters_reset();
    character_ai_services_reset();
  }
  void TearDown() override {
    human_controller_counters_reset();
    character_ai_services_reset();
  }

  // `count` non-player characters with bodies (no kit proxies), far from the camera and walking.
  void make(int count, float distance) {
    for (int i = 0; i < count; ++i) {
      humans_.push_back(std::make_unique<npc>());
      bodies_.push_back(std::make_unique<character_controller>());
      npc* n = humans_.back().get();
      n->type = OBJECT_TYPE_HUMAN;
      n->subtype = OBJECT_SUBTYPE_NPC;
      n->handle = static_cast<object_handle>(0x9000 + i);
      n->controller = bodies_.back().get();
      n->position = {static_cast<float>(i), 0.0f, 0.0f};
      n->root_motion_velocity = {0.0f, 0.0f, 3.0f};
      n->loco.lod_frame = frame_timer_get().frame_count;
      n->loco.lod_distance = distance;
      list_.push_back(n);
    }
  }

  std::vector<std::unique_ptr<npc>> humans_;
  std::vector<std::unique_ptr<character_controller>> bodies_;
  std::vector<human*> list_;
};

TEST_F(controller_pass, a_frame_time_of_zero_skips_the_pass) {
  make(1, 300.0f);
  human* n = list_[0];
  n->loco.jump_flag = 1;
  humans_controllers_update(list_.data(), 1, 0.0f);
  EXPECT_EQ(human_controller_counters_get().frames, 0);
  EXPECT_EQ(n->loco.jump_flag, 1) << "nothing was gathered";
  EXPECT_FLOAT_EQ(n->position.z, 0.0f);
  humans_controllers_update(list_.data(), 1, DT);
  EXPECT_EQ(n->loco.jump_flag, 0) << "the jump without a delay is handed over";
  EXPECT_FLOAT_EQ(n->position.z, 3.0f * DT);
}

TEST_F(controller_pass, the_257th_human_with_a_body_is_not_moved_that_frame) {
  make(HUMAN_CONTROLLERS_MAX + 1, 300.0f);
  humans_controllers_update(list_.data(), static_cast<int>(list_.size()), DT);
  for (int i = 0; i < HUMAN_CONTROLLERS_MAX; ++i) ASSERT_FLOAT_EQ(list_[size_t(i)]->position.z, 3.0f * DT) << i;
  EXPECT_FLOAT_EQ(list_.back()->position.z, 0.0f);
  const human_controller_counters& counters = human_controller_counters_get();
  EXPECT_EQ(counters.frames_over_capacity, 1);
  EXPECT_EQ(counters.gathered, HUMAN_CONTROLLERS_MAX);
  EXPECT_EQ(counters.cheap_moves, HUMAN_CONTROLLERS_MAX) << "every one is farther than 200";
  // A dead character is held still and leaves room for the last one.
  list_[0]->hit_points = 0.0f;
  humans_controllers_update(list_.data(), static_cast<int>(list_.size()), DT);
  EXPECT_FLOAT_EQ(list_.back()->position.z, 3.0f * DT);
  EXPECT_FLOAT_EQ(list_[0]->position.z, 3.0f * DT);
  EXPECT_EQ(human_controller_counters_get().frames_over_capacity, 1);
}

TEST_F(controller_pass, who_takes_the_cheap_move) {
  struct row {
    float distance;
    bool idle;
    bool moving;
    bool cheap;
  } rows[] = {
      {201.0f, false, true, true},   // beyond 200 always
      {150.0f, false, true, false},  // a walking character nearer
      {150.0f, false, false, true},  // a still one beyond 100
      {51.0f, true, true, true},     // an idle one beyond 50 that needs no pose
      {49.0f, true, false, false},
  };
  character_ai_services_get().npc_idle = [](const human* h) { return h->desired_speed == 0.0f; };
  int i = 0;
  for (const row& r : rows) {
    make(1, r.distance);
    human* n = list_.back();
    n->desired_speed = r.idle ? 0.0f : 1.0f;
    if (!r.moving) n->root_motion_velocity = vector3{};
    human_controller_entry entry;
    ASSERT_EQ(humans_gather_controllers(&n, 1, DT, &entry), 1);
    EXPECT_EQ((entry.flags & CONTROLLER_SIMULATED) == 0, r.cheap) << "row " << i;
    EXPECT_EQ((n->human_flags[3] & HUMAN_F3_CHEAP_MOVE) != 0, r.cheap) << "row " << i;
    ++i;
  }
}

// A far character on a path climbs toward the path's next node as it covers the ground, and a
// link at that node (a jump, a ladder) leaves its height alone; simulated again, it stands on a
// plain next node.
TEST_F(controller_pass, the_cheap_move_follows_the_path_height_toward_its_next_node) {
  const struct {
    int32_t link;
    float node_distance;
    float rise;  // after one frame at 3 m/s
  } cases[] = {{-1, 1.0f, 0.2f * 3.0f * DT}, {-1, 0.05f, 0.0f}, {7, 1.0f, 0.0f}};
  for (const auto& c : cases) {
    make(1, 300.0f);
    human* n = list_.back();
    n->position = {0.0f, 0.0f, 0.0f};
    n->path.points[0].position = {0.0f, 0.2f * c.node_distance, c.node_distance};
    n->path.points[0].link_word = c.link;
    n->path.first = 0;
    n->path.count = 1;
    human_controller_entry entry;
    ASSERT_EQ(humans_gather_controllers(&n, 1, DT, &entry), 1);
    EXPECT_NEAR(n->position.y, c.node_distance > 0.1f && c.link < 0 ? c.rise : 0.0f, 1e-5f)
        << "link " << c.link << " at " << c.node_distance;
    // Back near the camera it is simulated again, standing on a plain next node.
    const vector3 before = n->position;
    n->loco.lod_distance = 10.0f;
    ASSERT_EQ(humans_gather_controllers(&n, 1, DT, &entry), 1);
    ASSERT_NE(entry.flags & CONTROLLER_SIMULATED, 0);
    const vector3 expected = c.link < 0 ? n->path.points[0].position : before;
    EXPECT_LT(vector3_distance(n->position, expected), 1e-5f) << "link " << c.link;
  }
}

// A far character falling when the cheap move takes over has the fall set aside; back near the
// camera the fall goes on and the read-back lands him on the ground the body reports (never left
// airborne for ever), unless he left the air meanwhile.
TEST_F(controller_pass, a_fall_the_cheap_move_set_aside_lands_on_the_return) {
  const struct {
    int mode_at_return;
    bool lands;
  } cases[] = {{HUMAN_MODE_AIRBORNE, true}, {HUMAN_MODE_STOPPED, false}};
  for (const auto& c : cases) {
    make(1, 300.0f);
    human* n = list_.back();
    n->root_motion_velocity = vector3{};
    n->human_flags[0] |= HUMAN_F0_FALLING;
    human_set_move_mode(n, HUMAN_MODE_AIRBORNE, HUMAN_KIND_RISING);
    human_controller_entry entry;
    ASSERT_EQ(humans_gather_controllers(&n, 1, DT, &entry), 1);
    ASSERT_EQ(entry.flags & CONTROLLER_SIMULATED, 0u);
    humans_apply_controllers(&entry, 1, DT);
    EXPECT_EQ(n->move_kind, HUMAN_KIND_RISING) << "no ground to land on in the cheap move";
    human_set_move_mode(n, c.mode_at_return, HUMAN_KIND_RISING);
    n->loco.lod_distance = 10.0f;
    n->controller->flags |= CHARACTER_SUPPORTED;
    ASSERT_EQ(humans_gather_controllers(&n, 1, DT, &entry), 1);
    ASSERT_NE(entry.flags & CONTROLLER_SIMULATED, 0u);
    humans_apply_controllers(&entry, 1, DT);
    EXPECT_EQ(n->move_kind == HUMAN_KIND_LANDING, c.lands) << "mode " << c.mode_at_return;
    EXPECT_EQ(n->human_flags[0] & HUMAN_F0_FALLING, 0u) << "mode " << c.mode_at_return;
  }
}

}  // namespace
