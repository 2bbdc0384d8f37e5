// The spawn type sets over fake containers and objects under a driven clock: references taken once,
// the loaded list's room, users refused, families, pending types and their eviction, the poll's
// grace and failures (never the player's vehicle), the lock, the release at exit and the trim.
#include "ai/population/spawn_types.h"

#include "tests/ai/population/spawn_fixture.h"

using namespace spawn_fake;

TEST_F(spawn_test, acquiring_twice_takes_one_container_reference) {
  EXPECT_TRUE(spawn_type_acquire(humans(), h(0), 4));
  EXPECT_TRUE(spawn_type_acquire(humans(), h(0), 4));
  EXPECT_TRUE(spawn_type_acquire(humans(), h(0), 5));
  // The reference belongs to the loaded type, not to its users: a repeated user and a second user
  // add none.
  EXPECT_EQ(g_refs[0], 1);
  EXPECT_EQ(spawn_type_set_loaded_count(humans()), 1);
  EXPECT_TRUE(spawn_type_human_held(&human_types[0]));
  // A container that refuses the reference leaves the type idle.
  g_refuse[1] = true;
  EXPECT_FALSE(spawn_type_acquire(humans(), h(1), 4));
  EXPECT_FALSE(spawn_type_record_present(h(1)));
}

TEST_F(spawn_test, a_full_loaded_list_refuses_new_types_but_not_listed_ones) {
  // Users run from 1 to 16, so the index is wrapped to stay in range while the list fills.
  for (int i = 0; i < SPAWN_TYPE_HUMAN_LOADED; ++i) ASSERT_TRUE(spawn_type_acquire(humans(), h(i), 1 + i % 16));
  EXPECT_FALSE(spawn_type_acquire(humans(), h(17), 1));
  EXPECT_FALSE(spawn_type_keep_pending(humans(), h(17)));
  // Type 3 is already in the list, so another user needs no further room and the count stays the
  // same.
  EXPECT_TRUE(spawn_type_acquire(humans(), h(3), 9));
  EXPECT_EQ(spawn_type_set_loaded_count(humans()), SPAWN_TYPE_HUMAN_LOADED);
}

TEST_F(spawn_test, users_outside_1_to_16_a_wrong_set_and_no_record_are_refused) {
  struct refused_case {
    spawn_type_set* set;
    int type;
    int user;
  };
  for (const refused_case& c :
       {refused_case{humans(), 0, 0}, refused_case{humans(), 0, 17}, refused_case{humans(), 0, -1},
        refused_case{vehicles(), 0, 3}, refused_case{humans(), -1, 3}}) {
    // A type of -1 stands for a missing record. The vehicles() case hands a human record to the
    // wrong set.
    spawn_type_record* record = c.type >= 0 ? h(c.type) : nullptr;
    EXPECT_FALSE(spawn_type_acquire(c.set, record, c.user)) << c.user;
  }
  // A refused call must leave nothing behind, neither a container reference nor a place in the
  // loaded list.
  EXPECT_EQ(g_refs[0], 0);
  EXPECT_EQ(spawn_type_set_loaded_count(humans()), 0);
}

TEST_F(spawn_test, two_vehicle_types_of_one_family_cannot_both_be_loaded) {
  // Vehicle types 0 and 1 share a family; type 2 has none and so conflicts with neither.
  ASSERT_TRUE(spawn_type_acquire(vehicles(), v(0), 11));
  EXPECT_TRUE(spawn_type_vehicle_family_conflict(&vehicle_types[1]));
  EXPECT_FALSE(spawn_type_acquire(vehicles(), v(1), 12));
  EXPECT_FALSE(spawn_type_keep_pending(vehicles(), v(1)));
  EXPECT_TRUE(spawn_type_acquire(vehicles(), v(2), 12));  // no family
  // Making way drops the other type of the family; then the type can be taken.
  EXPECT_TRUE(spawn_type_vehicle_family_evict(&vehicle_types[1]));
  // User 11 still held type 0, so making way drops a held type as well as a pending one.
  EXPECT_FALSE(spawn_type_vehicle_present(&vehicle_types[0]));
  EXPECT_TRUE(spawn_type_acquire(vehicles(), v(1), 12));
  // Vehicle containers follow the human ones in the fake arrays, hence the HUMANS offset.
  EXPECT_EQ(g_refs[HUMANS + 0], 0);
}

TEST_F(spawn_test, a_released_type_stays_pending_until_no_object_of_it_is_left) {
  ASSERT_TRUE(spawn_type_acquire(humans(), h(2), 4));
  g_objects.push_back({101, SPAWN_TYPE_KIND_HUMAN, 2, 25.0f});
  // Losing its last user makes the type pending: it keeps its place in the list and its container
  // reference.
  spawn_type_release_user(humans(), h(2), 4);
  EXPECT_FALSE(spawn_type_record_held(h(2)));
  EXPECT_TRUE(spawn_type_record_present(h(2)));
  spawn_type_evict_unused(humans());
  // An object of the type still exists, so the eviction passes it over. With the objects cleared,
  // the same call drops the type and its reference.
  EXPECT_TRUE(spawn_type_record_present(h(2)));
  EXPECT_EQ(g_refs[2], 1);
  g_objects.clear();
  spawn_type_evict_unused(humans());
  EXPECT_FALSE(spawn_type_record_present(h(2)));
  EXPECT_EQ(g_refs[2], 0);
  EXPECT_EQ(spawn_type_set_loaded_count(humans()), 0);
}

TEST_F(spawn_test, the_poll_drops_an_untaken_loaded_container_after_one_second) {
  // The container is loaded but no user has taken the type, so the poll lets it stay only for the
  // grace time.
  g_state[5] = STREAM2_LOADED;
  advance_ms(999);
  spawn_type_set_poll(humans());
  EXPECT_TRUE(timestamp_valid(h(5)->grace_until));
  g_objects.push_back({55, SPAWN_TYPE_KIND_HUMAN, 5, 1.0f});
  // This brings the clock to 1001 ms. The poll at 999 ms did not restart the grace, or object 55
  // would survive the next one.
  advance_ms(2);
  spawn_type_set_poll(humans());
  EXPECT_EQ(g_destroyed, std::vector<object_handle>{55});
  // A taken type is kept however long it lasts.
  ASSERT_TRUE(spawn_type_acquire(humans(), h(6), 3));
  g_state[6] = STREAM2_LOADED;
  advance_ms(5000);
  spawn_type_set_poll(humans());
  EXPECT_TRUE(spawn_type_human_ready(&human_types[6]));
}

TEST_F(spawn_test, a_failed_container_drops_its_type_with_its_objects_but_never_the_players_vehicle) {
  // User 10 is the player's vehicle slot; user 11 is an ordinary group.
  ASSERT_TRUE(spawn_type_acquire(vehicles(), v(3), 10));
  ASSERT_TRUE(spawn_type_acquire(vehicles(), v(4), 11));
  g_objects = {{7, SPAWN_TYPE_KIND_VEHICLE, HUMANS + 3, 4.0f},
               {8, SPAWN_TYPE_KIND_VEHICLE, HUMANS + 4, 4.0f},
               {9, SPAWN_TYPE_KIND_VEHICLE, HUMANS + 4, 9.0f}};
  g_player = 1;
  // The player sits in object 7, of type 3. Both containers fail, but type 3 is spared while type
  // 4 loses objects 8 and 9 and its reference.
  g_player_vehicle = 7;
  g_state[HUMANS + 3] = STREAM2_FAILED;
  g_state[HUMANS + 4] = STREAM2_FAILED;
  spawn_type_set_poll(vehicles());
  EXPECT_EQ(g_destroyed, (std::vector<object_handle>{8, 9}));
  EXPECT_FALSE(spawn_type_vehicle_present(&vehicle_types[4]));
  EXPECT_EQ(g_refs[HUMANS + 4], 0);
  EXPECT_TRUE(spawn_type_vehicle_present(&vehicle_types[3]));
  // Once the player left it, the vehicle goes with its type.
  g_player_vehicle = OBJECT_HANDLE_NONE;
  // The container is still marked failed, so the next poll comes back to the type and no longer
  // finds a reason to keep it.
  spawn_type_set_poll(vehicles());
  EXPECT_EQ(g_destroyed.back(), 7u);
  EXPECT_FALSE(spawn_type_vehicle_present(&vehicle_types[3]));
}

TEST_F(spawn_test, the_farthest_pending_types_go_first_unused_ones_before_all) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(spawn_type_keep_pending(humans(), h(i)));
  ASSERT_TRUE(spawn_type_acquire(humans(), h(3), 2));
  // Type 2 has no object, type 1 is at 400 and type 0 at 100, which makes the order of eviction 2,
  // 1, 0.
  g_objects = {{20, SPAWN_TYPE_KIND_HUMAN, 0, 100.0f}, {21, SPAWN_TYPE_KIND_HUMAN, 1, 400.0f}};
  EXPECT_EQ(spawn_type_evict_farthest(humans(), 1), 1);
  EXPECT_FALSE(spawn_type_record_present(h(2)));  // no object: goes first
  EXPECT_EQ(spawn_type_evict_farthest(humans(), 1), 1);
  EXPECT_FALSE(spawn_type_record_present(h(1)));
  EXPECT_TRUE(spawn_type_record_present(h(0)));
  // Five are asked for but one goes: type 0 is the last pending type, and the held type 3 does not
  // count.
  EXPECT_EQ(spawn_type_evict_farthest(humans(), 5), 1);
  EXPECT_TRUE(spawn_type_record_held(h(3)));  // held types never go
}

TEST_F(spawn_test, while_locked_users_change_nothing) {
  ASSERT_TRUE(spawn_type_acquire(humans(), h(0), 4));
  spawn_types_set_locked(true);
  EXPECT_FALSE(spawn_type_acquire(humans(), h(1), 4));
  EXPECT_FALSE(spawn_type_keep_pending(humans(), h(2)));
  // Under the lock releases are ignored too, not just new users, so type 0 keeps its user.
  spawn_type_release_user(humans(), h(0), 4);
  spawn_type_keep_only_user(humans(), 5);
  // Users are a bit mask with bit n for user n, so user 4 alone reads as 16.
  EXPECT_EQ(h(0)->users, 1u << 4);
  EXPECT_EQ(spawn_type_set_loaded_count(humans()), 1);
  spawn_types_set_locked(false);
}

TEST_F(spawn_test, keeping_one_user_makes_the_others_pending) {
  ASSERT_TRUE(spawn_type_acquire(humans(), h(0), 4));
  ASSERT_TRUE(spawn_type_acquire(humans(), h(1), 4));
  ASSERT_TRUE(spawn_type_acquire(humans(), h(1), 5));
  // Type 1 loses user 4 but stays held through user 5. Type 0 had user 4 alone, so it becomes
  // pending and is not unloaded.
  spawn_type_keep_only_user(humans(), 5);
  EXPECT_EQ(spawn_type_count_with_user(humans(), 4), 0);
  EXPECT_EQ(spawn_type_first_with_user(humans(), 5), h(1));
  EXPECT_TRUE(spawn_type_record_present(h(0)));
  EXPECT_FALSE(spawn_type_record_held(h(0)));
}

TEST_F(spawn_test, releasing_all_drops_every_reference_and_the_trim_removes_package_types) {
  ASSERT_TRUE(spawn_type_acquire(humans(), h(0), 4));
  ASSERT_TRUE(spawn_type_keep_pending(humans(), h(1)));
  ASSERT_TRUE(spawn_type_acquire(vehicles(), v(2), 10));
  g_player_vehicle = 30;
  g_objects = {{30, SPAWN_TYPE_KIND_VEHICLE, HUMANS + 2, 0.0f}};
  // Covers a held type, a pending one and the type of the player's vehicle: releasing all makes no
  // exception for any of them.
  for (spawn_type_set* set : {humans(), vehicles()}) spawn_type_set_release_all(set);
  for (int i = 0; i < CONTAINERS; ++i) EXPECT_EQ(g_refs[i], 0) << i;
  EXPECT_EQ(spawn_type_set_loaded_count(humans()) + spawn_type_set_loaded_count(vehicles()), 0);
  // The references go, but the objects are left alone, unlike when the poll drops a type.
  EXPECT_TRUE(g_destroyed.empty());

  const int before = humans()->records.count;
  // Remembers the present record counts; the trim later cuts back to them, so types registered
  // after this call are the package's.
  spawn_types_mark_for_package();
  const int added = spawn_type_register_human(container(50));
  ASSERT_EQ(added, before);
  ASSERT_TRUE(spawn_type_acquire(humans(), &humans()->records.items[added], 4));
  // The package type is still held by user 4. The trim has to give back its reference and its
  // place in the loaded list along with the record.
  spawn_types_trim();
  EXPECT_EQ(humans()->records.count, before);
  EXPECT_EQ(g_refs[50], 0);
  EXPECT_EQ(spawn_type_set_loaded_count(humans()), 0);
}
