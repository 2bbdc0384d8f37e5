#pragma once
// The fixture of the physics layer's shape tests: the program's physics world (which starts the
// kit: Bullet's allocations go through it from then on) and a fresh shape registry holding only
// its default box for each test.

#include <gtest/gtest.h>

#include "base/message.h"
#include "physics/physics_world.h"
#include "physics/shape_registry.h"
#include "tests/physics/collision_samples.h"
#include "tests/physics/physics_fixture.h"

inline const char* thread_message() { return thread_scratch_text(); }

class physics_shape_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override { ASSERT_TRUE(shape_registry_init()); }
  void TearDown() override { EXPECT_TRUE(shape_registry_init()); }
};
