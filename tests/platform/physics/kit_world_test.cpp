#include "tests/platform/physics/kit_fixture.h"

#include "platform/physics/kit_constraint.h"

namespace {

constexpr float G = 9.81f;

kit_vec3 position_of(kit_object_id body) {
  kit_transform t;
  EXPECT_TRUE(kit_body_get_transform(body, &t));
  return t.translation;
}

void expect_near(const kit_vec3& got, const kit_vec3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

void expect_same_transform(const kit_transform& a, const kit_transform& b) {
  expect_near(a.translation, b.translation, 1e-5f);
  for (int i = 0; i < 3; ++i) expect_near(a.rotation.column[i], b.rotation.column[i], 1e-5f);
}

kit_transform turned(kit_vec3 position, kit_quat q) {
  kit_transform t;
  t.rotation = kit_rotation_from_quat(q);
  t.translation = position;
  return t;
}

}  // namespace

// One call is one step of exactly the given length: semi-implicit Euler gives
// y = y0 - g dt^2 n (n + 1) / 2 after n steps.
TEST_F(kit_test, free_fall_takes_one_step_per_call) {
  kit_world* w = world();
  kit_body_info info = body_info(sphere(0.5f), {0.0f, 100.0f, 0.0f});
  info.quality_type = KIT_QUALITY_DEBRIS;
  kit_object_id ball = add(w, info);
  const int n = 30;
  run(w, n);
  EXPECT_NEAR(position_of(ball).y, 100.0f - G * STEP * STEP * n * (n + 1) / 2.0f, 1e-3f);
  EXPECT_NEAR(kit_body_linear_velocity(ball).y, -G * STEP * n, 1e-4f);
}

// The convex radius lies outside the half extents: a 1 m box with radius r on a ground whose top
// is at 0 rests with its centre at 0.5 + r. (Restitution 0.05, the game's default for bodies.)
TEST_F(kit_test, box_dropped_from_five_metres_rests_on_the_ground_within_two_seconds) {
  struct row {
    float radius;
  } rows[] = {{0.0f}, {0.05f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.radius);
    kit_world* w = world();
    ASSERT_TRUE(kit_body_set_restitution(ground(w, r.radius), 0.05f));
    kit_body_info info = body_info(box({0.5f, 0.5f, 0.5f}, r.radius), {0.0f, 5.0f, 0.0f});
    info.restitution = 0.05f;
    kit_object_id crate = add(w, info);
    run(w, 120);
    EXPECT_NEAR(position_of(crate).y, 0.5f + r.radius, 0.02f);
    EXPECT_LT(length(kit_body_linear_velocity(crate)), 0.05f);
  }
}

// A body whose centre of mass lies 1 m off its origin turns about that centre: the centre stays
// put and the origin circles it at the rate the inertia gives.
TEST_F(kit_test, body_with_offset_centre_of_mass_spins_about_it) {
  kit_world* w = world(weightless());
  kit_body_info info = body_info(box({0.5f, 0.5f, 0.5f}), {0.0f, 0.0f, 0.0f});
  info.center_of_mass = {1.0f, 0.0f, 0.0f};
  info.inertia.column[0] = {2.0f, 0.0f, 0.0f};
  info.inertia.column[1] = {0.0f, 3.0f, 0.0f};
  info.inertia.column[2] = {0.0f, 0.0f, 4.0f};
  kit_object_id body = add(w, info);
  ASSERT_TRUE(kit_body_apply_angular_impulse(body, {0.0f, 0.0f, 8.0f}));
  expect_near(kit_body_angular_velocity(body), {0.0f, 0.0f, 2.0f}, 1e-5f);
  run(w, 30);
  float angle = 2.0f * 30 * STEP;
  expect_near(kit_body_center_of_mass_world(body), {1.0f, 0.0f, 0.0f}, 1e-4f);
  expect_near(position_of(body), {1.0f - std::cos(angle), -std::sin(angle), 0.0f}, 1e-3f);
  kit_vec3 spot = kit_body_point_velocity(body, {1.0f, 1.0f, 0.0f});
  expect_near(spot, {-2.0f, 0.0f, 0.0f}, 1e-4f);
}

// With products of inertia the response to an angular impulse is the inverse of the full matrix.
TEST_F(kit_test, full_inertia_matrix_answers_an_angular_impulse) {
  kit_world* w = world(weightless());
  kit_body_info info = body_info(box({0.5f, 0.5f, 0.5f}), {3.0f, 0.0f, 0.0f});
  info.inertia.column[0] = {2.0f, 0.5f, 0.0f};
  info.inertia.column[1] = {0.5f, 3.0f, 0.0f};
  info.inertia.column[2] = {0.0f, 0.0f, 4.0f};
  kit_object_id body = add(w, info);
  ASSERT_TRUE(kit_body_apply_angular_impulse(body, {1.0f, 0.0f, 0.0f}));
  float det = 2.0f * 3.0f - 0.25f;
  expect_near(kit_body_angular_velocity(body), {3.0f / det, -0.5f / det, 0.0f}, 1e-4f);
  expect_near(position_of(body), {3.0f, 0.0f, 0.0f}, 1e-5f);
  float mass;
  kit_vec3 centre;
  kit_matrix3 inertia;
  ASSERT_TRUE(kit_body_get_mass_properties(body, &centre, &mass, &inertia));
  EXPECT_FLOAT_EQ(inertia.column[0].y, 0.5f);
}

TEST_F(kit_test, motion_type_round_trip_keeps_transform_and_activation) {
  for (bool awake : {true, false}) {
    SCOPED_TRACE(awake);
    kit_world* w = world();
    kit_body_info info = body_info(box({0.5f, 0.5f, 0.5f}), {1.0f, 7.0f, 2.0f});
    info.mass = 3.0f;
    kit_object_id body = add(w, info, awake);
    ASSERT_TRUE(kit_body_set_transform(body, turned({1.0f, 7.0f, 2.0f}, {0.0f, 0.6f, 0.0f, 0.8f})));
    kit_transform start;
    ASSERT_TRUE(kit_body_get_transform(body, &start));
    EXPECT_EQ(kit_body_is_active(body), awake);
    for (uint8_t motion : {KIT_MOTION_KEYFRAMED, KIT_MOTION_FIXED}) {
      ASSERT_TRUE(kit_body_set_motion_type(body, motion));
      run(w, 5);
      kit_transform now;
      ASSERT_TRUE(kit_body_get_transform(body, &now));
      expect_same_transform(now, start);
      EXPECT_EQ(kit_body_mass(body), 3.0f);
      EXPECT_FALSE(kit_body_is_movable(body));
    }
    EXPECT_FALSE(kit_body_is_active(body));  // fixed bodies never are
    ASSERT_TRUE(kit_body_set_motion_type(body, KIT_MOTION_DYNAMIC));
    kit_transform end;
    ASSERT_TRUE(kit_body_get_transform(body, &end));
    expect_same_transform(end, start);
    EXPECT_EQ(kit_body_is_active(body), awake);
    // Back to dynamic, the body has its mass and gravity again.
    if (awake) {
      run(w, 10);
      EXPECT_NEAR(kit_body_linear_velocity(body).y, -G * STEP * 10, 1e-3f);
    }
  }
}

TEST_F(kit_test, keyframed_body_moves_by_its_velocity) {
  kit_world* w = world();
  kit_object_id body = add(w, body_info(box({1.0f, 0.2f, 1.0f}), {0.0f, 2.0f, 0.0f}, KIT_MOTION_KEYFRAMED));
  ASSERT_TRUE(kit_body_set_linear_velocity(body, {1.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(kit_body_set_angular_velocity(body, {0.0f, 1.0f, 0.0f}));
  run(w, 30);
  expect_near(position_of(body), {0.5f, 2.0f, 0.0f}, 1e-4f);
  kit_quat q = kit_body_rotation(body);
  EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), 0.5f, 1e-4f);
}

// The limits hold whether the body came with them or got them in the world, beside a body on
// the default limits that moves fast but below them.
TEST_F(kit_test, velocities_are_clamped_to_the_body_limits_each_step) {
  for (const bool set_in_world : {false, true}) {
    SCOPED_TRACE(set_in_world ? "limits set in the world" : "limits given at creation");
    kit_world* w = world(weightless());
    kit_object_id fast = add(w, body_info(sphere(0.5f), {0.0f, 5.0f, 0.0f}));
    ASSERT_TRUE(kit_body_set_linear_velocity(fast, {150.0f, 0.0f, 0.0f}));
    kit_body_info info = body_info(sphere(0.5f), {0.0f, 0.0f, 0.0f});
    if (!set_in_world) {
      info.max_linear_velocity = 2.0f;
      info.max_angular_velocity = 1.0f;
    }
    kit_object_id ball = add(w, info);
    if (set_in_world) {
      ASSERT_TRUE(kit_body_set_max_velocities(ball, 2.0f, 1.0f));
    }
    ASSERT_TRUE(kit_body_set_linear_velocity(ball, {10.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(kit_body_set_angular_velocity(ball, {0.0f, 0.0f, 10.0f}));
    run(w, 1);
    EXPECT_NEAR(length(kit_body_linear_velocity(ball)), 2.0f, 1e-4f);
    EXPECT_NEAR(length(kit_body_angular_velocity(ball)), 1.0f, 1e-4f);
    EXPECT_NEAR(position_of(ball).x, 2.0f * STEP, 1e-5f);
    EXPECT_NEAR(length(kit_body_linear_velocity(fast)), 150.0f, 1e-3f);
  }
}

TEST_F(kit_test, interpolated_transform_blends_the_last_step) {
  kit_world* w = world();
  kit_object_id ball = add(w, body_info(sphere(0.5f), {0.0f, 10.0f, 0.0f}));
  run(w, 10);
  float before = position_of(ball).y;
  run(w, 1);
  float now = position_of(ball).y;
  for (float fraction : {0.0f, 0.5f, 1.0f}) {
    kit_transform t;
    ASSERT_TRUE(kit_body_get_interpolated_transform(ball, fraction, &t));
    EXPECT_NEAR(t.translation.y, before + (now - before) * fraction, 1e-5f);
  }
  // A teleport leaves nothing to blend.
  ASSERT_TRUE(kit_body_set_position(ball, {5.0f, 5.0f, 5.0f}));
  kit_transform t;
  ASSERT_TRUE(kit_body_get_interpolated_transform(ball, 0.0f, &t));
  expect_near(t.translation, {5.0f, 5.0f, 5.0f}, 1e-6f);
}

// A step so short that Bullet does not take it.
constexpr float TOO_SHORT = 1e-9f;

// A heap of boxes and a slow keyframed box fall asleep (the keyframed box right after a move) and
// wake (a late box, a teleport, motion changes, the keyframed box sent back, a step too short to
// take): after every step the blend's start is exactly where each body was before that step.
TEST_F(kit_test, interpolation_starts_where_each_body_was_before_the_step_while_bodies_sleep_and_wake) {
  kit_world* w = world();
  ground(w);
  kit_shape* crate = box({0.45f, 0.45f, 0.45f});
  std::vector<kit_object_id> bodies;
  for (int i = 0; i < 16; ++i) {
    kit_body_info info =
        body_info(crate, {float(i % 4) * 1.05f, 0.5f + float(i / 8) * 1.1f, float((i / 4) % 2) * 1.05f});
    info.solver_deactivation = KIT_DEACTIVATION_MEDIUM;
    bodies.push_back(add(w, info));
  }
  kit_body_info slider = body_info(crate, {-4.0f, 0.5f, 0.0f}, KIT_MOTION_KEYFRAMED);
  slider.linear_velocity = {0.0f, 0.0f, 0.2f};  // under its sleeping threshold
  const kit_object_id keyframed = add(w, slider);
  bodies.push_back(keyframed);
  int asleep_steps = 0;
  bool keyframed_slept = false;
  float sent_back_from = 0.0f;
  std::vector<kit_transform> before(bodies.size());
  for (int step = 0; step < 600; ++step) {
    if (step == 300) {
      ASSERT_TRUE(kit_body_set_position(bodies[0], {-0.5f, 3.0f, 0.0f}));
    }
    if (step == 400) {
      ASSERT_TRUE(kit_body_set_motion_type(bodies[5], KIT_MOTION_KEYFRAMED));
      ASSERT_TRUE(kit_body_set_motion_type(bodies[5], KIT_MOTION_DYNAMIC));
    }
    if (step == 450) add(w, body_info(crate, {1.5f, 6.0f, 0.5f}));
    if (step == 500) {
      sent_back_from = position_of(keyframed).z;
      ASSERT_TRUE(kit_body_set_linear_velocity(keyframed, {0.0f, 0.0f, -0.2f}));
      ASSERT_TRUE(kit_body_activate(keyframed));
    }
    for (size_t i = 0; i < bodies.size(); ++i) ASSERT_TRUE(kit_body_get_transform(bodies[i], &before[i]));
    run(w, 1, step == 501 ? TOO_SHORT : STEP);
    if (HasFatalFailure()) return;
    asleep_steps += kit_world_island_count(w, false) > 0 ? 1 : 0;
    keyframed_slept = keyframed_slept || !kit_body_is_active(keyframed);
    for (size_t i = 0; i < bodies.size(); ++i) {
      kit_transform start;
      ASSERT_TRUE(kit_body_get_interpolated_transform(bodies[i], 0.0f, &start));
      ASSERT_EQ(start.translation.x, before[i].translation.x) << "body " << i << " step " << step;
      ASSERT_EQ(start.translation.y, before[i].translation.y) << "body " << i << " step " << step;
      ASSERT_EQ(start.translation.z, before[i].translation.z) << "body " << i << " step " << step;
      for (int c = 0; c < 3; ++c) expect_near(start.rotation.column[c], before[i].rotation.column[c], 1e-6f);
    }
  }
  EXPECT_GT(asleep_steps, 100) << "the heap slept";
  EXPECT_TRUE(keyframed_slept);
  EXPECT_GT(sent_back_from, 0.3f) << "the keyframed box moved before it slept";
  // Woken for the last 100 steps, one of them too short to move it.
  EXPECT_NEAR(position_of(keyframed).z, sent_back_from - 0.2f * 99.0f * STEP, 1e-3f) << "and moved once woken";
}

TEST_F(kit_test, transforms_that_are_not_finite_or_not_rotations_are_refused) {
  kit_world* w = world();
  kit_object_id body = add(w, body_info(sphere(0.5f), {1.0f, 2.0f, 3.0f}));
  kit_transform bad_position = at({NAN, 0.0f, 0.0f});
  kit_transform sheared = at({0.0f, 0.0f, 0.0f});
  sheared.rotation.column[0] = {1.0f, 0.5f, 0.0f};
  kit_transform mirrored = at({0.0f, 0.0f, 0.0f});
  mirrored.rotation.column[2] = {0.0f, 0.0f, -1.0f};
  for (const kit_transform& t : {bad_position, sheared, mirrored}) {
    EXPECT_FALSE(kit_body_set_transform(body, t));
    expect_near(position_of(body), {1.0f, 2.0f, 3.0f}, 0.0f);
  }
}

// Inside each step: contact points (added, removed and the pair events) come first, then
// post-collide, then post-simulation, once each.
TEST_F(kit_test, hooks_run_in_step_order) {
  kit_world* w = world();
  logging_listener log;
  ASSERT_TRUE(kit_world_add_listener(w, &log));
  ground(w);
  add(w, body_info(box({0.5f, 0.5f, 0.5f}), {0.0f, 1.0f, 0.0f}));
  add(w, body_info(sphere(0.3f), {0.1f, 2.0f, 0.0f}));
  const int steps = 90;
  run(w, steps);
  int step = 0;
  bool collided = false;  // post-collide seen in this step
  for (const std::string& line : log.log) {
    if (line == "post_collide") {
      EXPECT_FALSE(collided) << "second post-collide in step " << step;
      collided = true;
    } else if (line == "post_simulation") {
      EXPECT_TRUE(collided) << "post-simulation before post-collide in step " << step;
      collided = false;
      ++step;
    } else {
      EXPECT_FALSE(collided) << line << " after post-collide in step " << step;
    }
  }
  EXPECT_EQ(step, steps);
  EXPECT_EQ(log.count("post_collide"), steps);
  EXPECT_GT(log.count("added"), 0);
  EXPECT_GE(log.count("started"), 2);
}

namespace {

// Makes a body and changes a motion type from inside post-collide, as the destruction pass does.
class creating_listener : public kit_world_listener {
 public:
  kit_shape* shape = nullptr;
  kit_object_id falling = KIT_NO_OBJECT;
  kit_object_id created = KIT_NO_OBJECT;
  bool touched = false;
  bool add_refused = false;
  bool remove_refused = false;
  bool step_refused = false;

  void contact_point_added(kit_contact_point_added_event&) override { touched = true; }
  void post_collide(kit_world* world, float) override {
    if (!touched || created != KIT_NO_OBJECT) return;
    kit_body_info info;
    info.shape = shape;
    info.position = {5.0f, 3.0f, 0.0f};
    created = kit_body_create(info);
    add_refused = !kit_world_add_body(world, created, true);
    remove_refused = !kit_world_remove_body(world, falling);
    step_refused = !kit_world_step(world, STEP);
    EXPECT_TRUE(kit_body_set_motion_type(falling, KIT_MOTION_FIXED));
  }
};

}  // namespace

TEST_F(kit_test, bodies_made_in_post_collide_wait_for_the_caller_and_motion_changes_take_effect) {
  kit_world* w = world();
  creating_listener hook;
  hook.shape = sphere(0.25f);
  ASSERT_TRUE(kit_world_add_listener(w, &hook));
  ground(w);
  hook.falling = add(w, body_info(box({0.5f, 0.5f, 0.5f}), {0.0f, 1.0f, 0.0f}));
  for (int i = 0; i < 60 && hook.created == KIT_NO_OBJECT; ++i) run(w, 1);
  ASSERT_NE(hook.created, KIT_NO_OBJECT);
  EXPECT_TRUE(hook.add_refused);
  EXPECT_TRUE(hook.remove_refused);
  EXPECT_TRUE(hook.step_refused);
  EXPECT_EQ(kit_object_world(hook.created), nullptr);
  EXPECT_EQ(kit_world_body_count(w), 2);
  ASSERT_TRUE(kit_world_add_body(w, hook.created, true));
  kit_object_remove_reference(hook.created);
  EXPECT_EQ(kit_world_body_count(w), 3);
  kit_vec3 held = position_of(hook.falling);
  run(w, 30);
  EXPECT_EQ(kit_body_motion_type(hook.falling), KIT_MOTION_FIXED);
  expect_near(position_of(hook.falling), held, 0.0f);
  EXPECT_LT(position_of(hook.created).y, 3.0f);
}

TEST_F(kit_test, bodies_leaving_the_broad_phase_box_are_reported_once) {
  struct row {
    int behaviour;
    int bodies_after;
    uint8_t motion_after;
  } rows[] = {
      {KIT_BORDER_DO_NOTHING, 1, KIT_MOTION_DYNAMIC},
      {KIT_BORDER_FIX_ENTITY, 1, KIT_MOTION_FIXED},
      {KIT_BORDER_REMOVE_ENTITY, 0, 0},
  };
  for (const row& r : rows) {
    // Flown out, or put out and then stepped too briefly for Bullet to take the step.
    for (bool put_out : {false, true}) {
      SCOPED_TRACE(testing::Message() << r.behaviour << (put_out ? " put out" : " flown out"));
      kit_world_info info = weightless();
      info.broad_phase_min = {-10.0f, -10.0f, -10.0f};
      info.broad_phase_max = {10.0f, 10.0f, 10.0f};
      info.border_behaviour = r.behaviour;
      kit_world* w = world(info);
      logging_listener log;
      ASSERT_TRUE(kit_world_add_listener(w, &log));
      kit_object_id ball = add(w, body_info(sphere(0.5f), {0.0f, 0.0f, 0.0f}));
      if (put_out) {
        ASSERT_TRUE(kit_body_set_position(ball, {12.0f, 0.0f, 0.0f}));
        run(w, 1, TOO_SHORT);
        EXPECT_EQ(log.count("left"), 1);
      } else {
        ASSERT_TRUE(kit_body_set_linear_velocity(ball, {20.0f, 0.0f, 0.0f}));
      }
      run(w, 60);
      EXPECT_EQ(log.count("left"), 1);
      EXPECT_EQ(kit_world_body_count(w), r.bodies_after);
      EXPECT_EQ(kit_body_motion_type(ball), r.motion_after);
      ASSERT_TRUE(kit_world_remove_listener(w, &log));
    }
  }
}

// Two stacks apart make two islands of two bodies, each joined by its touching pair.
TEST_F(kit_test, island_view_groups_touching_bodies) {
  kit_world* w = world();
  ground(w);
  kit_shape* crate = box({0.5f, 0.5f, 0.5f});
  kit_object_id stacks[2][2];
  for (int s = 0; s < 2; ++s) {
    for (int level = 0; level < 2; ++level) {
      stacks[s][level] = add(w, body_info(crate, {s * 5.0f, 0.55f + level * 1.1f, 0.0f}));
    }
  }
  run(w, 10);
  ASSERT_EQ(kit_world_island_count(w, true) + kit_world_island_count(w, false), 2);
  for (int i = 0; i < kit_world_island_count(w, true); ++i) {
    kit_island_info island;
    ASSERT_TRUE(kit_world_get_island(w, true, i, &island));
    EXPECT_EQ(island.entity_count, 2);
    EXPECT_GE(island.constraint_count, 1);
    EXPECT_GT(island.solver_memory, 0u);
    kit_object_id members[4];
    ASSERT_EQ(kit_world_island_bodies(w, true, i, members, 4), 2);
    int stack = members[0] == stacks[0][0] || members[0] == stacks[0][1] ? 0 : 1;
    for (int m = 0; m < 2; ++m) EXPECT_TRUE(members[m] == stacks[stack][0] || members[m] == stacks[stack][1]);
  }
  EXPECT_FALSE(kit_world_split_island(w, true, 0));
  EXPECT_FALSE(kit_world_merge_islands(w, true, 0, 1));
}

namespace {

// When one box leaves, its removed hooks try to take the other box out and to refresh it.
class meddling_listener : public kit_world_listener {
 public:
  kit_world* world = nullptr;
  kit_object_id other = KIT_NO_OBJECT;
  int refused = 0;
  void contact_point_removed(const kit_contact_point_removed_event&) override {
    if (other == KIT_NO_OBJECT) return;
    refused += !kit_world_remove_body(world, other);
    kit_object_set_filter_info(other, 2);
    EXPECT_TRUE(kit_world_update_filter(world, other, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_IGNORE));
  }
};

class refuse_layer_two : public kit_filter {
 public:
  bool collidable_pair(const kit_collidable& a, const kit_collidable& b) override {
    return a.filter_info != 2 && b.filter_info != 2;
  }
  bool child_against_collidable(const kit_collidable&, const kit_collidable&, uint32_t, uint32_t) override {
    return true;
  }
  bool child_pair(const kit_collidable&, uint32_t, uint32_t, const kit_collidable&, uint32_t, uint32_t) override {
    return true;
  }
  bool ray_against_collidable(uint32_t, const kit_collidable&) override { return true; }
  bool ray_against_child(uint32_t, const kit_collidable&, uint32_t, uint32_t) override { return true; }
};

}  // namespace

// Hooks that run while Bullet drops pairs cannot drop more under it: removals are refused and
// refreshes wait until the pairs are still again.
TEST_F(kit_test, hooks_inside_pair_removal_cannot_pull_pairs_away) {
  refuse_layer_two filter;
  kit_world_info info;
  info.filter = &filter;
  kit_world* w = world(info);
  ground(w);
  kit_shape* crate = box({0.5f, 0.5f, 0.5f});
  kit_object_id first = add(w, body_info(crate, {-2.0f, 0.55f, 0.0f}));
  kit_object_id second = add(w, body_info(crate, {2.0f, 0.55f, 0.0f}));
  run(w, 20);
  meddling_listener hook;
  hook.world = w;
  hook.other = second;
  ASSERT_TRUE(kit_world_add_listener(w, &hook));
  ASSERT_TRUE(kit_world_remove_body(w, first));
  hook.other = KIT_NO_OBJECT;
  EXPECT_GT(hook.refused, 0);
  EXPECT_EQ(kit_world_body_count(w), 2);
  run(w, 30);
  EXPECT_LT(kit_body_position(second).y, 0.0f);  // the refresh ran after the removal
}

// A hinge to the world's fixed frame joins no second body: its body keeps an island of its own
// and the island view does not trip over the frame, which the kit does not own.
TEST_F(kit_test, a_body_hinged_to_the_world_frame_has_an_island_of_its_own) {
  kit_world* w = world();
  kit_object_id swinging = add(w, body_info(sphere(0.5f), {0.0f, 2.0f, 0.0f}));
  kit_constraint_info info;
  info.kind = KIT_CONSTRAINT_HINGE;
  info.pivot = {0.0f, 3.0f, 0.0f};
  ASSERT_NE(kit_constraint_create(w, swinging, KIT_NO_OBJECT, info), KIT_NO_CONSTRAINT);
  run(w, 5);
  EXPECT_EQ(kit_world_island_count(w, true) + kit_world_island_count(w, false), 1);
}
