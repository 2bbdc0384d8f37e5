#include "camera/camera_probe.h"

#include <gtest/gtest.h>

#include "tests/camera/vector_near.h"
#include "tests/physics/query_fixture.h"

namespace {

constexpr uint8_t TYPE_HUMAN = 0;
constexpr uint8_t TYPE_ITEM = 1;

// A wall 100 m wide and 1 m thick whose near face is at z = 110, across the probes' way from z = 100.
class camera_probe_test : public query_test {
 protected:
  void wall(object* who = nullptr) { box({100, 10, 110.5f}, {50, 5, 0.5f}, who); }
};

TEST_F(camera_probe_test, a_sweep_toward_a_wall_stops_at_it) {
  wall();
  vector3 hit;
  ASSERT_TRUE(camera_probe({100, 10, 100}, {100, 10, 120}, 0.15f, CAMERA_PROBE_LAYER, &hit));
  EXPECT_NEAR(hit.z, 110.0f, 0.05f);
  ASSERT_TRUE(camera_probe({100, 10, 100}, {100, 10, 120}, 0.0f, CAMERA_PROBE_LAYER, &hit));
  EXPECT_NEAR(hit.z, 110.0f, 0.01f);
}

TEST_F(camera_probe_test, with_nothing_in_the_way_the_probe_answers_the_end) {
  wall();
  vector3 hit{1, 2, 3};
  EXPECT_FALSE(camera_probe({100, 10, 100}, {100, 10, 105}, 0.15f, CAMERA_PROBE_LAYER, &hit));
  EXPECT_TRUE(vector_near(hit, vector3{100, 10, 105}));
}

TEST_F(camera_probe_test, humans_and_items_do_not_block_the_camera) {
  const struct {
    uint8_t type;
    bool blocks;
  } cases[] = {{TYPE_HUMAN, false}, {TYPE_ITEM, false}, {OBJECT_TYPE_MOVER, true}};
  object_handle handle = 0x01020001;
  for (const auto& k : cases) {
    owner_object* who = owner(handle++, {100, 10, 110.5f});
    who->type = k.type;
    EXPECT_EQ(camera_collision_filter(who), k.blocks) << int(k.type);
  }
  EXPECT_TRUE(camera_collision_filter(nullptr));  // the world and the terrain
  owner_object* human = owner(handle++, {100, 10, 110.5f});
  human->type = TYPE_HUMAN;
  wall(human);
  vector3 hit;
  EXPECT_FALSE(camera_probe({100, 10, 100}, {100, 10, 120}, 0.15f, CAMERA_PROBE_LAYER, &hit));
}

TEST_F(camera_probe_test, the_slide_stops_in_front_of_a_surface) {
  wall();
  const vector3 square_on = camera_probe_slide({100, 10, 100}, {100, 10, 120}, false);
  EXPECT_NEAR(square_on.z, 110.0f - CAMERA_SLIDE_GAP, 0.005f);
  EXPECT_NEAR(square_on.x, 100.0f, 1e-4f);
  // At 60 degrees to the normal the pull along the ray doubles; with the slide the rest of the way
  // runs along the wall.
  const vector3 far_end{100 + 34.641f, 10, 120};
  const vector3 slanted = camera_probe_slide({100, 10, 100}, far_end, false);
  EXPECT_NEAR(slanted.z, 110.0f - CAMERA_SLIDE_GAP, 0.005f);
  EXPECT_NEAR(slanted.x, 117.3205f - 0.0866f, 0.01f);
  const vector3 slid = camera_probe_slide({100, 10, 100}, far_end, true);
  EXPECT_NEAR(slid.z, 110.0f - CAMERA_SLIDE_GAP, 0.005f);
  EXPECT_NEAR(slid.x, 134.641f, 0.05f);
  // Nothing in the way: the end itself.
  EXPECT_TRUE(vector_near(camera_probe_slide({100, 10, 100}, {100, 10, 105}, true), vector3{100, 10, 105}));
}

}  // namespace
