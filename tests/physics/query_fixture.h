#pragma once
// Fixed bodies with owners and properties for the cast and query tests; every body leaves the
// world at the end of the test.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "tests/physics/physics_fixture.h"
#include "world/zone_physics.h"

// Layer 0: what the terrain-height ray (layer 27) sees, like every test ray here.
constexpr collision_filter_info TEST_BODY_INFO = collision_filter_make(0, 0);
constexpr collision_filter_info TEST_RAY_INFO = COLLISION_INFO_TERRAIN_HEIGHT_RAY;

class query_test : public physics_test {
 protected:
  void TearDown() override {
    for (kit_object_id id : fixed_) {
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
    zone_physics_clear();
    physics_test::TearDown();
  }

  owner_object* owner(object_handle handle, vector3 position = {}, vector3 half = {1, 1, 1}) {
    owners_.push_back(std::make_unique<owner_object>());
    owner_object* o = owners_.back().get();
    o->handle = handle;
    o->position = position;
    o->world_box = {position - half, position + half};
    return o;
  }

  // A fixed body of the shape at the position, in the world now; the shape's reference is taken.
  kit_object_id fixed(kit_shape* shape, vector3 at, object* who = nullptr,
                      collision_filter_info info = TEST_BODY_INFO) {
    kit_body_info body;
    body.shape = shape;
    body.position = {at.x, at.y, at.z};
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = info;
    kit_object_id id = kit_body_create(body);
    kit_shape_remove_reference(shape);
    EXPECT_NE(id, KIT_NO_OBJECT) << kit_last_error();
    if (who) kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(who));
    EXPECT_TRUE(kit_world_add_body(physics_world_get(), id, false)) << kit_last_error();
    fixed_.push_back(id);
    return id;
  }

  kit_object_id box(vector3 at, vector3 half, object* who = nullptr, collision_filter_info info = TEST_BODY_INFO) {
    return fixed(kit_shape_create_box({half.x, half.y, half.z}, 0.0f), at, who, info);
  }

  // Kept until the fixture ends, after its bodies have left the world.
  template <class T>
  T* keep(std::unique_ptr<T> source) {
    T* raw = source.get();
    sources_.push_back(std::move(source));
    return raw;
  }

  static physics_ray_request ray(vector3 from, vector3 to, int mode = PHYSICS_HIT_CLOSEST) {
    physics_ray_request r;
    r.from = from;
    r.to = to;
    r.filter_info = TEST_RAY_INFO;
    r.hit_mode = mode;
    return r;
  }

 private:
  std::vector<std::unique_ptr<kit_collection_source>> sources_;
  std::vector<kit_object_id> fixed_;
  std::vector<std::unique_ptr<owner_object>> owners_;
};
