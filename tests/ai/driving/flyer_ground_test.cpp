// The ground a flyer keeps clear of: the highest static surface its swept box meets on the way to
// its walk point raises it; a block behind the flyer, a flyer that hangs still and a moving body in
// the way leave it at the terrain (none here).
#include <gtest/gtest.h>

#include <vector>

#include "ai/driving/speed_steering.h"
#include "base/message.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

namespace {

class flyer_ground_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void TearDown() override {
    for (kit_object_id id : bodies_) {
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
  }
  void block(const vector3& at, const vector3& half, uint8_t motion = KIT_MOTION_FIXED) {
    kit_body_info body;
    body.shape = kit_shape_create_box({half.x, half.y, half.z}, 0.0f);
    body.position = {at.x, at.y, at.z};
    body.motion_type = motion;
    body.filter_info = collision_filter_make(0, 0);
    const kit_object_id id = kit_body_create(body);
    kit_shape_remove_reference(body.shape);
    ASSERT_NE(id, KIT_NO_OBJECT) << kit_last_error();
    ASSERT_TRUE(kit_world_add_body(physics_world_get(), id, false)) << kit_last_error();
    bodies_.push_back(id);
  }
  std::vector<kit_object_id> bodies_;
};

TEST_F(flyer_ground_test, a_block_on_the_way_raises_the_ground_and_nothing_else_does) {
  block({800, 10, 830}, {5, 10, 5});                      // a building on the way north, top at 20
  block({860, 10, 800}, {5, 10, 5}, KIT_MOTION_DYNAMIC);  // a body that moves, east
  const vector3 box_min{-2, -1, -4}, box_max{2, 1, 4};
  const vector3 at{800, 24, 800};  // the box's foot, 5 lower again, at 18
  const struct {
    vector3 velocity, walk_point;
    bool found;
    const char* what;
  } rows[] = {
      {{0, 0, 20}, {800, 24, 850}, true, "flying north over the building"},
      {{0, 0, -20}, {800, 24, 760}, false, "flying south, the building behind"},
      {{0, 0, 0.04f}, {800, 24, 850}, false, "hanging still"},
      {{20, 0, 0}, {850, 24, 800}, false, "flying east at the moving body"},
  };
  for (const auto& r : rows) {
    float ground = -1.0f;
    EXPECT_EQ(drive_flyer_ground_height(at, matrix33{}, box_min, box_max, r.velocity, r.walk_point, &ground), r.found)
        << r.what;
    if (!r.found) continue;
    EXPECT_GE(ground, 18.0f) << r.what;
    EXPECT_LE(ground, 20.05f) << r.what;
  }
}

}  // namespace
