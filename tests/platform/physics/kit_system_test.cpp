/*
 * Checks the kit's object layer: ids, property lists, refused creation records, and starting and
 * stopping the system. The tests act on bare bodies without stepping a world, and judge the kit by
 * its return values and its last error text.
 */
#include "tests/platform/physics/kit_fixture.h"

// A released body's id goes stale: every operation refuses it, even after its slot is reused.
TEST_F(kit_test, released_ids_go_stale_and_slots_are_reused_under_new_ids) {
  kit_body_info info = body_info(sphere(1.0f), {0, 0, 0});
  kit_object_id first = kit_body_create(info);
  ASSERT_NE(first, KIT_NO_OBJECT);
  EXPECT_NE(first, 0u);
  // The property is left on the body when it is released, so that the lookup on the second id can
  // show that a reused slot starts with an empty list.
  ASSERT_TRUE(kit_object_add_property(first, 0, 0x1234));
  kit_object_remove_reference(first);
  EXPECT_FALSE(kit_object_is_valid(first));
  kit_object_id second = kit_body_create(info);
  EXPECT_NE(second, first);
  EXPECT_EQ(second & 0xfffffu, first & 0xfffffu);  // the same slot, another generation
  EXPECT_FALSE(kit_body_set_position(first, {1, 2, 3}));
  EXPECT_EQ(kit_object_get_property(first, 0), 0u);
  EXPECT_FALSE(kit_object_has_property(second, 0));
  EXPECT_EQ(kit_body_mass(first), 0.0f);
  EXPECT_TRUE(kit_body_is_movable(first));  // the default the game expects without a body
  kit_object_remove_reference(second);
}

TEST_F(kit_test, property_lists_add_only_when_absent_and_refuse_when_full) {
  kit_object_id body = kit_body_create(body_info(sphere(1.0f), {0, 0, 0}));
  EXPECT_TRUE(kit_object_add_property(body, 2, 7));
  EXPECT_FALSE(kit_object_add_property(body, 2, 8));
  EXPECT_EQ(kit_object_get_property(body, 2), 7u);
  // The value needs 40 bits, so it would come back changed if properties were cut to 32.
  EXPECT_TRUE(kit_object_set_property(body, 2, 0xffffffffffull));
  EXPECT_EQ(kit_object_get_property(body, 2), 0xffffffffffull);
  // Key 2 already takes one place, and the loop fills the rest by count, so it holds for any
  // capacity above 1. Key 99 isn't used here, which makes its refusal a matter of space and not of
  // a duplicate; once key 2 is gone it fits.
  for (uint32_t key = 100; kit_object_property_count(body) < KIT_PROPERTY_CAPACITY; ++key) {
    ASSERT_TRUE(kit_object_add_property(body, key, key));
  }
  EXPECT_FALSE(kit_object_add_property(body, 99, 1));
  EXPECT_TRUE(kit_object_remove_property(body, 2));
  EXPECT_FALSE(kit_object_remove_property(body, 2));
  uint64_t value = 0;
  EXPECT_TRUE(kit_object_find_property(body, 100, &value));
  EXPECT_EQ(value, 100u);
  EXPECT_TRUE(kit_object_add_property(body, 99, 1));
  kit_object_remove_reference(body);
}

TEST_F(kit_test, bad_creation_records_are_refused_with_a_reason) {
  kit_shape* ball = sphere(1.0f);
  kit_body_info good = body_info(ball, {0, 0, 0});
  struct row {
    const char* name;
    kit_body_info info;
  } rows[] = {{"no shape", good},       {"unknown motion", good},   {"zero mass", good},
              {"not a rotation", good}, {"lopsided inertia", good}, {"negative moment", good}};
  // Each row is a copy of a valid record with one field spoiled, so a refusal can be put down to
  // that field. The lopsided row sets column[0].y without its mirror entry column[1].x, and the
  // rotation has length 2.
  rows[0].info.shape = nullptr;
  rows[1].info.motion_type = 2;
  rows[2].info.mass = 0.0f;
  rows[3].info.rotation = {0.0f, 0.0f, 0.0f, 2.0f};
  rows[4].info.inertia.column[0].y = 0.5f;
  rows[5].info.inertia.column[0].x = -1.0f;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(kit_body_create(r.info), KIT_NO_OBJECT);
    EXPECT_STRNE(kit_last_error(), "");
  }
  EXPECT_EQ(kit_shape_create_sphere(-1.0f), nullptr);
  EXPECT_EQ(kit_shape_create_box({NAN, 1, 1}, 0.0f), nullptr);
}

TEST_F(kit_test, the_kit_starts_once_and_stops_only_without_worlds) {
  // The fixture has already started the kit, so a second start has to be refused. Shutdown with a
  // world alive returns -1 and must leave the kit running, since the world is destroyed after it.
  EXPECT_FALSE(kit_system_init(kit_system_info{}));
  kit_world* w = kit_world_create(kit_world_info{});
  EXPECT_EQ(kit_system_shutdown(), -1);
  EXPECT_TRUE(kit_world_destroy(w));
  kit_world_info empty;
  // Setting the maximum to the minimum leaves the broad phase a region without any extent.
  empty.broad_phase_max = empty.broad_phase_min;
  EXPECT_EQ(kit_world_create(empty), nullptr);
}
