// The reservation groups over the fake type sets: room per group, owners, group 0, the package
// bank, refused releases and the player's vehicle slot.
#include "ai/population/spawn_reservations.h"

#include "tests/ai/population/spawn_fixture.h"

using namespace spawn_fake;

TEST_F(spawn_test, a_group_of_one_holding_a_type_has_no_room_left) {
  // Group 3 has room for one type, so the first reservation uses it up and even the same owner, 5,
  // is refused a second.
  ASSERT_TRUE(spawn_reservation_human_type(&human_types[0], 3, 5));
  EXPECT_EQ(spawn_reservation_available(3, 5), 0);
  EXPECT_FALSE(spawn_reservation_human_type(&human_types[1], 3, 5));
  EXPECT_EQ(spawn_reservation_used(spawn_reservation_group_get(3)), 1);
}

TEST_F(spawn_test, an_owned_group_gives_room_only_to_its_owner) {
  ASSERT_TRUE(spawn_reservation_claim_human_type(&human_types[0], 4, 14));
  EXPECT_EQ(spawn_reservation_available(4, 16), 0);
  // Without a package group 4 counts nine places, so one claimed type leaves its owner 8. Anyone
  // else sees 0, because the claim also made 14 the group's owner.
  EXPECT_EQ(spawn_reservation_available(4, 14), 8);
  EXPECT_FALSE(spawn_reservation_human_type(&human_types[1], 4, 16));
  // An owned group reports 0 here although it holds a type.
  EXPECT_EQ(spawn_reservation_used_if_shared(4), 0);
  // The lock takes away the room even for the owner. It is global state, so it is lifted again
  // before the test ends.
  spawn_types_set_locked(true);
  EXPECT_EQ(spawn_reservation_available(4, 14), 0);
  spawn_types_set_locked(false);
}

TEST_F(spawn_test, indices_outside_1_to_16_mean_group_0_where_nothing_is_reserved) {
  // 17 is one past the last group and -3 lies below the first; both fall back to group 0, which
  // has no room.
  for (int index : {0, 17, -3}) {
    EXPECT_EQ(spawn_reservation_group_get(index), spawn_reservation_group_get(0)) << index;
    EXPECT_EQ(spawn_reservation_available(index, 0), 0) << index;
    EXPECT_FALSE(spawn_reservation_human_type(&human_types[0], index, 0)) << index;
    EXPECT_FALSE(spawn_reservation_vehicle_type(&vehicle_types[2], index, 0)) << index;
  }
  EXPECT_EQ(g_refs[0], 0);
}

TEST_F(spawn_test, a_package_world_uses_the_package_counts) {
  struct count_case {
    int package;
    int group;
    int count;
  };
  // Package -1 selects the counts used without a package. Package 2 lowers group 4 from 9 to 7 and
  // raises group 6 from 2 to 4.
  for (const count_case& c : {count_case{-1, 4, 9}, count_case{-1, 6, 2}, count_case{2, 4, 7}, count_case{2, 6, 4}}) {
    spawn_reservations_set_package(c.package);
    EXPECT_EQ(spawn_reservation_available(c.group, 0), c.count) << c.package << " " << c.group;
  }
  spawn_reservations_set_package(-1);
}

TEST_F(spawn_test, a_release_by_another_owner_or_an_owner_above_21_changes_nothing) {
  ASSERT_TRUE(spawn_reservation_claim_human_type(&human_types[0], 5, 18));
  for (int owner : {22, 17, -1}) {
    // The owner comes first here and the group second, the reverse of the reserving calls.
    spawn_reservation_release(owner, 5);
    EXPECT_EQ(spawn_reservation_group_get(5)->owner, 18) << owner;
    EXPECT_TRUE(spawn_type_record_held(h(0))) << owner;
  }
  spawn_reservation_release(18, 5);
  EXPECT_EQ(spawn_reservation_group_get(5)->owner, 0);
  EXPECT_FALSE(spawn_type_record_held(h(0)));
  // The release ends the hold but does not unload the type, which stays present as pending.
  EXPECT_TRUE(spawn_type_record_present(h(0)));
}

TEST_F(spawn_test, taking_the_player_vehicle_slot_moves_user_10) {
  ASSERT_TRUE(spawn_reservation_take_player_vehicle(&vehicle_types[2]));
  EXPECT_TRUE(spawn_reservation_player_vehicle_held(&vehicle_types[2]));
  ASSERT_TRUE(spawn_reservation_take_player_vehicle(&vehicle_types[3]));
  EXPECT_TRUE(spawn_reservation_player_vehicle_held(&vehicle_types[3]));
  // The slot's former type loses its hold but stays loaded.
  EXPECT_FALSE(spawn_type_record_held(v(2)));
  EXPECT_TRUE(spawn_type_vehicle_present(&vehicle_types[2]));
  EXPECT_FALSE(spawn_reservation_take_player_vehicle(nullptr));
}

TEST_F(spawn_test, a_vehicle_reservation_makes_way_in_its_family) {
  ASSERT_TRUE(spawn_reservation_vehicle_type(&vehicle_types[0], 11, 0));
  // Type 0 is now loaded but unheld. It shares a family with type 1, so it has to go before type 1
  // can be loaded.
  spawn_reservation_release(0, 11);
  EXPECT_TRUE(spawn_reservation_vehicle_type(&vehicle_types[1], 12, 0));
  EXPECT_FALSE(spawn_type_vehicle_present(&vehicle_types[0]));
}

TEST_F(spawn_test, a_reservation_from_a_list_prefers_a_loaded_type_and_evicts_for_a_new_one) {
  ASSERT_TRUE(spawn_type_keep_pending(humans(), h(9)));
  const character_info* list[] = {&human_types[8], &human_types[9], &human_types[10]};
  ASSERT_TRUE(spawn_reservation_claim_human_from_list(list, 3, 21));
  EXPECT_TRUE(spawn_type_record_held(h(9)));
  EXPECT_EQ(spawn_reservation_group_get(7)->owner, 21);
  EXPECT_FALSE(spawn_reservation_human_from_list(20, list, 3));
  // Type 9 is pending again after this release. Together with the types acquired next it fills the
  // loaded list, and as the one unheld type it is the one that makes way for type 35.
  spawn_reservation_release(21, 7);
  // A full loaded list: the farthest pending type goes for the drawn one.
  for (int i = 11; i < 11 + SPAWN_TYPE_HUMAN_LOADED - 1; ++i) ASSERT_TRUE(spawn_type_acquire(humans(), h(i), 1));
  const character_info* fresh[] = {&human_types[35]};
  ASSERT_TRUE(spawn_reservation_human_from_list(0, fresh, 1));
  EXPECT_TRUE(spawn_type_record_held(h(35)));
  EXPECT_FALSE(spawn_type_record_present(h(9)));
}
