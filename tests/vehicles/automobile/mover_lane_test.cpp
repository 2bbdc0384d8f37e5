// A car on a lane of navpoints laid on a building: its wheels touch a bridge (a building mover)
// that carries road-bridge navpoints linked in pairs, and it lies within the larger radius of a
// pair. Anything else (another kind of navpoint, an unlinked one, a car beside the lane, a bridge
// that is no building mover) is no lane.
#include <gtest/gtest.h>

#include "base/message.h"
#include "destruction/object_mover.h"
#include "tests/vehicles/automobile/automobile_fixture.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/vehicle_mover_navpoint.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/object_classes.h"
#include "world/object_hierarchy.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"

namespace mover_lane_cases {
namespace {

// A bridge: a building mover of the test's own class, whose body the test gives it.
class bridge_mover : public object_mover {
 public:
  const char* get_class_name() override { return "test_bridge"; }
  void release() override { in_use = false; }
  bool in_use = false;
};
bridge_mover g_bridge;

uint32_t bridge_class() {
  static const uint32_t id = [] {
    uint32_t out = 0;
    const bool ok = object_type_registry_register(
        &out, "test_bridge",
        []() -> object* {
          if (g_bridge.in_use) return nullptr;
          g_bridge.in_use = true;
          return &g_bridge;
        },
        [](uint8_t* type, uint8_t* subtype) {
          *type = OBJECT_TYPE_MOVER;
          *subtype = OBJECT_SUBTYPE_BUILDING_MOVER;
        },
        [] { return 0; }, [] { return "test_bridge"; }, 0, 1);
    EXPECT_TRUE(ok) << thread_scratch_text();
    return out;
  }();
  return id;
}

class mover_lane_test : public automobile_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    automobile_test::SetUp();
    prop_block block;
    prop_block_place(&block, {0.0f, 0.5f, 0.0f});
    bridge_ = object_create(w_, bridge_class(), &block, zone_, OBJECT_HANDLE_NONE);
    ASSERT_NE(bridge_, nullptr) << thread_scratch_text();
    // The bridge's deck: a fixed slab 20 m square whose top is at y = 1, owned by the bridge.
    physkit_body_create_info ci;
    physkit_body_init_defaults(&ci);
    ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    ci.box_size = vector3{20.0f, 1.0f, 20.0f};
    ci.position = vector3{0.0f, 0.5f, 0.0f};
    ci.motion_type = KIT_MOTION_FIXED;
    ci.filter_info = COLLISION_INFO_ZONE;
    ci.owner = bridge_;
    deck_ = physkit_rigid_body_create(ci);
    ASSERT_NE(deck_, BODY_NONE);
    physics_entity_add_flush();
  }
  void TearDown() override {
    physkit_rigid_body_release(deck_);
    automobile_test::TearDown();
    g_bridge.first_child = nullptr;
    g_bridge.in_use = false;
  }
  // A navpoint of the kind and radius on the bridge (its child).
  navpoint* point(const vector3& at, int kind, float radius) {
    prop_block block;
    EXPECT_TRUE(navpoint_creation_block(&block, at, kind, radius));
    navpoint* n = navpoint_from_object(object_create(w_, object_type_id("navpoint"), &block, zone_, bridge_->handle));
    prop_block_free(&block);
    EXPECT_NE(n, nullptr) << thread_scratch_text();
    return n;
  }

  static bool wheels_touch(const automobile* a) {
    for (int w = 0; w < a->physics.instance->wheel_count(); ++w)
      if (a->physics.instance->wheel(w).contact_body != KIT_NO_OBJECT) return true;
    return false;
  }

  object* bridge_ = nullptr;
  body_handle deck_ = BODY_NONE;
};

TEST_F(mover_lane_test, a_car_on_the_bridge_within_a_linked_pairs_radius_is_on_its_lane) {
  // Made beside the bridge and set onto its deck, where its wheels find the deck as they settle.
  automobile* a = car({0.0f, 0.6f, 12.0f});
  ASSERT_NE(a, nullptr);
  frame(2);
  a->set_transform({0.0f, 1.6f, 0.0f}, a->orientation, true);
  frame(10);
  object_handle lane = 7;
  EXPECT_FALSE(vehicle_find_mover_navpoint(a, &lane)) << "no navpoints on the bridge";
  EXPECT_EQ(lane, OBJECT_HANDLE_NONE);
  // A lane along x, 3 m to the car's side: the pair's larger radius decides.
  navpoint* west = point({-8.0f, 1.0f, 3.0f}, NAVPOINT_ROAD_BRIDGE, 2.0f);
  navpoint* east = point({8.0f, 1.0f, 3.0f}, NAVPOINT_ROAD_BRIDGE, 2.0f);
  navpoint* walk = point({0.0f, 1.0f, -3.0f}, NAVPOINT_PEDESTRIAN, 5.0f);
  ASSERT_TRUE(west && east && walk);
  ASSERT_EQ(bridge_->first_child != nullptr, true) << "the navpoints hang on the bridge";
  EXPECT_FALSE(vehicle_find_mover_navpoint(a, &lane)) << "the pair is not linked yet";
  ASSERT_TRUE(navpoint_link(west, east, false));
  EXPECT_FALSE(vehicle_find_mover_navpoint(a, &lane)) << "3 m off a lane of radius 2";
  east->outer_radius = 3.5f;
  ASSERT_TRUE(vehicle_find_mover_navpoint(a, &lane));
  EXPECT_TRUE(lane == west->handle || lane == east->handle);
  // A lane point linked to a navpoint of another kind makes no lane.
  navpoint_unlink(west, east);
  ASSERT_TRUE(navpoint_link(west, walk, false));
  EXPECT_FALSE(vehicle_find_mover_navpoint(a, &lane));
  EXPECT_EQ(vehicle_mover_lane_navpoint(nullptr, a->position), OBJECT_HANDLE_NONE);
  EXPECT_FALSE(vehicle_find_mover_navpoint(nullptr, &lane));
}

TEST_F(mover_lane_test, a_car_off_the_bridge_or_on_a_mover_that_is_no_building_is_on_no_lane) {
  // The lane runs on past the deck's east edge (x = 10).
  navpoint* west = point({-8.0f, 1.0f, 0.0f}, NAVPOINT_ROAD_BRIDGE, 3.0f);
  navpoint* east = point({18.0f, 1.0f, 0.0f}, NAVPOINT_ROAD_BRIDGE, 3.0f);
  ASSERT_TRUE(west && east && navpoint_link(west, east, false));
  // On the plain ground past the deck, on the lane's line: its wheels touch no bridge.
  automobile* a = car({15.0f, 0.6f, 12.0f});
  ASSERT_NE(a, nullptr);
  frame(2);
  a->set_transform({15.0f, 0.6f, 0.0f}, a->orientation, true);
  frame(10);
  ASSERT_TRUE(wheels_touch(a));
  EXPECT_EQ(vehicle_mover_lane_navpoint(bridge_, a->position), west->handle);
  EXPECT_FALSE(vehicle_find_mover_navpoint(a, nullptr));
  a->set_transform({0.0f, 1.6f, 2.0f}, a->orientation, true);
  frame(10);
  EXPECT_TRUE(vehicle_find_mover_navpoint(a, nullptr));
  // The same deck as a general mover's (subtype 0) is no building.
  bridge_->subtype = 0;
  EXPECT_FALSE(vehicle_find_mover_navpoint(a, nullptr));
  bridge_->subtype = OBJECT_SUBTYPE_BUILDING_MOVER;
}

}  // namespace
}  // namespace mover_lane_cases
