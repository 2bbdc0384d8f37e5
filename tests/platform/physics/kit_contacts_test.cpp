#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "platform/physics/kit_local.h"
#include "tests/platform/physics/kit_fixture.h"

namespace {

// Layers in the low 16 bits of the info; refused layer pairs never collide.
class layer_filter : public kit_filter {
 public:
  std::vector<std::pair<uint32_t, uint32_t>> refused;

  bool allowed(uint32_t a, uint32_t b) const {
    a &= 0xffff;
    b &= 0xffff;
    for (const auto& r : refused) {
      if ((r.first == a && r.second == b) || (r.first == b && r.second == a)) return false;
    }
    return true;
  }
  bool collidable_pair(const kit_collidable& a, const kit_collidable& b) override {
    return allowed(a.filter_info, b.filter_info);
  }
  bool child_against_collidable(const kit_collidable& a, const kit_collidable& b, uint32_t, uint32_t info) override {
    return allowed(a.filter_info, info ? info : b.filter_info);
  }
  bool child_pair(const kit_collidable& a, uint32_t, uint32_t info_a, const kit_collidable& b, uint32_t,
                  uint32_t info_b) override {
    return allowed(info_a ? info_a : a.filter_info, info_b ? info_b : b.filter_info);
  }
  bool ray_against_collidable(uint32_t ray, const kit_collidable& c) override { return allowed(ray, c.filter_info); }
  bool ray_against_child(uint32_t ray, const kit_collidable&, uint32_t, uint32_t info) override {
    return allowed(ray, info);
  }
};

float height_of(kit_object_id body) { return kit_body_position(body).y; }

// Worlds whose ground is on layer 1, with a layer filter.
class kit_filter_test : public kit_test {
 protected:
  layer_filter filter_;

  kit_world* filtered_world(kit_world_info info = {}) {
    info.filter = &filter_;
    kit_world* w = world(info);
    EXPECT_TRUE(kit_object_set_filter_info(ground(w), 1));
    return w;
  }
};

// The key the event gives for one body's side.
uint32_t key_on(const kit_contact_point_added_event& e, kit_object_id body) {
  return e.body[0] == body ? e.key[0] : e.key[1];
}
uint32_t key_on(const kit_contact_point_removed_event& e, kit_object_id body) {
  return e.body[0] == body ? e.key[0] : e.key[1];
}

}  // namespace

TEST_F(kit_filter_test, filter_refusing_a_pair_lets_the_bodies_pass_through) {
  struct row {
    uint32_t layer;
    bool rests;
  } rows[] = {{2, false}, {3, true}};
  filter_.refused = {{1, 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.layer);
    kit_world* w = filtered_world();
    kit_body_info crate = body_info(box({0.5f, 0.5f, 0.5f}), {0.0f, 1.0f, 0.0f});
    crate.filter_info = r.layer;
    kit_object_id body = add(w, crate);
    run(w, 60);
    if (r.rests) {
      EXPECT_NEAR(height_of(body), 0.55f, 0.02f);
    } else {
      EXPECT_LT(height_of(body), -1.0f);
    }
  }
}

TEST_F(kit_filter_test, changed_filter_info_takes_effect_after_a_refresh) {
  filter_.refused = {{1, 2}};
  // A resting box made refused keeps resting on its old pair until the refresh drops it.
  {
    kit_world* w = filtered_world();
    kit_object_id body = add(w, body_info(box({0.5f, 0.5f, 0.5f}), {0.0f, 0.55f, 0.0f}));
    run(w, 30);
    ASSERT_TRUE(kit_object_set_filter_info(body, 2));
    run(w, 10);
    EXPECT_NEAR(height_of(body), 0.55f, 0.02f);
    ASSERT_TRUE(kit_world_update_filter(w, body, KIT_FILTER_UPDATE_DISABLE_ONLY, KIT_FILTER_COLLECTIONS_IGNORE));
    run(w, 30);
    EXPECT_LT(height_of(body), 0.0f);
  }
  // A still box sunk into the ground while refused is pushed out only once a refresh makes the pair.
  {
    kit_world* w = filtered_world(weightless());
    kit_body_info sunk = body_info(box({0.5f, 0.5f, 0.5f}), {0.0f, 0.45f, 0.0f});
    sunk.filter_info = 2;
    kit_object_id body = add(w, sunk);
    run(w, 5);
    ASSERT_TRUE(kit_object_set_filter_info(body, 3));
    run(w, 10);
    EXPECT_FLOAT_EQ(height_of(body), 0.45f);
    ASSERT_TRUE(kit_world_update_filter(w, body, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_IGNORE));
    run(w, 30);
    EXPECT_GT(height_of(body), 0.5f);
  }
}

// A plank of two feet rests on the ground; switching one foot off (or giving it a refused info)
// drops that foot's contacts only, and the plank tips onto the other.
TEST_F(kit_filter_test, switching_off_one_list_child_stops_only_its_contacts) {
  struct row {
    bool by_info;
  } rows[] = {{false}, {true}};
  filter_.refused = {{1, 9}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.by_info);
    kit_world* w = filtered_world();
    kit_shape* foot = box({0.25f, 0.25f, 0.25f});
    kit_shape* feet[2] = {keep(kit_shape_create_translate(foot, {-1.0f, 0.0f, 0.0f})),
                          keep(kit_shape_create_translate(foot, {1.0f, 0.0f, 0.0f}))};
    kit_shape* plank = keep(kit_shape_create_list(feet, nullptr, 2));
    kit_object_id body = add(w, body_info(plank, {0.0f, 0.3f, 0.0f}));
    logging_listener log;
    ASSERT_TRUE(kit_world_add_listener(w, &log));
    run(w, 30);
    ASSERT_GT(log.added.size(), 0u);
    log.removed.clear();
    if (r.by_info) {
      ASSERT_TRUE(kit_shape_list_set_child_filter_info(plank, 1, 9));
    } else {
      ASSERT_TRUE(kit_shape_list_set_child_enabled(plank, 1, false));
    }
    ASSERT_TRUE(kit_world_update_filter(w, body, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_CHECK));
    ASSERT_GT(log.removed.size(), 0u);
    for (const auto& e : log.removed) EXPECT_EQ(key_on(e, body), 1u);
    log.added.clear();
    run(w, 60);
    for (const auto& e : log.added) EXPECT_EQ(key_on(e, body), 0u);
    kit_transform t;
    ASSERT_TRUE(kit_body_get_transform(body, &t));
    float left = kit_transform_point(t, {-1.0f, 0.0f, 0.0f}).y, right = kit_transform_point(t, {1.0f, 0.0f, 0.0f}).y;
    EXPECT_GT(left, 0.25f);  // still standing on its foot
    EXPECT_LT(right, 0.0f);  // through the ground
  }
}

// A plank of two feet on a flat height field, one foot switched off or refused from the start,
// after resting, or switched on again before landing. A refused child's triangles are skipped while
// its manifold is empty; the plank must rest and tip exactly as the points decide.
TEST_F(kit_filter_test, list_children_against_a_height_field_collide_as_their_points_decide) {
  enum when { NEVER, FROM_START, AFTER_RESTING, ON_AGAIN };
  struct row {
    const char* name;
    when off;
    bool by_info;
    int foot;
    bool foot_rests;
  } rows[] = {
      {"both allowed", NEVER, false, 1, true},
      {"right foot switched off from the start", FROM_START, false, 1, false},
      {"left foot refused by its info from the start", FROM_START, true, 0, false},
      {"right foot switched off after resting", AFTER_RESTING, false, 1, false},
      {"right foot switched on again before it lands", ON_AGAIN, false, 1, true},
  };
  constexpr int SIDE = 8;
  std::vector<float> heights(SIDE * SIDE, 0.0f);
  kit_height_field_info field;
  field.width = field.depth = SIDE;
  field.heights = heights.data();
  filter_.refused = {{1, 9}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    kit_world_info info;
    info.filter = &filter_;
    kit_world* w = world(info);
    kit_object_id ground =
        add(w, body_info(keep(kit_shape_create_height_field(field)), {-3.5f, 0.0f, -3.5f}, KIT_MOTION_FIXED));
    ASSERT_TRUE(kit_object_set_filter_info(ground, 1));
    kit_shape* feet[2] = {keep(kit_shape_create_translate(box({0.25f, 0.25f, 0.25f}), {-1.0f, 0.0f, 0.0f})),
                          keep(kit_shape_create_translate(box({0.25f, 0.25f, 0.25f}), {1.0f, 0.0f, 0.0f}))};
    kit_shape* plank = keep(kit_shape_create_list(feet, nullptr, 2));
    auto set_off = [&](bool off) {
      if (r.by_info) return kit_shape_list_set_child_filter_info(plank, r.foot, off ? 9 : 0);
      return kit_shape_list_set_child_enabled(plank, r.foot, !off);
    };
    if (r.off == FROM_START || r.off == ON_AGAIN) {
      ASSERT_TRUE(set_off(true));
    }
    kit_object_id body = add(w, body_info(plank, {0.0f, 0.3f, 0.0f}));
    logging_listener log;
    ASSERT_TRUE(kit_world_add_listener(w, &log));
    run(w, r.off == AFTER_RESTING ? 30 : 2);
    if (r.off == AFTER_RESTING || r.off == ON_AGAIN) {
      ASSERT_TRUE(set_off(r.off == AFTER_RESTING));
      ASSERT_TRUE(kit_world_update_filter(w, body, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_CHECK));
    }
    log.added.clear();
    run(w, 60);
    const bool foot_touched = std::any_of(log.added.begin(), log.added.end(),
                                          [&](const auto& e) { return key_on(e, body) == uint32_t(r.foot); });
    EXPECT_EQ(foot_touched, r.foot_rests);
    kit_transform t;
    ASSERT_TRUE(kit_body_get_transform(body, &t));
    const float foot_y = kit_transform_point(t, {r.foot == 0 ? -1.0f : 1.0f, 0.0f, 0.0f}).y;
    const float other_y = kit_transform_point(t, {r.foot == 0 ? 1.0f : -1.0f, 0.0f, 0.0f}).y;
    EXPECT_GT(other_y, 0.2f);  // the other foot always stands
    if (r.foot_rests) {
      EXPECT_GT(foot_y, 0.2f);
    } else {
      EXPECT_LT(foot_y, 0.0f);  // through the ground
    }
  }
}

// Every point rejected: the bodies pass through untouched. A rejected point is found and reported
// again every step; a kept one is reported once.
TEST_F(kit_test, rejecting_every_contact_point_transfers_no_impulse) {
  struct row {
    int decision;
    bool reported_once;
  } rows[] = {{KIT_CONTACT_REJECT, false}, {KIT_CONTACT_REJECT_KEEP, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.decision);
    kit_world* w = world(weightless());
    logging_listener log;
    log.decision = r.decision;
    ASSERT_TRUE(kit_world_add_listener(w, &log));
    kit_shape* crate = box({0.5f, 0.5f, 0.5f});
    kit_object_id mover = add(w, body_info(crate, {-2.0f, 0.0f, 0.0f}));
    kit_object_id still = add(w, body_info(crate, {0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(kit_body_set_linear_velocity(mover, {2.0f, 0.0f, 0.0f}));
    run(w, 120);
    EXPECT_FLOAT_EQ(kit_body_linear_velocity(mover).x, 2.0f);
    EXPECT_EQ(length(kit_body_linear_velocity(still)), 0.0f);
    EXPECT_GT(kit_body_position(mover).x, 1.5f);
    EXPECT_EQ(log.count("started"), 0);
    int added = log.count("added");
    if (r.reported_once) {
      EXPECT_LE(added, 12);
      EXPECT_EQ(log.count("removed"), added);  // every kept point goes as they part
    } else {
      EXPECT_GT(added, 20);
      EXPECT_EQ(log.count("removed"), 0);
    }
  }
}

// A ball rolling along the ground keeps losing points and gaining new ones; the pair still starts
// once. Lifted off it ends; landing again starts a second episode; leaving the world ends it.
TEST_F(kit_test, pair_starts_and_ends_once_per_touching_episode) {
  kit_world_info info;
  info.collision_tolerance = 0.01f;  // a point lasts a few steps of rolling before it is dropped
  kit_world* w = world(info);
  ground(w);
  logging_listener log;
  ASSERT_TRUE(kit_world_add_listener(w, &log));
  kit_object_id ball = add(w, body_info(sphere(0.5f), {0.0f, 0.5f, 0.0f}));
  ASSERT_TRUE(kit_body_set_linear_velocity(ball, {3.0f, 0.0f, 0.0f}));
  run(w, 120);
  EXPECT_GT(log.count("removed"), 3) << "the rolling ball should have dropped points";
  EXPECT_EQ(log.count("started"), 1);
  EXPECT_EQ(log.count("ended"), 0);
  ASSERT_TRUE(kit_body_set_position(ball, {kit_body_position(ball).x, 3.0f, 0.0f}));
  run(w, 1);
  EXPECT_EQ(log.count("ended"), 1);
  run(w, 120);
  EXPECT_EQ(log.count("started"), 2);
  EXPECT_EQ(log.count("ended"), 1);
  ASSERT_TRUE(kit_world_remove_body(w, ball));
  EXPECT_EQ(log.count("ended"), 2);
  EXPECT_EQ(log.count("added"), log.count("removed"));
}

namespace {

// Makes one body immovable by the other in their contact.
class mass_listener : public kit_world_listener {
 public:
  kit_object_id anchored = KIT_NO_OBJECT;
  void contact_point_added(kit_contact_point_added_event& event) override {
    if (anchored == KIT_NO_OBJECT) return;
    event.change_mass = true;
    for (int i = 0; i < 2; ++i) event.inverse_mass_factor[i] = event.body[i] == anchored ? 0.0f : 1.0f;
  }
};

}  // namespace

// Equal boxes, one at rest and one closing at 2 m/s: plainly they share the momentum; with the
// mass changer (0, 1) the resting one is a wall to the other, not moved at all.
TEST_F(kit_test, mass_changer_makes_one_body_immovable_by_the_other) {
  for (bool anchored : {false, true}) {
    SCOPED_TRACE(anchored);
    kit_world* w = world(weightless());
    mass_listener hook;
    ASSERT_TRUE(kit_world_add_listener(w, &hook));
    kit_body_info info = body_info(box({0.5f, 0.5f, 0.5f}), {-2.0f, 0.0f, 0.0f});
    info.friction = 0.0f;
    kit_object_id mover = add(w, info);
    info.position = {0.0f, 0.0f, 0.0f};
    kit_object_id still = add(w, info);
    if (anchored) hook.anchored = still;
    ASSERT_TRUE(kit_body_set_linear_velocity(mover, {2.0f, 0.0f, 0.0f}));
    run(w, 60);
    float v_mover = kit_body_linear_velocity(mover).x, v_still = kit_body_linear_velocity(still).x;
    if (anchored) {
      EXPECT_EQ(v_still, 0.0f);
      EXPECT_EQ(kit_body_position(still).x, 0.0f);
      EXPECT_LE(v_mover, 0.01f);
      EXPECT_LT(kit_body_position(mover).x, -0.95f);
    } else {
      EXPECT_NEAR(v_mover + v_still, 2.0f, 1e-3f);
      EXPECT_GT(v_still, 0.9f);
    }
  }
}

// Friction and restitution combine as geometric means: 0.25 against 1.0 gives 0.5 (Bullet's
// product would give 0.25).
TEST_F(kit_test, friction_and_restitution_combine_as_geometric_means) {
  {
    kit_world* w = world();
    ASSERT_TRUE(kit_body_set_friction(ground(w), 1.0f));
    kit_body_info info = body_info(box({0.5f, 0.5f, 0.5f}), {0.0f, 0.55f, 0.0f});
    info.friction = 0.25f;
    kit_object_id slider = add(w, info);
    run(w, 10);
    ASSERT_TRUE(kit_body_set_linear_velocity(slider, {4.0f, 0.0f, 0.0f}));
    run(w, 30);
    EXPECT_NEAR(kit_body_linear_velocity(slider).x, 4.0f - 0.5f * 9.81f * 0.5f, 0.1f);
  }
  {
    kit_world* w = world();
    ASSERT_TRUE(kit_body_set_restitution(ground(w), 1.0f));
    kit_body_info info = body_info(sphere(0.5f), {0.0f, 3.5f, 0.0f});
    info.restitution = 0.25f;
    kit_object_id ball = add(w, info);
    float impact = 0.0f, rebound = 0.0f;
    for (int i = 0; i < 90; ++i) {
      run(w, 1);
      float vy = kit_body_linear_velocity(ball).y;
      impact = std::min(impact, vy);
      if (impact < -1.0f) rebound = std::max(rebound, vy);
    }
    EXPECT_NEAR(rebound / -impact, 0.5f, 0.05f);
  }
}

// Damping is the share of the speed lost per second, and a value of 1 or more (a held object asks
// for 20) still lets the body move instead of stopping it dead.
TEST_F(kit_test, damping_takes_its_share_per_second_and_a_high_value_never_stops_a_body) {
  const struct {
    float rate;
    float kept_after_half_second;  // the share of the speed left
  } cases[] = {{0.0f, 1.0f}, {0.5f, std::sqrt(0.5f)}, {0.9f, std::sqrt(0.1f)}};
  for (const auto& c : cases) {
    kit_world* w = world(weightless());
    kit_object_id ball = add(w, body_info(sphere(0.5f), {0.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(kit_body_set_damping(ball, c.rate, c.rate));
    EXPECT_NEAR(kit_body_linear_damping(ball), c.rate, 1e-3f);
    ASSERT_TRUE(kit_body_set_linear_velocity(ball, {4.0f, 0.0f, 0.0f}));
    run(w, 30);
    EXPECT_NEAR(kit_body_linear_velocity(ball).x / 4.0f, c.kept_after_half_second, 0.03f) << "rate " << c.rate;
  }
  kit_world* w = world(weightless());
  kit_object_id held = add(w, body_info(sphere(0.5f), {0.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(kit_body_set_damping(held, 20.0f, 20.0f));
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(kit_body_apply_linear_impulse(held, {0.5f, 0.0f, 0.0f}));
    run(w, 1);
  }
  kit_transform t;
  ASSERT_TRUE(kit_body_get_transform(held, &t));
  EXPECT_GT(t.translation.x, 0.1f) << "pushed every step, a heavily damped body still moves";
}

namespace {

// The touching pairs as the pair events tell them (lower id first).
class touching_listener : public kit_world_listener {
 public:
  std::set<std::pair<kit_object_id, kit_object_id>> touching;
  int added = 0;
  void contact_point_added(kit_contact_point_added_event&) override { ++added; }
  void contact_pair_started(kit_world*, kit_object_id a, kit_object_id b) override {
    touching.insert({std::min(a, b), std::max(a, b)});
  }
  void contact_pair_ended(kit_world*, kit_object_id a, kit_object_id b) override {
    touching.erase({std::min(a, b), std::max(a, b)});
  }
};

// What Bullet holds: points without the kit's record (never reported) and the pairs with solved
// points.
struct held_points {
  int unreported = 0;
  std::set<std::pair<kit_object_id, kit_object_id>> touching;
};

held_points bullet_points(kit_world* w) {
  held_points held;
  for (int i = 0; i < w->dispatcher->getNumManifolds(); ++i) {
    const btPersistentManifold* m = w->dispatcher->getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const void* data = m->getContactPoint(j).m_userPersistentData;
      if (!data) {
        ++held.unreported;
        continue;
      }
      if (!kit_contact_pair_of(m->getContactPoint(j))) continue;
      const kit_object_id a = kit_object_of(m->getBody0())->id, b = kit_object_of(m->getBody1())->id;
      held.touching.insert({std::min(a, b), std::max(a, b)});
    }
  }
  return held;
}

// After a step: every point Bullet holds has been reported, and the touching pairs are those with
// solved points.
::testing::AssertionResult all_points_reported(kit_world* w, const touching_listener& events) {
  const held_points held = bullet_points(w);
  if (held.unreported != 0) return ::testing::AssertionFailure() << held.unreported << " points not reported";
  if (held.touching != events.touching) return ::testing::AssertionFailure() << "the touching pairs differ";
  return ::testing::AssertionSuccess();
}

}  // namespace

// A heap of boxes comes to rest and falls asleep, then a late box wakes part of it: after every
// step each point Bullet holds has been reported, and the touching pairs are those started and not
// ended.
TEST_F(kit_test, every_point_bullet_holds_is_reported_while_bodies_sleep_and_wake) {
  kit_world* w = world();
  ground(w);
  touching_listener events;
  ASSERT_TRUE(kit_world_add_listener(w, &events));
  kit_shape* crate = box({0.45f, 0.45f, 0.45f});
  for (int i = 0; i < 48; ++i) {
    kit_body_info info =
        body_info(crate, {float(i % 4) * 1.05f, 0.5f + float(i / 16) * 1.1f, float((i / 4) % 4) * 1.05f});
    info.solver_deactivation = KIT_DEACTIVATION_MEDIUM;
    add(w, info);
  }
  int most_asleep_islands = 0;
  bool woken = false;
  for (int step = 0; step < 900; ++step) {
    run(w, 1);
    if (HasFatalFailure()) return;
    const int asleep = kit_world_island_count(w, false);
    most_asleep_islands = std::max(most_asleep_islands, asleep);
    if (!woken && asleep > 0 && step >= 300) {
      kit_body_info late = body_info(crate, {1.5f, 6.0f, 1.5f});
      late.solver_deactivation = KIT_DEACTIVATION_MEDIUM;
      add(w, late);
      woken = true;
    }
    ASSERT_TRUE(all_points_reported(w, events)) << "step " << step;
  }
  EXPECT_TRUE(woken) << "the heap fell asleep";
  EXPECT_GT(most_asleep_islands, 0);
  EXPECT_GT(events.added, 48);
}

namespace {

// The touching pairs as above, keeping every other new point out of the solver when asked.
class keeping_listener : public touching_listener {
 public:
  bool keep_some = false;
  int seen = 0;
  void contact_point_added(kit_contact_point_added_event& e) override {
    touching_listener::contact_point_added(e);
    if (keep_some && (seen++ & 1) != 0) e.decision = KIT_CONTACT_REJECT_KEEP;
  }
};

}  // namespace

// Dumbbells (two boxes in a list) tumble onto the ground and onto each other: a body pair holds a
// manifold per child pair, points come and go in each, and some points are kept out of the solver.
// After every step the touching pairs are those with solved points in Bullet's manifolds, whichever
// manifold a pair's first and last points sit in.
TEST_F(kit_test, pairs_spread_over_several_manifolds_start_and_end_with_their_points) {
  for (const bool keep_some : {false, true}) {
    SCOPED_TRACE(keep_some ? "some points kept" : "every point solved");
    kit_world* w = world();
    ground(w);
    keeping_listener events;
    events.keep_some = keep_some;
    ASSERT_TRUE(kit_world_add_listener(w, &events));
    kit_shape* end = box({0.3f, 0.3f, 0.3f});
    kit_shape* ends[2] = {keep(kit_shape_create_translate(end, {-0.8f, 0.0f, 0.0f})),
                          keep(kit_shape_create_translate(end, {0.8f, 0.0f, 0.0f}))};
    kit_shape* dumbbell = keep(kit_shape_create_list(ends, nullptr, 2));
    for (int i = 0; i < 12; ++i) {
      kit_body_info info = body_info(dumbbell, {float(i % 3) * 0.9f, 0.6f + float(i / 3) * 0.8f, 0.0f});
      info.rotation = {0.0f, std::sin(0.3f * float(i)), 0.0f, std::cos(0.3f * float(i))};
      info.angular_velocity = {0.0f, 0.0f, i % 2 == 0 ? 2.0f : -2.0f};
      add(w, info);
    }
    for (int step = 0; step < 240; ++step) {
      run(w, 1);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(all_points_reported(w, events)) << "step " << step;
    }
    EXPECT_GT(events.added, 24);
    EXPECT_GT(events.touching.size(), 12u) << "the dumbbells rest on the ground and on each other";
  }
}

// Small balls shot at a thin plate move farther in one step than the plate is thick: only the
// swept contacts made before collision detection stop them. Those points are reported as the
// others, and every point Bullet holds has been reported after each step.
TEST_F(kit_test, swept_contacts_of_fast_bodies_are_reported_like_the_others) {
  kit_world* w = world();
  kit_object_id plate = add(w, body_info(box({4.0f, 0.05f, 4.0f}), {0.0f, 0.0f, 0.0f}, KIT_MOTION_FIXED));
  touching_listener events;
  ASSERT_TRUE(kit_world_add_listener(w, &events));
  std::vector<kit_object_id> balls;
  for (int i = 0; i < 6; ++i) {
    kit_body_info info = body_info(sphere(0.1f), {float(i) * 0.5f - 1.25f, 1.0f + float(i) * 0.3f, 0.0f});
    info.linear_velocity = {0.0f, -60.0f, 0.0f};
    balls.push_back(add(w, info));
  }
  for (int step = 0; step < 60; ++step) {
    run(w, 1);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(all_points_reported(w, events)) << "step " << step;
  }
  EXPECT_GE(events.added, 6);
  for (kit_object_id ball : balls) {
    EXPECT_GT(kit_body_position(ball).y, 0.0f) << "a ball went through the plate";
    EXPECT_EQ(events.touching.count({std::min(ball, plate), std::max(ball, plate)}), 1u) << "a ball rests on the plate";
  }
}

// Placed shapes, height fields and off-centre bodies are Bullet compounds without a child tree;
// two such compounds meeting take Bullet's plain compound path. Dumbbells and placed boxes fall
// onto a height field and onto a fixed placed slab: after every step each point Bullet holds has
// been reported and the touching pairs are those with solved points.
TEST_F(kit_test, compounds_meeting_compounds_report_every_point) {
  constexpr int SIDE = 8;
  std::vector<float> heights(SIDE * SIDE, 0.0f);
  kit_height_field_info field;
  field.width = field.depth = SIDE;
  field.heights = heights.data();
  kit_shape* end = box({0.3f, 0.3f, 0.3f});
  kit_shape* ends[2] = {keep(kit_shape_create_translate(end, {-0.8f, 0.0f, 0.0f})),
                        keep(kit_shape_create_translate(end, {0.8f, 0.0f, 0.0f}))};
  struct row {
    const char* name;
    kit_shape* ground;
    kit_vec3 ground_at;
    kit_shape* body;
  } rows[] = {
      {"dumbbells on a height field",
       keep(kit_shape_create_height_field(field)),
       {-3.5f, 0.0f, -3.5f},
       keep(kit_shape_create_list(ends, nullptr, 2))},
      {"placed boxes on a placed slab",
       keep(kit_shape_create_translate(box({4.0f, 0.5f, 4.0f}), {0.0f, -0.5f, 0.0f})),
       {0.0f, 0.0f, 0.0f},
       ends[0]},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    kit_world* w = world();
    add(w, body_info(r.ground, r.ground_at, KIT_MOTION_FIXED));
    touching_listener events;
    ASSERT_TRUE(kit_world_add_listener(w, &events));
    for (int i = 0; i < 6; ++i) add(w, body_info(r.body, {float(i % 2) * 2.0f - 1.0f, 0.5f + float(i) * 0.7f, 0.0f}));
    for (int step = 0; step < 120; ++step) {
      run(w, 1);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(all_points_reported(w, events)) << "step " << step;
    }
    EXPECT_GE(events.touching.size(), 6u) << "every body rests on the ground or on another";
  }
}
