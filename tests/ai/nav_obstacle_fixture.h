#pragma once
// Objects that stand as navigation obstacles in the tests: plain world objects of a chosen type
// (item, human, vehicle, turret) with a settable local box and, for the moving tests, a dynamic
// box body; a flat grid of foot cells under them, a camera at the origin and fresh obstacle and
// detour tables.

#include <gtest/gtest.h>

#include <vector>

#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_obstacles.h"
#include "app/gameflow.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/world_fixture.h"
#include "weapons/item.h"
#include "weapons/turret.h"
#include "world/camera_position.h"
#include "world/object_hierarchy.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"

class nav_test_object : public object {
 public:
  const char* get_class_name() override { return "nav_test_object"; }
  void release() override;
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = box_min;
    *max = box_max;
  }
  vector3 box_min{-0.5f, 0.0f, -0.5f};
  vector3 box_max{0.5f, 1.0f, 0.5f};
};

constexpr int NAV_TEST_OBJECTS = 300;

inline object_class_pool<nav_test_object, NAV_TEST_OBJECTS>& nav_test_pool() {
  static object_class_pool<nav_test_object, NAV_TEST_OBJECTS> pool("nav test objects");
  return pool;
}
inline void nav_test_object::release() { nav_test_pool().give_back(this); }

// One class a type, "navtest_obj_<type>", all from the one pool; registered before the world starts.
template <uint8_t TYPE>
void nav_test_set_type(uint8_t* type, uint8_t* subtype) {
  *type = TYPE;
  *subtype = 0xff;
}
// (Names chosen so that their registry slots are free.)
constexpr const char* NAV_TEST_CLASSES[] = {"navtest_obj_0", "navtest_obj_1", "navtest_obj_2", "navtest_obj_3",
                                            "navtest_obj_4", "navtest_obj_5", "navtest_obj_6"};
template <uint8_t TYPE>
bool nav_test_class_register() {
  static const bool registered = [] {
    uint32_t id;
    return object_type_registry_register(
        &id, NAV_TEST_CLASSES[TYPE], [] { return static_cast<object*>(nav_test_pool().take()); },
        nav_test_set_type<TYPE>, [] { return 0; }, [] { return NAV_TEST_CLASSES[TYPE]; }, 0, NAV_TEST_OBJECTS);
  }();
  return registered;
}

class nav_obstacle_test : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }

  void SetUp() override {
    ASSERT_TRUE(nav_test_class_register<0>() && nav_test_class_register<1>() && nav_test_class_register<3>() &&
                nav_test_class_register<4>() && nav_test_class_register<6>())
        << message();
    world_test::SetUp();
    zone_ = zone("terr_07_07");
    camera_world_position_publish(vector3{});
    nav_detours_reset_all();
  }
  void TearDown() override {
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    game_mode_set_bits(0);
    nav_detours_reset_all();
    world_test::TearDown();
  }

  nav_test_object* make(uint8_t type, vector3 position) {
    auto* o = static_cast<nav_test_object*>(create(NAV_TEST_CLASSES[type], position, zone_));
    EXPECT_NE(o, nullptr) << message();
    return o;
  }
  // A dynamic box body for the object, moving at `speed` along x.
  void give_body(nav_test_object* o, float speed) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {1.0f, 1.0f, 1.0f};
    info.position = o->position;
    info.mass = 10.0f;
    info.owner = o;
    body_handle b = physkit_rigid_body_create(info);
    ASSERT_NE(b, BODY_NONE) << message();
    physics_entity_add_flush();
    o->body = b;
    bodies_.push_back(b);
    physkit_body_set_linear_velocity(b, {speed, 0.0f, 0.0f});
  }
  static const nav_detour* detour_of(nav_obstacle_handle h) {
    const nav_obstacle* o = nav_obstacle_from_handle(h);
    return o ? nav_detour_at(o->detour) : nullptr;
  }

  world_zone* zone_ = nullptr;
  std::vector<body_handle> bodies_;
};
