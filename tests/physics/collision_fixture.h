#pragma once
// The fixture of the physics layer's shape tests: the kit started (Bullet's allocations go through
// it from the first start on) and the shape registry with its default box; nothing may be left
// behind.

#include <gtest/gtest.h>

#include "base/message.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tests/physics/collision_samples.h"

inline const char* thread_message() { return thread_scratch_text(); }

class physics_shape_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit_system_init(kit_system_info{}));
    shape_registry_init();
  }
  void TearDown() override {
    shape_registry_shutdown();
    EXPECT_EQ(kit_system_shutdown(), 0) << "objects left behind";
  }
};
