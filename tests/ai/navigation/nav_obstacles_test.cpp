// Navigation obstacles: the fixed table's handles, serials and reuse, who may register, the
// obstacle check's camera range, moving and moved tests, and the bounded per-frame pass.
#include "ai/navigation/nav_obstacles.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/navigation/nav_detour_footprints.h"
#include "tests/ai/nav_obstacle_fixture.h"

namespace {

// A handle packs the slot into its low 12 bits and the serial into the 20 bits above. For example,
// 0x3005 is slot 5 with serial 3. Twelve bits give 4096 slots, the number the first test fills.
constexpr uint32_t SLOT_MASK = 0xfff;

uint32_t slot_of(nav_obstacle_handle h) { return static_cast<uint32_t>(h) & SLOT_MASK; }
// The cast to unsigned makes the shift fill with zeros, so serials from 0x80000 up, which set bit
// 31, read back unchanged.
uint32_t serial_of(nav_obstacle_handle h) { return static_cast<uint32_t>(h) >> 12; }

TEST_F(nav_obstacle_test, a_full_table_refuses_and_released_slots_come_back_oldest_first) {
  nav_test_object* crate = make(OBJECT_TYPE_ITEM, {0, 0, 0});
  std::vector<nav_obstacle_handle> handles;
  // One crate fills the whole table: each call takes a slot of its own, even for an object that is
  // already registered.
  for (int i = 0; i < NAV_OBSTACLES_MAX; ++i) handles.push_back(nav_obstacle_register(crate->handle, -1));
  for (nav_obstacle_handle h : handles) ASSERT_NE(h, NAV_OBSTACLE_NONE);
  EXPECT_EQ(nav_obstacles().free_count(), 0);
  EXPECT_EQ(nav_obstacle_register(crate->handle, -1), NAV_OBSTACLE_NONE) << "the 4097th";
  // Two released slots: the one released first is taken first, under a new serial.
  nav_obstacle_unregister(handles[5]);
  nav_obstacle_unregister(handles[9]);
  EXPECT_EQ(nav_obstacles().free_count(), 2);
  // A last-in first-out free list would hand back slot 9 here, so the two slot checks together pin
  // the order.
  const nav_obstacle_handle again = nav_obstacle_register(crate->handle, -1);
  EXPECT_EQ(slot_of(again), slot_of(handles[5]));
  // The new serial is what tells an old copy of handles[5] apart from the registration now in that
  // slot.
  EXPECT_NE(serial_of(again), serial_of(handles[5]));
  EXPECT_EQ(slot_of(nav_obstacle_register(crate->handle, -1)), slot_of(handles[9]));
}

TEST_F(nav_obstacle_test, a_repeated_release_with_a_stale_handle_changes_nothing) {
  nav_test_object* crate = make(OBJECT_TYPE_ITEM, {0, 0, 0});
  const nav_obstacle_handle a = nav_obstacle_register(crate->handle, -1);
  const nav_obstacle_handle b = nav_obstacle_register(crate->handle, -1);
  const int free_before = nav_obstacles().free_count();
  nav_obstacle_unregister(a);
  EXPECT_EQ(nav_obstacles().free_count(), free_before + 1);
  // The slot's handle was cleared: the same copy again frees nothing a second time.
  nav_obstacle_unregister(a);
  EXPECT_EQ(nav_obstacles().free_count(), free_before + 1);
  // Counting from the free head must agree with the running count, which would not hold if a slot
  // were linked twice or counted without being linked.
  EXPECT_EQ(nav_obstacles().count(nav_obstacles().free_head()), nav_obstacles().free_count());
  EXPECT_FALSE(nav_obstacle_has_detour(a));
  EXPECT_NE(nav_obstacle_from_handle(b), nullptr) << "the other registration stays";
  nav_obstacle_unregister(NAV_OBSTACLE_NONE);
  EXPECT_EQ(nav_obstacles().free_count(), free_before + 1);
}

TEST_F(nav_obstacle_test, the_serial_wraps_to_zero_after_0xffffe_and_no_handle_is_minus_one) {
  nav_test_object* body = make(OBJECT_TYPE_HUMAN, {0, 0, 0});
  nav_obstacle_handle h = NAV_OBSTACLE_NONE;
  // The loop's last serial is NAV_OBSTACLE_SERIAL_END - 1, that is 0xffffe. Serial 0xfffff is left
  // out because with slot 0xfff it would give 0xffffffff, which is minus one.
  for (uint32_t i = 0; i < NAV_OBSTACLE_SERIAL_END; ++i) {
    h = nav_obstacle_register(body->handle, -1);
    ASSERT_NE(h, NAV_OBSTACLE_NONE) << i;
    // Released slots go to the back of the queue, so successive rounds use different slots, yet
    // the serial still rises by one each time. The counter therefore belongs to the table and not
    // to a slot.
    ASSERT_EQ(serial_of(h), i);
    nav_obstacle_unregister(h);
  }
  EXPECT_EQ(serial_of(h), 0xffffeu);
  h = nav_obstacle_register(body->handle, -1);
  EXPECT_EQ(serial_of(h), 0u) << "the 1,048,576th registration";
}

TEST_F(nav_obstacle_test, registration_refuses_what_cannot_block) {
  nav_test_object* human = make(OBJECT_TYPE_HUMAN, {0, 0, 0});
  nav_test_object* truck = make(OBJECT_TYPE_VEHICLE, {0, 0, 0});
  nav_test_object* other = make(4, {0, 0, 0});
  EXPECT_EQ(nav_obstacle_register(human->handle, 2), NAV_OBSTACLE_NONE) << "a part of a human";
  EXPECT_EQ(nav_obstacle_register(other->handle, -1), NAV_OBSTACLE_NONE) << "type 4 does not block";
  EXPECT_EQ(nav_obstacle_register(0x12345678u, -1), NAV_OBSTACLE_NONE) << "no such object";
  const nav_obstacle_handle part = nav_obstacle_register(truck->handle, 2);
  ASSERT_NE(part, NAV_OBSTACLE_NONE);
  EXPECT_EQ(nav_obstacle_from_handle(part)->part, 2);
  // In a multiplayer game nothing registers and the pass leaves what exists alone.
  nav_test_object* crate = make(OBJECT_TYPE_ITEM, {2, 0, 2});
  // This has to come before the mode bits are set, because registration is refused afterwards.
  const nav_obstacle_handle resting = nav_obstacle_register(crate->handle, -1);
  game_mode_set_bits(GAME_MODE_MULTIPLAYER_MASK);
  EXPECT_EQ(nav_obstacle_register(human->handle, -1), NAV_OBSTACLE_NONE);
  nav_obstacles_update();
  EXPECT_FALSE(nav_obstacle_has_detour(resting));
}

class nav_obstacle_mesh_test : public nav_obstacle_test {
 protected:
  // Flat ground at height 0 from -100 to 100 on both axes, in squares of 10. As a member it is
  // built before SetUp runs and destroyed after TearDown, so the mesh outlasts both.
  nav_test_zone mesh_{nav_grid{-100, -100, 100, 100, 10, 0}};
};

TEST_F(nav_obstacle_mesh_test, items_far_from_the_camera_get_no_detour_and_turrets_at_any_distance_do) {
  nav_test_object* far_crate = make(OBJECT_TYPE_ITEM, {70, 0, 0});
  nav_test_object* near_crate = make(OBJECT_TYPE_ITEM, {50, 0, 0});
  // The gun stands farther out than the crate that is refused, so only its type can explain its
  // detour.
  nav_test_object* far_gun = make(OBJECT_TYPE_TURRET, {90, 0, 0});
  const nav_obstacle_handle a = nav_obstacle_register(far_crate->handle, -1);
  const nav_obstacle_handle b = nav_obstacle_register(near_crate->handle, -1);
  const nav_obstacle_handle c = nav_obstacle_register(far_gun->handle, -1);
  nav_obstacles_update();
  EXPECT_FALSE(nav_obstacle_has_detour(a));
  EXPECT_EQ(nav_obstacle_from_handle(a)->state, NAV_OBSTACLE_FAR);
  EXPECT_TRUE(nav_obstacle_has_detour(b));
  EXPECT_TRUE(nav_obstacle_has_detour(c)) << "turrets have no camera range";
  // The camera comes close: the far crate gets its detour the next frame.
  camera_world_position_publish({60, 0, 0});
  nav_obstacles_update();
  EXPECT_TRUE(nav_obstacle_has_detour(a));
}

TEST_F(nav_obstacle_mesh_test, an_object_off_the_mesh_gets_no_detour) {
  nav_test_object* crate = make(OBJECT_TYPE_ITEM, {0, 5, 0});  // 4 above the grid: more than 1.9 below its box
  const nav_obstacle_handle h = nav_obstacle_register(crate->handle, -1);
  // No pass has run yet: registration alone leaves the record in this state.
  EXPECT_EQ(nav_obstacle_from_handle(h)->state, NAV_OBSTACLE_OFF_MESH);
  nav_obstacles_update();
  EXPECT_FALSE(nav_obstacle_has_detour(h));
  // The box reaches 1 below the position, so its bottom is now 0.5 above the grid, inside the 1.9
  // limit.
  crate->position = {0, 1.5f, 0};
  nav_obstacles_update();
  EXPECT_TRUE(nav_obstacle_has_detour(h)) << "moved 3.5 back within reach";
}

TEST_F(nav_obstacle_mesh_test, moved_0_4_keeps_the_detour_and_moved_0_5_gets_a_new_one_in_the_same_pass) {
  nav_test_object* crate = make(OBJECT_TYPE_ITEM, {10, 0, 10});
  const nav_obstacle_handle h = nav_obstacle_register(crate->handle, -1);
  nav_obstacles_update();
  ASSERT_TRUE(nav_obstacle_has_detour(h));
  const float x0 = detour_of(h)->box_min.x;
  crate->position.x = 10.4f;
  nav_obstacles_update();
  ASSERT_TRUE(nav_obstacle_has_detour(h));
  EXPECT_FLOAT_EQ(detour_of(h)->box_min.x, x0) << "the same footprint";
  // The move is measured from where the detour was built, not from the last pass: 10.5 is only 0.1
  // from the previous position but 0.5 from 10. Exactly 0.5 already counts as moved.
  crate->position.x = 10.5f;
  nav_obstacles_update();
  ASSERT_TRUE(nav_obstacle_has_detour(h));
  EXPECT_NEAR(detour_of(h)->box_min.x, x0 + 0.5f, 1e-4f) << "built again where it stands";
  EXPECT_FLOAT_EQ(nav_obstacle_from_handle(h)->last_position.x, 10.5f);
}

TEST_F(nav_obstacle_mesh_test, an_item_at_0_3_loses_its_detour_but_gets_one_while_it_has_none) {
  nav_test_object* crate = make(OBJECT_TYPE_ITEM, {0, 0, 0});
  // The value lies between the two limits, 0.05 with a detour and 0.4 without, so the outcome
  // depends on whether the crate has a detour at that moment.
  give_body(crate, 0.3f);
  const nav_obstacle_handle h = nav_obstacle_register(crate->handle, -1);
  nav_obstacles_update();
  EXPECT_TRUE(nav_obstacle_has_detour(h)) << "0.3 is not above 0.4 without a detour";
  nav_obstacles_update();
  EXPECT_FALSE(nav_obstacle_has_detour(h)) << "0.3 is above 0.05 with one";
  EXPECT_EQ(nav_obstacle_from_handle(h)->state, NAV_OBSTACLE_MOVING);
  // The last pass took the detour away, so the looser limit applies again and the crate gets a new
  // one. At a steady 0.3 it alternates from pass to pass.
  nav_obstacles_update();
  EXPECT_TRUE(nav_obstacle_has_detour(h));
}

TEST_F(nav_obstacle_mesh_test, a_vanished_object_is_unregistered_by_the_pass) {
  nav_test_object* crate = make(OBJECT_TYPE_ITEM, {0, 0, 0});
  const nav_obstacle_handle h = nav_obstacle_register(crate->handle, -1);
  nav_obstacles_update();
  ASSERT_TRUE(nav_obstacle_has_detour(h));
  // Read after the build, so the one extra free footprint at the end is the crate's own being
  // given back.
  const int detours_free = nav_detours().free_count();
  ASSERT_TRUE(object_destroy(crate, w_, false)) << message();
  // The pending delete must run first, so that the obstacle pass meets a handle whose object is
  // gone.
  world_run_pending(w_, PENDING_DELETE);
  nav_obstacles_update();
  EXPECT_EQ(nav_obstacle_from_handle(h), nullptr);
  EXPECT_EQ(nav_obstacles().free_count(), NAV_OBSTACLES_MAX);
  EXPECT_EQ(nav_detours().free_count(), detours_free + 1);
}

TEST_F(nav_obstacle_mesh_test, the_pass_examines_200_a_frame_and_resumes_where_it_stopped) {
  // 250 crates out of the camera's range: examined, never built.
  camera_world_position_publish({0, 0, -1000});
  std::vector<nav_obstacle_handle> handles;
  nav_test_object* crate = make(OBJECT_TYPE_ITEM, {0, 0, 0});
  for (int i = 0; i < 250; ++i) handles.push_back(nav_obstacle_register(crate->handle, -1));
  auto examined = [&] {
    int n = 0;
    // The FAR bit serves as the mark of a visit: a fresh record lacks it, and with the camera this
    // far away each visited crate gets it.
    for (nav_obstacle_handle h : handles) n += (nav_obstacle_from_handle(h)->state & NAV_OBSTACLE_FAR) != 0;
    return n;
  };
  nav_obstacles_update();
  EXPECT_EQ(examined(), 200);
  EXPECT_EQ(nav_obstacles().used_head(), slot_of(handles[200])) << "the walk stopped at the 201st";
  nav_obstacles_update();
  EXPECT_EQ(examined(), 250);
  // The second pass takes the 50 crates left, 200 to 249, then wraps round to 0 to 149 to use up
  // its 200, so the head rests at 150.
  EXPECT_EQ(nav_obstacles().used_head(), slot_of(handles[150])) << "from the 201st round to the 151st";
}

TEST_F(nav_obstacle_mesh_test, the_pass_stops_after_eleven_builds) {
  std::vector<nav_obstacle_handle> handles;
  // Fifteen separate crates, 3 apart, end at x = 42, nearer than the crate at 50 that was in range
  // above, so distance holds none back.
  for (int i = 0; i < 15; ++i)
    handles.push_back(nav_obstacle_register(make(OBJECT_TYPE_ITEM, {3.0f * i, 0, 0})->handle, -1));
  auto built = [&] {
    int n = 0;
    for (nav_obstacle_handle h : handles) n += nav_obstacle_has_detour(h);
    return n;
  };
  nav_obstacles_update();
  EXPECT_EQ(built(), 11);
  // The head rests on the twelfth crate, so the next pass begins with those still without a
  // detour.
  EXPECT_EQ(nav_obstacles().used_head(), slot_of(handles[11]));
  nav_obstacles_update();
  // Crates 11 to 14 need four builds, well under the limit, and the first eleven keep their
  // detours: 11 + 4 = 15.
  EXPECT_EQ(built(), 15);
}

}  // namespace
