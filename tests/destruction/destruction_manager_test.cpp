/*
 * Checks the timed upkeep of buildings and the pool of rubble areas. The building tests load a
 * grid, place a building, move the game clock by hand and call destruction_manager_update, then
 * read the flags or counters it changed. The rubble tests call the rubble functions directly and
 * count nav blockers to see that areas and navigation stay in step. The hooks are global state, so
 * the fixture connects them before each test and resets them afterwards.
 */
#include "destruction/destruction_manager.h"

#include <gtest/gtest.h>

#include "ai/navigation/nav_blockers.h"
#include "destruction/collision_requests.h"
#include "tests/destruction/building_scene.h"
#include "world/nav_hooks.h"

namespace {

class destruction_manager_test : public building_scene {
 protected:
  // The base scene is set up first, then the three blocker hooks are pointed at the real blocker
  // table, so nav_blocker_count() reflects what the rubble code creates and frees.
  void SetUp() override {
    building_scene::SetUp();
    // The navigation's blocker table behind the world's navigation hooks.
    nav_hooks& nav = nav_hooks_get();
    nav.blocker_create = [](const vector3& min, const vector3& max, const matrix33& orientation, const vector3& at,
                            bool wide) -> void* { return nav_blocker_create(min, max, orientation, at, wide); };
    // The world side holds a blocker as void*, so refresh and free cast it back to the nav_blocker
    // that blocker_create returned.
    nav.blocker_refresh = [](void* b, const vector3& min, const vector3& max, bool wide) {
      nav_blocker_refresh(static_cast<nav_blocker*>(b), min, max, wide);
    };
    nav.blocker_free = [](void* b) { nav_blocker_free(static_cast<nav_blocker*>(b)); };
  }
  // Undoes the hooks before the base scene goes, so that the collision hooks one test installs do
  // not carry over into the next.
  void TearDown() override {
    collision_request_hooks_install(nullptr);
    nav_hooks_reset();
    building_scene::TearDown();
  }
  // Both clock arguments get the same amount, 1000 units for each millisecond.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }
  // Builds a record outside the pool, marked in use, so rubble_area_mergeable can be tried without
  // adding anything.
  static rubble_area area(vector3 min, vector3 max, matrix33 orientation = {}, vector3 at = {}) {
    rubble_area r;
    r.flags = RUBBLE_IN_USE;
    r.box_min = min;
    r.box_max = max;
    r.orientation = orientation;
    r.position = at;
    return r;
  }
};

TEST_F(destruction_manager_test, heavy_flags_last_by_weight_and_motion) {
  ASSERT_NE(load_grid("heavy", 2, 1, 1), nullptr);
  zvk_mover* m = building("heavy", {0, 0, 0}, 901);
  ASSERT_NE(m, nullptr);
  // Static because the hooks are lambdas without captures, which can reach these values only
  // through static storage.
  static int mtype = 0;
  static float mass = 0.0f;
  collision_request_hooks hooks;
  hooks.mtype = [](object*) { return mtype; };
  hooks.shape_mass = [](object*) { return mass; };
  hooks.apply_heavy = building_apply_heavy;
  collision_request_hooks_install(&hooks);
  struct row {
    int mtype;
    int heavy_class;
    int64_t lasts_ms;
  };
  // The lifetime depends on motion type and weight: type 1 keeps heavy for 10 s and very heavy for
  // 30 s, while type 0 keeps heavy for 3 s.
  for (const row& r :
       {row{1, SHAPE_HEAVY, 10000}, row{1, SHAPE_HEAVY | SHAPE_VERY_HEAVY, 30000}, row{0, SHAPE_HEAVY, 3000}}) {
    mtype = r.mtype;
    building_set_heavy(m, r.heavy_class);
    EXPECT_TRUE(m->shape->flags & SHAPE_HEAVY);
    // Brackets the expiry by 100 ms on each side: for 10000 the updates run at 9900, where the
    // flag must still be set, and at 10100, where both weight flags must be gone.
    advance_ms(r.lasts_ms - 100);
    destruction_manager_update();
    EXPECT_TRUE(m->shape->flags & SHAPE_HEAVY) << r.lasts_ms;
    advance_ms(200);
    destruction_manager_update();
    EXPECT_FALSE(m->shape->flags & (SHAPE_HEAVY | SHAPE_VERY_HEAVY)) << r.lasts_ms;
  }
}

TEST_F(destruction_manager_test, a_very_heavy_falling_building_is_sliced_only_with_many_pieces) {
  static int slices = 0;
  // The static outlives a test run, so it is cleared here for repeated runs in one process.
  slices = 0;
  destruction_manager_hooks_get().building_slice = [](zvk_mover*, const vector3&) { ++slices; };
  ASSERT_NE(load_grid("big", 10, 15, 1), nullptr);
  ASSERT_NE(load_grid("small", 10, 10, 1), nullptr);
  zvk_mover* big = building("big", {0, 0, 0}, 902);
  zvk_mover* small = building("small", {0, 0, 20}, 903);
  ASSERT_TRUE(big && small);
  for (zvk_mover* m : {big, small}) {
    m->mtype = 1;
    // The last argument is the delay before slicing: the update at 1000 ms is too early for 1500,
    // the one at 1600 ms is past it.
    building_apply_heavy(m, SHAPE_HEAVY | SHAPE_VERY_HEAVY, 30000, 1500);
  }
  advance_ms(1000);
  destruction_manager_update();
  EXPECT_EQ(slices, 0);
  advance_ms(600);
  destruction_manager_update();
  EXPECT_EQ(slices, 1) << "150 pieces: sliced; 100: never";
  // The small building has no slice pending either, so a later update has no time left to act on.
  EXPECT_FALSE(timestamp_valid(building_runtime_find(small)->slice_time));
}

TEST_F(destruction_manager_test, rubble_areas_merge_when_aligned_and_small) {
  // A quarter turn about the y axis. It keeps the box's shape, so in the second row orientation
  // alone decides the refusal.
  const matrix33 turned{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  struct row {
    rubble_area r;
    vector3 min, max;
    matrix33 orientation;
    bool mergeable;
  };
  // In the first row the boxes overlap and their union runs from 0 to 3 on x and z, which is small
  // enough to merge.
  const row rows[] = {
      {area({0, 0, 0}, {2, 1, 2}), {1, 0, 1}, {3, 1, 3}, {}, true},
      {area({0, 0, 0}, {2, 1, 2}), {1, 0, 1}, {3, 1, 3}, turned, false},
      {area({0, 0, 0}, {2, 1, 2}), {3, 0, 0}, {4, 1, 1}, {}, false},       // apart
      {area({0, 0, 0}, {3, 1, 3}), {2, 0, 2}, {5, 1, 5}, {}, false},       // the union reaches 5
      {area({0, 0, 0}, {10, 1, 10}), {2, 0, 2}, {3, 1, 3}, {}, true},      // inside a larger one
      {area({0, 0, 0}, {10, 0.5f, 10}), {2, 0, 2}, {3, 1, 3}, {}, false},  // but twice its thickness
  };
  for (const row& r : rows)
    EXPECT_EQ(rubble_area_mergeable(r.r, r.min, r.max, r.orientation, {}, false), r.mergeable)
        << r.min.x << " " << r.max.x;

  // Adding does not merge, so the count is 3 until rubble_area_frame runs. The first two areas
  // then join, and the turned one stays on its own.
  rubble_area_add({0, 0, 0}, {2, 1, 2}, {}, {}, false, true);
  rubble_area_add({1, 0, 1}, {3, 1, 3}, {}, {}, false, false);
  rubble_area_add({1, 0, 1}, {3, 1, 3}, turned, {}, false, false);
  EXPECT_EQ(rubble_area_count(), 3);
  for (int i = 0; i < 3; ++i) rubble_area_frame();
  EXPECT_EQ(rubble_area_count(), 2);
  const rubble_area* merged = rubble_area_at(0);
  ASSERT_NE(merged, nullptr);
  // The record in slot 0 grew from 2 to the union's edge at 3.
  EXPECT_EQ(merged->box_max.x, 3.0f);
  EXPECT_FALSE(merged->flags & RUBBLE_MARKED) << "kept only when both have it";
  EXPECT_EQ(nav_blocker_count(), 2) << "each merged area blocks the navigation";
  // Releasing the areas must also free their blockers, and it happens while the fixture's
  // blocker_free hook is still connected.
  rubble_areas_release();
  EXPECT_EQ(nav_blocker_count(), 0);
}

TEST_F(destruction_manager_test, a_full_rubble_pool_gives_up_its_oldest_area) {
  for (int i = 0; i < RUBBLE_AREA_POOL_SIZE; ++i) {
    rubble_area_add({0, 0, 0}, {1, 1, 1}, {}, {static_cast<float>(10 * i), 0, 0}, false, false);
    // Each area gets its own time, which makes the first one added the oldest beyond doubt.
    advance_ms(1);
  }
  EXPECT_EQ(rubble_area_count(), RUBBLE_AREA_POOL_SIZE);
  rubble_area_add({0, 0, 0}, {1, 1, 1}, {}, {-50, 0, 0}, false, false);
  EXPECT_EQ(rubble_area_count(), RUBBLE_AREA_POOL_SIZE);
  // Slot 0 held the area at x = 0. The new one takes over that record, so the count stays at the
  // pool size.
  EXPECT_EQ(rubble_area_at(0)->position.x, -50.0f) << "the oldest record was reused";
  rubble_areas_release();
}

TEST_F(destruction_manager_test, motion_type_tables_and_fast_debris) {
  // For motion type 1 the filter also depends on the weight flag: 0x00060029 with SHAPE_HEAVY,
  // 0x00000028 without.
  EXPECT_EQ(mover_collision_filter_for_motion_type(1, SHAPE_HEAVY), 0x00060029u);
  EXPECT_EQ(mover_collision_filter_for_motion_type(1, 0), 0x00000028u);
  EXPECT_EQ(mover_collision_filter_for_motion_type(0, 0), 0x00080027u);
  EXPECT_EQ(mover_collision_filter_for_motion_type(9, 0), 0x00060016u);
  EXPECT_EQ(mover_quality_for_motion_type(1), 1);
  EXPECT_EQ(mover_quality_for_motion_type(5), 5);
  EXPECT_EQ(mover_quality_for_motion_type(6), 0);
  zvk_mover debris;
  debris.mover_flags = MOVER_DEBRIS;
  EXPECT_TRUE(general_mover_is_fast(&debris, {0, 11, 0}, 10.0f, 1.0f));
  EXPECT_FALSE(general_mover_is_fast(&debris, {0, 9, 0}, 10.0f, 1.0f));
  // The rebuilt-box flag outweighs speed: the same 11 that counted as fast against the limit of 10
  // no longer does.
  debris.mover_flags |= MOVER_LOCAL_BOX_REBUILT;
  EXPECT_FALSE(general_mover_is_fast(&debris, {0, 11, 0}, 10.0f, 1.0f)) << "a large piece";
}

TEST_F(destruction_manager_test, the_update_runs_the_stress_pass_and_the_install_fills_the_hooks) {
  EXPECT_NE(zvk_mover_hooks_get().dynamic_links_restore, nullptr);
  ASSERT_NE(load_grid("hall", 2, 2, 1), nullptr);
  zvk_mover* m = building("hall", {0, 0, 0}, 904);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(stress_register(m, false, false));
  destruction_manager_update();
  EXPECT_EQ(stress_current(), m) << "picked in the first update";
  m->shape->flags |= SHAPE_REMOVAL_PENDING;
  // Both the shape and the piece are marked, and one update must clear both.
  m->shape->state->pieces[1].flags |= PIECE_STATE_REMOVE;
  destruction_manager_update();
  EXPECT_FALSE(m->shape->flags & SHAPE_REMOVAL_PENDING);
  EXPECT_FALSE(m->shape->state->pieces[1].flags & PIECE_STATE_REMOVE);
  // Unregistering also drops the building as the current one, so the stress pass keeps no pointer
  // to it after the test.
  stress_unregister(m);
  EXPECT_EQ(stress_current(), nullptr);
}

}  // namespace
