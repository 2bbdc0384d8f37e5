// Phantoms and region volumes: events once per crossing, penetrations equal to a brute-force
// overlap test, and a caching phantom whose listener refuses bodies.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_region.h"
#include "tests/platform/physics/kit_fixture.h"

namespace {

// Logs every phantom and region event as "added 5" / "removed 5" / "entered 5" / "left 5".
class logging_watcher : public kit_phantom_listener, public kit_region_listener {
 public:
  std::vector<std::string> log;
  kit_object_id refused = KIT_NO_OBJECT;
  bool collidable_added(kit_object_id, kit_object_id other) override {
    log.push_back("added " + std::to_string(other));
    return other != refused;
  }
  void collidable_removed(kit_object_id, kit_object_id other) override {
    log.push_back("removed " + std::to_string(other));
  }
  void entered(kit_world*, kit_object_id, kit_object_id other) override {
    log.push_back("entered " + std::to_string(other));
  }
  void left(kit_world*, kit_object_id, kit_object_id other) override { log.push_back("left " + std::to_string(other)); }
};

std::string line(const char* what, kit_object_id id) { return std::string(what) + " " + std::to_string(id); }

class kit_phantom_test : public kit_test {
 protected:
  kit_world* w_ = nullptr;
  void SetUp() override {
    kit_test::SetUp();
    w_ = world(weightless());
  }
  // A ball flying along x from x = -6 at 6 m/s.
  kit_object_id flyer(float z = 0.0f) {
    kit_body_info info = body_info(sphere(0.25f), {-6.0f, 0.0f, z});
    info.linear_velocity = {6.0f, 0.0f, 0.0f};
    info.solver_deactivation = KIT_DEACTIVATION_OFF;
    return add(w_, info);
  }
  kit_object_id in_world(kit_object_id phantom) {
    EXPECT_NE(phantom, KIT_NO_OBJECT) << kit_last_error();
    EXPECT_TRUE(kit_world_add_phantom(w_, phantom)) << kit_last_error();
    kit_object_remove_reference(phantom);
    return phantom;
  }
};

}  // namespace

// A ball crosses an AABB phantom: added once, removed once; a phantom that never records gets the
// added event only and holds nothing.
TEST_F(kit_phantom_test, aabb_phantoms_report_each_crossing_once) {
  logging_watcher recording, silent;
  kit_object_id box = in_world(kit_phantom_create_aabb({-1, -1, -1}, {1, 1, 1}, 0, true));
  kit_object_id fall_through = in_world(kit_phantom_create_aabb({-1, -1, -1}, {1, 1, 1}, 0, false));
  ASSERT_TRUE(kit_phantom_set_listener(box, &recording));
  ASSERT_TRUE(kit_phantom_set_listener(fall_through, &silent));
  kit_object_id ball = flyer();
  int most_recorded = 0;
  for (int i = 0; i < 120; ++i) {
    run(w_, 1);
    most_recorded = std::max(most_recorded, kit_phantom_overlap_count(box));
    EXPECT_EQ(kit_phantom_overlap_count(fall_through), 0);
  }
  EXPECT_EQ(most_recorded, 1);
  EXPECT_EQ(recording.log, (std::vector<std::string>{line("added", ball), line("removed", ball)}));
  EXPECT_EQ(silent.log, (std::vector<std::string>{line("added", ball)}));
  // Phantoms take no part in contacts: the ball flew straight through.
  EXPECT_NEAR(kit_body_linear_velocity(ball).x, 6.0f, 1e-4f);
}

// Spheres scattered around a query sphere: the penetrations are exactly the spheres whose centres
// lie within the two radii, wherever the phantom moves and whatever shape it takes.
TEST_F(kit_phantom_test, simple_phantom_penetrations_match_brute_force) {
  std::vector<kit_vec3> centres;
  std::vector<kit_object_id> balls;
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24) * 8.0f - 4.0f;
  };
  for (int i = 0; i < 40; ++i) {
    centres.push_back({next(), next(), next()});
    balls.push_back(add(w_, body_info(sphere(0.5f), centres.back(), i % 2 ? KIT_MOTION_FIXED : KIT_MOTION_DYNAMIC)));
  }
  kit_object_id query = in_world(kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, sphere(1.0f), at({0, 0, 0}), 0));
  const kit_vec3 places[] = {{0, 0, 0}, {2, -1, 1}, centres[5]};
  const float radii[] = {1.0f, 2.0f, 0.3f};
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(kit_phantom_set_transform(query, at(places[k])));
    ASSERT_TRUE(kit_phantom_set_shape(query, sphere(radii[k])));
    kit_array<kit_body_pair> pairs;
    ASSERT_TRUE(kit_phantom_get_penetrations(query, &pairs)) << kit_last_error();
    std::vector<kit_object_id> found, expected;
    for (int i = 0; i < pairs.count(); ++i) {
      EXPECT_EQ(pairs[i].a, query);
      found.push_back(pairs[i].b);
    }
    for (size_t i = 0; i < balls.size(); ++i) {
      kit_vec3 d{centres[i].x - places[k].x, centres[i].y - places[k].y, centres[i].z - places[k].z};
      if (length(d) <= radii[k] + 0.5f) expected.push_back(balls[i]);
    }
    // The same phantom outside the world, measured among listed bodies: those of the list, in
    // the list's order.
    kit_object_id outside = kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, sphere(radii[k]), at(places[k]), 0);
    kit_array<kit_body_pair> listed;
    std::vector<kit_object_id> reversed(balls.rbegin(), balls.rend());
    ASSERT_TRUE(kit_world_get_phantom_penetrations(w_, outside, reversed.data(), int(reversed.size()), &listed, 0.0f))
        << kit_last_error();
    std::vector<kit_object_id> found_listed;
    for (int i = 0; i < listed.count(); ++i) found_listed.push_back(listed[i].b);
    kit_object_remove_reference(outside);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << k;
    EXPECT_FALSE(expected.empty()) << k;
    EXPECT_TRUE(std::is_sorted(found_listed.begin(), found_listed.end(), std::greater<>())) << k;
    std::sort(found_listed.begin(), found_listed.end());
    EXPECT_EQ(found_listed, expected) << k;
  }
}

// A caching phantom records what its listener accepts; the refused body raises no removed event.
TEST_F(kit_phantom_test, caching_phantom_listener_may_refuse) {
  logging_watcher watcher;
  kit_object_id proxy = in_world(kit_phantom_create_shape(KIT_PHANTOM_CACHING_SHAPE, sphere(1.0f), at({0, 0, 0}), 0));
  ASSERT_TRUE(kit_phantom_set_listener(proxy, &watcher));
  kit_object_id kept = flyer(0.0f);
  kit_object_id refused = flyer(0.5f);
  watcher.refused = refused;
  int most = 0;
  for (int i = 0; i < 120; ++i) {
    run(w_, 1);
    most = std::max(most, kit_phantom_overlap_count(proxy));
    if (kit_phantom_overlap_count(proxy) == 1) {
      EXPECT_EQ(kit_phantom_overlap(proxy, 0), kept);
    }
  }
  EXPECT_EQ(most, 1);
  std::vector<std::string> log = watcher.log;
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{line("added", kept), line("added", refused), line("removed", kept)}));
  EXPECT_FALSE(kit_world_add_phantom(w_, proxy));  // already in
}

// A ball flies through a region and back: entered and left once per crossing, in order.
TEST_F(kit_phantom_test, region_volume_enters_and_leaves_once_per_crossing) {
  kit_shape* volume = keep(kit_shape_create_bounding_volume(box({1, 1, 1}, 0.0f), sphere(0.01f)));
  kit_object_id region = add(w_, body_info(volume, {0, 0, 0}, KIT_MOTION_FIXED));
  logging_watcher watcher;
  ASSERT_TRUE(kit_region_attach(w_, region, &watcher));
  EXPECT_FALSE(kit_region_attach(w_, region, &watcher));
  kit_object_id ball = flyer(0.5f);
  run(w_, 120);
  ASSERT_TRUE(kit_body_set_linear_velocity(ball, {-6, 0, 0}));
  run(w_, 120);
  EXPECT_EQ(watcher.log, (std::vector<std::string>{line("entered", ball), line("left", ball), line("entered", ball),
                                                   line("left", ball)}));
  ASSERT_TRUE(kit_region_detach(w_, region));
}
