// The search bookkeeping: points handed out by score, reports and their timers, the pools' limits
// and ids, relocation, the trail and the acceptable cells, the cover choice's near refusal and the
// frame upkeep of participants and groups under a driven clock.
#include "ai/search/search_groups.h"

#include <gtest/gtest.h>

#include "ai/navigation/nav_point_queries.h"
#include "ai/search/search_helpers.h"
#include "tests/ai/search/search_scene.h"
#include "world/level_objects/cover_node.h"

namespace search_groups_cases {
namespace {

using search_testing::search_scene;
using awareness_testing::advance_ms;

// Drives the search pools through joins, reports and frame updates and checks the state each step
// leaves. search_join puts a searcher in the one group of its target and gives it a point; the id
// it returns leads to the participant, and through it to the point and the trail, while -1 means
// the join was refused. Time moves only when a test calls advance_ms, and lapsed participants,
// resting points and idle groups are dealt with in search_frame_update, so a test that passes a
// limit must also run an update to see its effect. The pools are global state, which the scene
// empties before and after each test of the fixture.
class search_groups_test : public search_scene {
 protected:
  search_point* point_of(int32_t participant) { return search_participant_point(participant); }
};

TEST(search_ids, index_and_serial_make_the_id_and_an_index_above_126_none) {
  struct row {
    int index;
    uint32_t serial;
    int32_t id;
  };
  // An id holds the index in its low seven bits and the serial above them: index 5 with serial 1
  // gives 5 + 128 = 133, and 126 with serial 2 gives 126 + 256 = 382. The last row has every
  // serial bit set and is negative as an int32_t, yet it is a valid id, so callers must compare
  // with -1 and not test for less than zero. Index 127 is barred because with a full serial it
  // would give exactly -1.
  const row rows[] = {
      {0, 0, 0}, {5, 1, 133}, {126, 2, 382}, {127, 0, -1}, {3, SEARCH_SERIAL_MASK, static_cast<int32_t>(0xffffff83u)}};
  for (const row& r : rows) EXPECT_EQ(search_id_make(r.index, r.serial), r.id) << r.index << " " << r.serial;
}

// Three searchers of one target: an empty location (0) before the house (0.3) before the location
// with a searcher (1); the taken house is never given again, the location is shared.
TEST_F(search_groups_test, points_go_to_the_least_crowded_and_a_taken_building_is_never_shared) {
  ASSERT_NE(house({3.0f, 0.0f, 0.0f}), nullptr);
  struct row {
    vector3 at;
    int kind;
    int searchers_after;
  };
  // Each row is one more searcher joining, so the order of the rows matters. The first takes the
  // empty location, the second the house, and the third and fourth fall back on the location
  // because the house is taken, which raises its count to 2 and then 3.
  const row rows[] = {{{-2.0f, 0.0f, 0.0f}, SEARCH_POINT_LOCATION, 1},
                      {{-3.0f, 0.0f, 0.0f}, SEARCH_POINT_BUILDING, 1},
                      {{-4.0f, 0.0f, 0.0f}, SEARCH_POINT_LOCATION, 2},
                      {{-5.0f, 0.0f, 0.0f}, SEARCH_POINT_LOCATION, 3}};
  for (const row& r : rows) {
    npc* n = searcher(r.at);
    ASSERT_NE(n, nullptr);
    const int32_t id = search_join(n, target_);
    ASSERT_NE(id, -1) << r.at.x;
    const search_point* p = point_of(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, r.kind) << r.at.x;
    EXPECT_EQ(p->searchers, r.searchers_after) << r.at.x;
    EXPECT_EQ(p->state, SEARCH_POINT_TAKEN);
  }
  EXPECT_EQ(search_groups_used(), 1) << "one group per target";
  // Four joins still use two points, the location and the house, since sharing adds a searcher to
  // a point and not another point.
  EXPECT_EQ(search_points_used(), 2);
  EXPECT_EQ(search_stats_get().most_participants, 4);
}

TEST_F(search_groups_test, outcome_0_rests_the_point_20_s_and_ends_the_participant_next_frame) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  const int32_t id = search_join(n, target_);
  search_point* p = point_of(id);
  ASSERT_NE(p, nullptr);
  // The id is kept because the report clears the participant's link to its point; afterwards the
  // point can be found only by its own id.
  const int32_t point_id = p->id;
  ASSERT_TRUE(search_report(id, SEARCH_REPORT_SEARCHED));
  EXPECT_EQ(p->state, SEARCH_POINT_SEARCHED);
  // The link goes at once, but the participant's record stays until the next update.
  EXPECT_EQ(search_participant_from_id(id)->point, -1);
  search_frame_update();
  EXPECT_EQ(search_participant_from_id(id), nullptr) << "ended in the next frame";
  EXPECT_FALSE(search_report(id, SEARCH_REPORT_ALIVE)) << "a stale id";
  npc* second = searcher({-3.0f, 0.0f, 0.0f});
  EXPECT_EQ(search_join(second, target_), -1) << "the only point rests";
  // The two advances straddle the limit: 19.9 s after the report the point still rests, and 20.1 s
  // after it the point is open again.
  advance_ms(SEARCH_POINT_SEARCHED_MS - 100);
  search_frame_update();
  EXPECT_EQ(search_point_from_id(point_id)->state, SEARCH_POINT_SEARCHED);
  advance_ms(200);
  search_frame_update();
  EXPECT_EQ(search_point_from_id(point_id)->state, SEARCH_POINT_OPEN);
  EXPECT_NE(search_join(second, target_), -1);
}

TEST_F(search_groups_test, outcome_1_finishes_the_point_while_it_is_referenced) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  const int32_t id = search_join(n, target_);
  search_point* p = point_of(id);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(search_report(id, SEARCH_REPORT_FINISHED));
  EXPECT_EQ(p->state, SEARCH_POINT_FINISHED);
  // With no running timer there is nothing to reopen the point, unlike the 20 s rest of a searched
  // one.
  EXPECT_FALSE(timestamp_valid(p->state_timer));
  // No update runs in these 60 s, so the participant has not ended and the group's idle time has
  // not begun. The update below does both, which leaves the group in place for the join that
  // follows.
  advance_ms(60000);
  npc* other = searcher({-3.0f, 0.0f, 0.0f});
  search_frame_update();
  ASSERT_EQ(search_groups_used(), 1) << "the group waits 5 s empty";
  EXPECT_EQ(search_join(other, target_), -1) << "a finished point is not given out";
  EXPECT_EQ(p->state, SEARCH_POINT_FINISHED);
}

TEST_F(search_groups_test, the_26th_searcher_is_refused_and_a_reused_slot_resolves_to_none) {
  int32_t first = -1;
  for (int i = 0; i < SEARCH_PARTICIPANTS_MAX; ++i) {
    // No house stands in this test, so all the searchers share the location and only the
    // participant pool can refuse one.
    npc* n = searcher({-2.0f - 0.1f * i, 0.0f, -5.0f});
    ASSERT_NE(n, nullptr) << i;
    const int32_t id = search_join(n, target_);
    ASSERT_NE(id, -1) << i;
    if (i == 0) first = id;
  }
  EXPECT_EQ(search_join(searcher({-8.0f, 0.0f, 0.0f}), target_), -1);
  search_participant* p = search_participant_from_id(first);
  ASSERT_NE(p, nullptr);
  // The first searcher dies: its slot goes to the next searcher under a new serial.
  npc_from_handle(p->npc)->hit_points = 0.0f;
  search_frame_update();
  EXPECT_EQ(search_participant_from_id(first), nullptr);
  // The refused searcher took no slot, so the dead one's slot is the only free one and the new id
  // must reuse its index.
  const int32_t again = search_join(searcher({-9.0f, 0.0f, 0.0f}), target_);
  ASSERT_NE(again, -1);
  // The low seven bits are the slot's index; the ids differ only in the serial above them.
  EXPECT_EQ(again & 0x7f, first & 0x7f) << "the same slot";
  EXPECT_NE(again, first);
  EXPECT_EQ(search_participant_from_id(first), nullptr) << "the old id names nothing";
}

TEST_F(search_groups_test, the_centre_moves_only_15_m_closer_and_not_twice_within_10_s) {
  // The target stands 30 m from the centre.
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  ASSERT_NE(search_join(n, target_), -1);
  search_group* g = search_group_of_target(target_->handle);
  ASSERT_NE(g, nullptr);
  // The waiting time is passed first, so that the refusal in the first row can come only from the
  // distance.
  advance_ms(SEARCH_RELOCATION_MS + 10);
  struct row {
    float z;
    bool moves;
    const char* why;
  };
  // The centre starts at the origin, 30 m from the target. A centre at z = 10 is 20 m away, a gain
  // of 10 m, and is refused; z = 15 is 15 m away, a gain of exactly 15 m, and is taken. Moving on
  // to z = 30 gains 15 m again, so there only the timer refuses it, as the repeat after the wait
  // shows.
  const row rows[] = {{10.0f, false, "10 m closer"}, {15.0f, true, "15 m closer"}, {30.0f, false, "within 10 s"}};
  for (const row& r : rows) {
    const vector3 before = g->centre;
    EXPECT_EQ(search_group_relocate(g, origin_ + vector3{0.0f, 0.0f, r.z}), r.moves) << r.why;
    EXPECT_EQ(g->centre.z != before.z, r.moves) << r.why;
  }
  // No update runs in this test, so the searcher is not dropped although more than 15 s pass
  // without a keep-alive.
  advance_ms(SEARCH_RELOCATION_MS + 10);
  EXPECT_TRUE(search_group_relocate(g, origin_ + vector3{0.0f, 0.0f, 30.0f}));
  const search_point* held = search_participant_point(search_participant_of_npc(n->handle)->id);
  ASSERT_NE(held, nullptr) << "a point lives while a searcher holds it";
  for (int i = 0; i < g->point_count; ++i) EXPECT_NE(g->points[i], held->id) << "but the group no longer lists it";
}

TEST_F(search_groups_test, the_trail_keeps_8_spots_and_cells_near_them_or_beyond_50_m_are_refused) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  const int32_t id = search_join(n, target_);
  ASSERT_NE(id, -1);
  // The spots lie at x = 0, 4, ... 36. Ten pushes into eight places drop x = 0 and x = 4, so the
  // oldest spot left is at x = 8.
  for (int i = 0; i < 10; ++i) search_trail_push(id, origin_ + vector3{4.0f * i, 0.0f, -20.0f});
  const search_participant* p = search_participant_from_id(id);
  EXPECT_EQ(p->trail_count, SEARCH_TRAIL_MAX);
  EXPECT_FLOAT_EQ(p->trail[p->trail_newest].x, origin_.x + 36.0f);
  const search_group* g = search_group_of_target(target_->handle);
  struct row {
    vector3 at;
    bool acceptable;
    const char* why;
  };
  // The first row lies about 41 m from the centre, within range, so it is the trail that refuses
  // it. The second is 8 m from the oldest spot kept, and the third is 10 m from the nearest one.
  const row rows[] = {{{36.0f, 0.0f, -20.0f}, false, "on the newest spot"},
                      {{0.0f, 0.0f, -20.0f}, true, "pushed out of the trail"},
                      {{20.0f, 0.0f, -10.0f}, true, "clear of the trail"},
                      {{0.0f, 0.0f, 55.0f}, false, "beyond 50 m of the centre"}};
  for (const row& r : rows) {
    nav_cell* cell = nav_find_nearest_cell(origin_ + r.at, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr);
    ASSERT_NE(cell, nullptr) << r.why;
    EXPECT_EQ(search_cell_acceptable(n, g, cell), r.acceptable) << r.why;
  }
}

TEST_F(search_groups_test, the_spot_walk_finds_a_spot_within_50_m_clear_of_the_trail) {
  npc* n = searcher({0.0f, 0.0f, 0.0f});
  const int32_t id = search_join(n, target_);
  ASSERT_NE(id, -1);
  // search_find_spot is given the npc and not the participant's id, so the id has to be set in the
  // npc's own search state first.
  n->ai_info->search.participant_id = id;
  vector3 view, spot;
  nav_cell* cell = nullptr;
  ASSERT_TRUE(search_find_spot(n, target_, &view, &spot, &cell));
  ASSERT_NE(cell, nullptr);
  const search_group* g = search_group_of_target(target_->handle);
  EXPECT_LE(vector3_distance(spot, g->centre), SEARCH_SPOT_RANGE + 2.0f);
  EXPECT_TRUE(search_cell_acceptable(n, g, cell));
  ASSERT_TRUE(search_set_spot(id, view, spot, cell, nullptr));
  EXPECT_EQ(search_participant_from_id(id)->trail_count, 1) << "the start goes on the empty trail";
  // Entry 0 of the trail is the start laid by search_set_spot; clearing the spot adds it as entry
  // 1, and the next spot found must keep its distance from that entry.
  search_clear_spot(id, spot);
  ASSERT_TRUE(search_find_spot(n, target_, &view, &spot, &cell));
  EXPECT_GT(vector3_distance(spot, search_participant_from_id(id)->trail[1]), SEARCH_TRAIL_EXCLUSION - 0.01f);
}

TEST_F(search_groups_test, no_cover_is_chosen_for_a_view_point_under_5_m) {
  npc* n = searcher({});
  // The node stands about halfway to the view point, so a null result comes from the short
  // distance and not from a scene without cover.
  place("cover_node", {0.0f, 0.0f, 2.5f});
  const vector3 view = n->position + vector3{0.0f, 0.0f, 4.9f};
  EXPECT_EQ(search_choose_cover(n, view, view, nullptr), nullptr);
}

TEST_F(search_groups_test, cover_nodes_in_sphere_with_capacity_1_stops_at_the_first) {
  for (float x : {1.0f, 2.0f, 3.0f}) ASSERT_NE(place("cover_node", {x, 0.0f, 0.0f}), nullptr) << thread_scratch_text();
  object_handle out[4] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  EXPECT_EQ(cover_nodes_in_sphere(origin_, 10.0f, out, 4, nullptr, nullptr), 3);
  const object_handle first = out[0];
  // The first query filled this entry, so it is reset to let the last check show that a capacity
  // of 1 leaves it alone.
  out[1] = OBJECT_HANDLE_NONE;
  EXPECT_EQ(cover_nodes_in_sphere(origin_, 10.0f, out, 1, nullptr, nullptr), 1);
  EXPECT_EQ(out[0], first);
  EXPECT_EQ(out[1], OBJECT_HANDLE_NONE) << "nothing written past the capacity";
}

TEST_F(search_groups_test, a_silent_participant_goes_after_15_s_and_an_empty_group_5_s_later) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  const int32_t id = search_join(n, target_);
  ASSERT_NE(id, -1);
  advance_ms(SEARCH_KEEP_ALIVE_MS - 100);
  search_frame_update();
  EXPECT_NE(search_participant_from_id(id), nullptr);
  advance_ms(200);
  search_frame_update();
  EXPECT_EQ(search_participant_from_id(id), nullptr) << "no keep-alive for 15 s";
  EXPECT_EQ(search_groups_used(), 1) << "the empty group arms its idle timer";
  advance_ms(SEARCH_GROUP_IDLE_MS + 100);
  search_frame_update();
  EXPECT_EQ(search_groups_used(), 0);
  search_frame_update();
  EXPECT_EQ(search_points_used(), 0) << "its points are freed once unlisted";
}

TEST_F(search_groups_test, a_searcher_joining_an_empty_group_keeps_it) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  const int32_t id = search_join(n, target_);
  ASSERT_TRUE(search_report(id, SEARCH_REPORT_FINISHED));
  search_frame_update();  // the participant ends; the group is empty and arms its idle timer
  ASSERT_EQ(search_groups_used(), 1);
  ASSERT_NE(house({3.0f, 0.0f, 0.0f}), nullptr);
  // These 10.1 s also exceed the group's 5 s idle time, but with no update before the join the
  // empty group is still there to be joined.
  advance_ms(SEARCH_RELOCATION_MS + 100);
  // The believed position lies 14 m from the target against 30 m for the old centre. The gain of
  // 16 m is enough for the join to move the group, and without that the only point would be the
  // finished one.
  npc* second = searcher({-3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 16.0f});
  ASSERT_NE(search_join(second, target_), -1) << "the relocated group offers new points";
  // Each turn lets a whole idle time pass, 15 s in all. The report comes before the update so that
  // the searcher's own keep-alive does not run out.
  for (int i = 0; i < 3; ++i) {
    advance_ms(SEARCH_GROUP_IDLE_MS);
    search_report(search_participant_of_npc(second->handle)->id, SEARCH_REPORT_ALIVE);
    search_frame_update();
  }
  EXPECT_EQ(search_groups_used(), 1) << "a joined group is not released on the idle timer";
  EXPECT_NE(search_participant_of_npc(second->handle), nullptr);
}

TEST_F(search_groups_test, a_group_whose_target_died_is_released_at_once) {
  npc* n = searcher({-2.0f, 0.0f, 0.0f});
  ASSERT_NE(search_join(n, target_), -1);
  target_->hit_points = 0.0f;
  search_frame_update();
  EXPECT_EQ(search_groups_used(), 0);
  // The first update releases the group; the participant and the points are checked after another
  // one, which finds them without it.
  search_frame_update();
  EXPECT_EQ(search_participants_used(), 0) << "its participant lost its group";
  EXPECT_EQ(search_points_used(), 0);
}

}  // namespace
}  // namespace search_groups_cases
