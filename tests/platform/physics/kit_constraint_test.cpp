// Constraints and actions: breaking against the threshold, removal events, motors, limits, and the
// constant-acceleration action against gravity.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/kit_action.h"
#include "platform/physics/kit_constraint.h"
#include "tests/platform/physics/kit_fixture.h"

namespace {

class constraint_log : public kit_world_listener {
 public:
  std::vector<std::string> log;
  void constraint_added(kit_world*, uint32_t c) override { log.push_back("added " + std::to_string(c)); }
  void constraint_removed(kit_world*, uint32_t c) override { log.push_back("removed " + std::to_string(c)); }
};

std::string line(const char* what, kit_constraint_id c) { return std::string(what) + " " + std::to_string(c); }

class kit_constraint_test : public kit_test {
 protected:
  constraint_log events_;
  kit_world* with_log(kit_world_info info = {}) {
    kit_world* w = world(info);
    EXPECT_TRUE(kit_world_add_listener(w, &events_));
    return w;
  }
  // A 2 kg box with no deactivation.
  kit_object_id crate(kit_world* w, kit_vec3 p) {
    kit_body_info info = body_info(box({0.5f, 0.5f, 0.5f}), p);
    info.mass = 2.0f;
    info.inertia = {{{0.33f, 0, 0}, {0, 0.33f, 0}, {0, 0, 0.33f}}};
    info.solver_deactivation = KIT_DEACTIVATION_OFF;
    return add(w, info);
  }
};

}  // namespace

// A body hangs from the world by a breakable ball joint at its centre: gravity needs m g of it.
// A threshold just above holds for seconds, one just below breaks at once with one event.
TEST_F(kit_constraint_test, breakable_joint_breaks_just_above_its_threshold) {
  struct row {
    float threshold_factor;
    bool breaks;
  };
  for (row r : {row{1.05f, false}, row{0.95f, true}}) {
    kit_world* w = with_log();
    kit_object_id body = crate(w, {0, 5, 0});
    kit_constraint_info info;
    info.pivot = {0, 5, 0};
    info.breaking_threshold = 2.0f * 9.81f * r.threshold_factor;
    kit_constraint_id joint = kit_constraint_create(w, body, KIT_NO_OBJECT, info);
    ASSERT_NE(joint, KIT_NO_CONSTRAINT) << kit_last_error();
    EXPECT_EQ(kit_constraint_kind(joint), KIT_CONSTRAINT_BREAKABLE);
    EXPECT_EQ(kit_constraint_data_kind(joint), KIT_CONSTRAINT_BALL_AND_SOCKET);
    events_.log.clear();
    run(w, 120);
    EXPECT_EQ(kit_constraint_is_valid(joint), !r.breaks) << r.threshold_factor;
    EXPECT_EQ(events_.log, r.breaks ? std::vector<std::string>{line("removed", joint)} : std::vector<std::string>{});
    EXPECT_EQ(kit_body_position(body).y < 4.0f, r.breaks);
    kit_world_remove_listener(w, &events_);
  }
}

// A chain of three bodies: removing the middle one removes both joints, one event each; the
// pivot reads back in A's frame and the data binds again to other bodies.
TEST_F(kit_constraint_test, removing_a_body_removes_its_constraints) {
  kit_world* w = with_log(weightless());
  kit_object_id a = crate(w, {0, 0, 0}), b = crate(w, {2, 0, 0}), c = crate(w, {4, 0, 0});
  kit_constraint_info info;
  info.pivot = {1, 0, 0};
  kit_constraint_id first = kit_constraint_create(w, a, b, info);
  info.pivot = {3, 0, 0};
  kit_constraint_id second = kit_constraint_create(w, b, c, info);
  ASSERT_NE(second, KIT_NO_CONSTRAINT);
  kit_vec3 pivot;
  ASSERT_TRUE(kit_constraint_get_pivot_a(second, &pivot));
  EXPECT_NEAR(pivot.x, 1.0f, 1e-5f);
  ASSERT_TRUE(kit_constraint_rebind(first, a, c));
  ASSERT_TRUE(kit_constraint_rebind(first, a, b));
  EXPECT_EQ(kit_world_constraint_count(w), 2);
  events_.log.clear();
  ASSERT_TRUE(kit_world_remove_body(w, b));
  std::sort(events_.log.begin(), events_.log.end());
  std::vector<std::string> expected{line("removed", first), line("removed", second)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(events_.log, expected);
  EXPECT_EQ(kit_world_constraint_count(w), 0);
  EXPECT_FALSE(kit_constraint_is_valid(first));
  kit_world_remove_listener(w, &events_);
}

// The game's destruction runs from the step's hooks: a joint removed there stops holding at once
// and leaves after the step with its one event.
TEST_F(kit_constraint_test, a_joint_removed_inside_the_step_lets_go_and_leaves_after_it) {
  struct remover : kit_world_listener {
    kit_constraint_id joint = KIT_NO_CONSTRAINT;
    bool removed = false;
    void post_collide(kit_world* w, float) override {
      if (joint != KIT_NO_CONSTRAINT && !removed) removed = kit_constraint_remove(w, joint);
    }
  } hook;
  kit_world* w = with_log();
  kit_object_id body = crate(w, {0, 5, 0});
  kit_constraint_info info;
  info.pivot = {0, 5.5f, 0};
  kit_constraint_id joint = kit_constraint_create(w, body, KIT_NO_OBJECT, info);
  ASSERT_NE(joint, KIT_NO_CONSTRAINT) << kit_last_error();
  run(w, 30);
  EXPECT_GT(kit_body_position(body).y, 4.9f) << "the joint holds";
  ASSERT_TRUE(kit_world_add_listener(w, &hook));
  hook.joint = joint;
  events_.log.clear();
  run(w, 1);
  EXPECT_TRUE(hook.removed);
  EXPECT_FALSE(kit_constraint_is_valid(joint));
  EXPECT_EQ(events_.log, std::vector<std::string>{line("removed", joint)});
  EXPECT_EQ(kit_world_constraint_count(w), 0);
  run(w, 30);
  EXPECT_LT(kit_body_position(body).y, 4.0f) << "the body falls";
  kit_world_remove_listener(w, &hook);
  kit_world_remove_listener(w, &events_);
}

// A hinge motor spins a box up to its target speed; a limited hinge under a steady torque stays
// within its angles.
TEST_F(kit_constraint_test, hinge_motor_and_limits) {
  kit_world* w = world(weightless());
  kit_object_id wheel = crate(w, {0, 0, 0});
  kit_constraint_info hinge;
  hinge.kind = KIT_CONSTRAINT_HINGE;
  hinge.axis = {0, 1, 0};
  hinge.motor = {true, 3.0f, 100.0f};
  ASSERT_NE(kit_constraint_create(w, wheel, KIT_NO_OBJECT, hinge), KIT_NO_CONSTRAINT) << kit_last_error();
  run(w, 60);
  EXPECT_NEAR(kit_body_angular_velocity(wheel).y, 3.0f, 0.15f);

  kit_object_id door = crate(w, {5, 0, 0});
  kit_constraint_info limited;
  limited.kind = KIT_CONSTRAINT_LIMITED_HINGE;
  limited.pivot = {5, 0, 0};
  limited.axis = {0, 1, 0};
  limited.min_limit = -0.5f;
  limited.max_limit = 0.8f;
  kit_constraint_id joint = kit_constraint_create(w, door, KIT_NO_OBJECT, limited);
  ASSERT_NE(joint, KIT_NO_CONSTRAINT);
  // Bullet's limits act once crossed, so the first swing overshoots by up to one step's travel;
  // after it the door rests at its limit against the torque.
  for (float torque : {5.0f, -5.0f}) {
    float limit = torque > 0 ? 0.8f : -0.5f;
    for (int i = 0; i < 180; ++i) {
      ASSERT_TRUE(kit_body_apply_angular_impulse(door, {0, torque * STEP, 0}));
      run(w, 1);
      float angle = kit_constraint_position(joint);
      EXPECT_NEAR(angle, std::clamp(angle, -0.5f - 0.1f, 0.8f + 0.1f), 1e-6f);
      if (i >= 90) {
        EXPECT_NEAR(angle, limit, 0.02f) << i;
      }
    }
  }
}

// The constant-acceleration action holds a body against gravity; removed, the body falls.
TEST_F(kit_constraint_test, constant_acceleration_holds_against_gravity) {
  kit_world_info info;
  info.gravity = {0, -9.8f, 0};
  kit_world* w = world(info);
  kit_object_id body = crate(w, {0, 10, 0});
  kit_constant_acceleration_action lift(body, {0, 9.8f, 0});
  ASSERT_TRUE(kit_world_add_action(w, &lift));
  EXPECT_FALSE(kit_world_add_action(w, &lift));
  run(w, 60);
  EXPECT_LT(length(kit_body_linear_velocity(body)), 0.01f);
  kit_action* copy = lift.clone(body);
  ASSERT_TRUE(kit_world_add_action(w, copy));
  EXPECT_EQ(kit_world_remove_actions_of(w, body), 2);
  delete copy;
  run(w, 60);
  EXPECT_LT(kit_body_linear_velocity(body).y, -9.0f);
}

// An action runs exactly once in each step, with that step's length, and not after its removal.
TEST_F(kit_constraint_test, an_action_is_applied_once_per_step_with_its_length) {
  class counting_action : public kit_action {
   public:
    using kit_action::kit_action;
    void apply(kit_world*, float step_length) override {
      ++applied;
      lengths += step_length;
    }
    kit_action* clone(kit_object_id body) const override { return new counting_action(body); }
    int applied = 0;
    float lengths = 0.0f;
  };
  kit_world* w = world();
  kit_object_id body = crate(w, {0, 10, 0});
  counting_action count(body);
  ASSERT_TRUE(kit_world_add_action(w, &count));
  const struct {
    int steps;
    float step;
  } rows[] = {{1, STEP}, {7, STEP}, {3, STEP * 0.5f}};
  for (const auto& r : rows) {
    count.applied = 0;
    count.lengths = 0.0f;
    run(w, r.steps, r.step);
    EXPECT_EQ(count.applied, r.steps);
    EXPECT_NEAR(count.lengths, r.steps * r.step, 1e-6f);
  }
  EXPECT_EQ(kit_world_remove_actions_of(w, body), 1);
  count.applied = 0;
  run(w, 3);
  EXPECT_EQ(count.applied, 0);
}
