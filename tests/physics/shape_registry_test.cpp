/*
 * Checks the table that gives kit shapes small integer indices, and the box maker used with it.
 * Adding a shape takes a free slot with one user; references raise that count, releases lower it,
 * and the slot empties when the count reaches zero. Slot 0 holds a default box that no release
 * removes. The tests expect exact indices and free counts, so each needs to start with a registry
 * that holds nothing but that box.
 */
#include "physics/shape_registry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/kit_shape.h"
#include "tests/physics/collision_fixture.h"

namespace {

using shape_registry_test = physics_shape_test;

// The new shape's single reference passes to the registry when the add succeeds, so callers here
// do not release the shape themselves.
kit_shape* small_sphere() { return physics_sphere_shape_create(0.5f); }

// Free slots are handed out last freed first: with 1 to 6 taken, releasing 5 makes the next add
// return 5, and only the one after it moves on to 7.
TEST_F(shape_registry_test, default_box_first_then_free_stack_order_and_reuse) {
  kit_shape* box = shape_registry_get(0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(kit_shape_type(box), KIT_SHAPE_BOX);
  for (int expected = 1; expected <= 6; ++expected) EXPECT_EQ(shape_registry_add(small_sphere()), expected);
  shape_registry_release(5);
  EXPECT_EQ(shape_registry_get(5), nullptr);
  EXPECT_EQ(shape_registry_add(small_sphere()), 5);
  EXPECT_EQ(shape_registry_add(small_sphere()), 7);
}

// A shape held by several users stays registered until the last one gives it back; its slot is
// then free, and releasing it again (or a slot reused since) changes nothing for the others.
TEST_F(shape_registry_test, a_shared_index_lives_until_its_last_user_releases_it) {
  const int free_before = shape_registry_free_count();
  const int index = shape_registry_add(small_sphere());
  ASSERT_GT(index, 0);
  EXPECT_EQ(shape_registry_users(index), 1);
  shape_registry_reference(index);
  shape_registry_reference(index);
  EXPECT_EQ(shape_registry_users(index), 3);
  shape_registry_release(index);
  shape_registry_release(index);
  EXPECT_NE(shape_registry_get(index), nullptr) << "one user left";
  shape_registry_release(index);
  EXPECT_EQ(shape_registry_get(index), nullptr);
  EXPECT_EQ(shape_registry_users(index), 0);
  EXPECT_EQ(shape_registry_free_count(), free_before);
  shape_registry_reference(index);  // an empty slot takes no user
  EXPECT_EQ(shape_registry_users(index), 0);
  // The slot comes back with a count of exactly 1, so neither the earlier users nor the refused
  // reference carry over to the new shape.
  EXPECT_EQ(shape_registry_add(small_sphere()), index);
  EXPECT_EQ(shape_registry_users(index), 1);
  shape_registry_release(index);
}

TEST_F(shape_registry_test, out_of_range_and_empty_slots_read_as_none) {
  for (int index : {-1, 0x7fff, 0x8000, 100}) EXPECT_EQ(shape_registry_get(index), nullptr) << index;
  EXPECT_EQ(shape_registry_add(nullptr), SHAPE_INDEX_NONE);
  shape_registry_release(100);  // empty: nothing happens
  shape_registry_release(-1);
  // Only slot 0 is taken. Had releasing the empty slot 100 put it on the free stack again, the
  // count would be too high and two later adds could receive the same index.
  EXPECT_EQ(shape_registry_free_count(), SHAPE_REGISTRY_CAPACITY - 1);
}

TEST_F(shape_registry_test, full_registry_refuses_and_default_box_survives_every_release) {
  kit_shape* shared = small_sphere();
  int added = 0;
  for (;;) {
    // Each successful add takes over one reference, so one is added beforehand for the slot to
    // own. When the add fails, that reference is still the caller's and must be removed again.
    kit_shape_add_reference(shared);
    int index = shape_registry_add(shared);
    if (index == SHAPE_INDEX_NONE) {
      kit_shape_remove_reference(shared);
      break;
    }
    ASSERT_NE(index, 0);
    ++added;
  }
  EXPECT_EQ(added, SHAPE_REGISTRY_CAPACITY - 1);
  // One reference for each filled slot, plus the test's own from small_sphere().
  EXPECT_EQ(kit_shape_reference_count(shared), added + 1);
  // A caller releasing what a failed add handed back, or index 0 itself, keeps the default box.
  shape_registry_release(SHAPE_INDEX_NONE);
  shape_registry_release(0);
  EXPECT_NE(shape_registry_get(0), nullptr);
  for (int i = 1; i < SHAPE_REGISTRY_CAPACITY; ++i) shape_registry_release(i);
  EXPECT_EQ(kit_shape_reference_count(shared), 1);
  kit_shape_remove_reference(shared);
  EXPECT_NE(shape_registry_get(0), nullptr);
}

TEST_F(shape_registry_test, plain_box_takes_tiny_extents_to_a_centimetre) {
  kit_shape* box = physics_box_shape_create({2.0f, 0.0f, 1.0f}, quaternion{}, vector3{});
  ASSERT_EQ(kit_shape_type(box), KIT_SHAPE_BOX);
  kit_vec3 min, max;
  ASSERT_TRUE(kit_shape_get_aabb(box, kit_transform{}, 0.0f, &min, &max));
  // The kit's convex radius lies outside the half extents.
  EXPECT_NEAR(max.x, 2.0f + PHYSICS_DEFAULT_CONVEX_RADIUS, 1e-4f);
  // The half extent of 0 is raised to 0.01 before the convex radius is added; the other two are
  // left as given.
  EXPECT_NEAR(max.y, 0.01f + PHYSICS_DEFAULT_CONVEX_RADIUS, 1e-4f);
  EXPECT_NEAR(max.z, 1.0f + PHYSICS_DEFAULT_CONVEX_RADIUS, 1e-4f);
  kit_shape_remove_reference(box);
}

TEST_F(shape_registry_test, rotated_or_offset_box_becomes_eight_corners_and_six_planes) {
  quaternion turn;
  quaternion_from_axis_angle(turn, {0.0f, 1.0f, 0.0f}, 3.14159265f / 2.0f);
  // Either a rotation or an offset alone is enough to leave the plain box shape, so each case sets
  // just one of them.
  struct {
    quaternion rotation;
    vector3 offset;
  } cases[] = {{turn, {}}, {quaternion{}, {0.0f, 3.0f, 0.0f}}};
  for (const auto& c : cases) {
    kit_shape* shape = physics_box_shape_create({2.0f, 0.5f, 1.0f}, c.rotation, c.offset);
    ASSERT_EQ(kit_shape_type(shape), KIT_SHAPE_CONVEX_VERTICES);
    EXPECT_EQ(kit_shape_convex_vertex_count(shape), 8);
    const kit_plane* planes = nullptr;
    ASSERT_EQ(kit_shape_convex_planes(shape, &planes), 6);
    kit_vec3 min, max;
    ASSERT_TRUE(kit_shape_get_aabb(shape, kit_transform{}, 0.0f, &min, &max));
    // Every plane passes through the surface: the centre lies inside all of them.
    kit_vec3 centre{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    for (int i = 0; i < 6; ++i) {
      const kit_plane& p = planes[i];
      // The normals point outwards, so a negative value means inside. For the box raised by 3, a
      // top plane with normal (0, 1, 0) and distance -3.5 gives 3 - 3.5 = -0.5.
      EXPECT_LT(p.normal.x * centre.x + p.normal.y * centre.y + p.normal.z * centre.z + p.distance, 0.0f);
    }
    if (c.offset.y == 0.0f) {
      // A quarter turn about y swaps the x and z extents.
      EXPECT_NEAR(max.x - min.x, 2.0f + 2 * PHYSICS_DEFAULT_CONVEX_RADIUS, 0.02f);
      // The x half extent of 2 now lies along z, which gives a width of 4 there, and the z half
      // extent of 1 gives 2 along x.
      EXPECT_NEAR(max.z - min.z, 4.0f + 2 * PHYSICS_DEFAULT_CONVEX_RADIUS, 0.02f);
    } else {
      EXPECT_NEAR(centre.y, 3.0f, 1e-3f);
    }
    kit_shape_remove_reference(shape);
  }
}

}  // namespace
