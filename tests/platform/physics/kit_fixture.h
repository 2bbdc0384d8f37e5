#pragma once
// The physics kit started for one test, with helpers that build small scenes. Every test must
// leave no object behind: the kit's shut-down counts what is left.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

constexpr float STEP = 1.0f / 60.0f;

inline float length(const kit_vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

inline kit_transform at(const kit_vec3& position) {
  kit_transform t;
  t.translation = position;
  return t;
}

class kit_test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kit_system_init(kit_system_info{})) << kit_last_error(); }

  void TearDown() override {
    for (kit_world* w : worlds_) EXPECT_TRUE(kit_world_destroy(w));
    for (kit_shape* s : shapes_) kit_shape_remove_reference(s);
    EXPECT_EQ(kit_system_shutdown(), 0) << "objects left behind";
  }

  kit_world* world(kit_world_info info = {}) {
    kit_world* w = kit_world_create(info);
    EXPECT_NE(w, nullptr) << kit_last_error();
    worlds_.push_back(w);
    return w;
  }

  // Shapes made here are released at the end of the test.
  kit_shape* keep(kit_shape* s) {
    EXPECT_NE(s, nullptr) << kit_last_error();
    shapes_.push_back(s);
    return s;
  }
  kit_shape* box(kit_vec3 half, float radius = KIT_DEFAULT_CONVEX_RADIUS) {
    return keep(kit_shape_create_box(half, radius));
  }
  kit_shape* sphere(float radius) { return keep(kit_shape_create_sphere(radius)); }

  // A body in the world, owned by the world from here on.
  kit_object_id add(kit_world* w, kit_body_info info, bool activate = true) {
    kit_object_id id = kit_body_create(info);
    EXPECT_NE(id, KIT_NO_OBJECT) << kit_last_error();
    EXPECT_TRUE(kit_world_add_body(w, id, activate)) << kit_last_error();
    kit_object_remove_reference(id);
    return id;
  }

  static kit_body_info body_info(kit_shape* shape, kit_vec3 position, uint8_t motion = KIT_MOTION_DYNAMIC) {
    kit_body_info info;
    info.shape = shape;
    info.position = position;
    info.motion_type = motion;
    info.angular_damping = 0.0f;
    info.restitution = 0.0f;  // scenes settle at once; bounces are tested on their own
    return info;
  }

  // The ground: a fixed box whose top face lies at y = 0 (its convex radius included).
  kit_object_id ground(kit_world* w, float radius = KIT_DEFAULT_CONVEX_RADIUS) {
    kit_shape* s = box({50.0f, 0.5f, 50.0f}, radius);
    float r = radius < 0.0f ? kit_default_convex_radius() : radius;
    return add(w, body_info(s, {0.0f, -0.5f - r, 0.0f}, KIT_MOTION_FIXED));
  }

  static void run(kit_world* w, int steps, float step = STEP) {
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(kit_world_step(w, step)) << kit_last_error();
  }

  static kit_world_info weightless() {
    kit_world_info info;
    info.gravity = {0.0f, 0.0f, 0.0f};
    return info;
  }

 private:
  std::vector<kit_world*> worlds_;
  std::vector<kit_shape*> shapes_;
};

// Records every hook call of a world as one line, in order.
class logging_listener : public kit_world_listener {
 public:
  std::vector<std::string> log;
  int decision = KIT_CONTACT_ACCEPT;
  bool change_mass = false;
  float factors[2] = {1.0f, 1.0f};
  std::vector<kit_contact_point_added_event> added;
  std::vector<kit_contact_point_removed_event> removed;

  void contact_point_added(kit_contact_point_added_event& event) override {
    log.push_back("added");
    event.decision = decision;
    if (change_mass) {
      event.change_mass = true;
      event.inverse_mass_factor[0] = factors[0];
      event.inverse_mass_factor[1] = factors[1];
    }
    added.push_back(event);
  }
  void contact_point_removed(const kit_contact_point_removed_event& event) override {
    log.push_back("removed");
    removed.push_back(event);
  }
  void contact_pair_started(kit_world*, kit_object_id, kit_object_id) override { log.push_back("started"); }
  void contact_pair_ended(kit_world*, kit_object_id, kit_object_id) override { log.push_back("ended"); }
  void post_collide(kit_world*, float) override { log.push_back("post_collide"); }
  void post_simulation(kit_world*) override { log.push_back("post_simulation"); }
  void entity_left_broad_phase(kit_world*, kit_object_id) override { log.push_back("left"); }

  int count(const std::string& what) const {
    int n = 0;
    for (const std::string& line : log) n += line == what;
    return n;
  }
};
