// The navigation repair after destruction under a driven clock: the three passes at 3, 9 and
// 27 s, two volumes a frame and none after a breach, the full queue, volumes taken away by the
// destruction code, links blocked through a wall piece, roads restricted and closed by rubble, and
// a building's removal freeing the volumes inside it.
#include "ai/navigation/nav_repair_queue.h"

#include <gtest/gtest.h>

#include "app/match_state.h"
#include "base/clock.h"
#include "destruction/destroyed_volumes.h"
#include "services/script_services.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/script_event_ids.h"

namespace nav_repair_cases {
namespace {

void advance_ms(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }

int g_event_38 = 0;
uint32_t g_event_handle = 0;

// An object of a fixed world box, as a building's box at its removal.
class box_object : public object {
 public:
  const char* get_class_name() override { return "test_box"; }
  void release() override {}
  void get_world_bbox(vector3* min, vector3* max) override {
    *min = box_min;
    *max = box_max;
  }
  vector3 box_min, box_max;
};

class nav_repair_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    game_clock_reset();
    g_multi_match = multi_match_state{};
    nav_repair_queue_clear();
    destroyed_volumes_clear();
    g_event_38 = 0;
    script_services_get().raise_event = [](int event, uint32_t a, uint32_t) {
      if (event == SCRIPT_EVENT_BRIDGE_UNUSABLE) ++g_event_38, g_event_handle = a;
    };
  }
  void TearDown() override {
    nav_repair_queue_clear();
    destroyed_volumes_clear();
    script_services_reset();
    road_world::TearDown();
  }
  // A volume of the box at the world origin, unturned, queued.
  static int32_t queue(const vector3& min, const vector3& max, uint32_t flags = 0) {
    const int32_t id = destroyed_volume_create(min, max, matrix33{}, vector3{}, flags);
    EXPECT_NE(id, DESTROYED_VOLUME_NONE) << thread_scratch_text();
    EXPECT_TRUE(nav_repair_enqueue(id)) << thread_scratch_text();
    return id;
  }
  // A small piece: no breach is tried for it.
  static int32_t small_piece(float x = 100.0f) { return queue({x, 0, 0}, {x + 1, 1, 1}); }
  static uint8_t flags_of(int32_t volume) {
    const nav_repair_entry* e = nav_repair_entry_of(volume);
    return e ? e->flags : 0xff;
  }
  static bool blocked(const navpoint* from, const navpoint* to) {
    for (int i = 0; i < from->link_count; ++i)
      if (from->links[i] == to) return (from->link_flags[i] & NAVPOINT_LINK_DESTROYED) != 0;
    return false;
  }
};

TEST_F(nav_repair_test, a_volume_is_processed_at_3_9_and_27_seconds_after_it_was_queued_then_leaves_the_queue) {
  const int32_t v = small_piece();
  struct step {
    int advance_ms;
    uint8_t flags;  // 0xff: no longer queued
  };
  const step steps[] = {
      {2999, 0},
      {1, NAV_REPAIR_PROCESSED | NAV_REPAIR_FIRST_DONE},
      {5999, NAV_REPAIR_PROCESSED | NAV_REPAIR_FIRST_DONE},
      {1, NAV_REPAIR_PROCESSED | NAV_REPAIR_FIRST_DONE | NAV_REPAIR_SECOND_DONE},
      {17999, NAV_REPAIR_PROCESSED | NAV_REPAIR_FIRST_DONE | NAV_REPAIR_SECOND_DONE},
      {1, 0xff},
  };
  int at = 0;
  for (const step& s : steps) {
    advance_ms(s.advance_ms);
    at += s.advance_ms;
    nav_repair_update();
    EXPECT_EQ(flags_of(v), s.flags) << "at " << at << " ms";
  }
  // The volume itself stays with the destruction code.
  EXPECT_NE(destroyed_volume_from_id(v), nullptr);
  EXPECT_EQ(destroyed_volume_from_id(v)->queue_entry, -1);
  // Queued again, its three passes start over.
  EXPECT_TRUE(nav_repair_enqueue(v));
  advance_ms(3000);
  nav_repair_update();
  EXPECT_EQ(flags_of(v), NAV_REPAIR_PROCESSED | NAV_REPAIR_FIRST_DONE);
}

TEST_F(nav_repair_test, two_volumes_a_frame_and_none_after_a_breach_update) {
  const int32_t a = small_piece(100), b = small_piece(110), c = small_piece(120);
  advance_ms(3000);
  nav_repair_update();
  EXPECT_TRUE(flags_of(a) & NAV_REPAIR_FIRST_DONE);
  EXPECT_TRUE(flags_of(b) & NAV_REPAIR_FIRST_DONE);
  EXPECT_EQ(flags_of(c), 0);
  nav_repair_update();
  EXPECT_TRUE(flags_of(c) & NAV_REPAIR_FIRST_DONE);
  // A wide hole (2 across) runs the breach update, which ends the frame.
  const int32_t wide = queue({200, 0, 0}, {202, 3, 0.3f});
  const int32_t after = small_piece(130);
  advance_ms(3000);
  nav_repair_update();
  EXPECT_TRUE(flags_of(wide) & NAV_REPAIR_PROCESSED);
  EXPECT_EQ(flags_of(after), 0);
  // Nothing in a match.
  g_multi_match.network_mode = 1;
  nav_repair_update();
  EXPECT_EQ(flags_of(after), 0);
  EXPECT_FALSE(nav_repair_enqueue(after));
  g_multi_match = multi_match_state{};
}

TEST_F(nav_repair_test, a_full_queue_drops_its_oldest_and_a_volume_taken_away_frees_its_entry) {
  int32_t ids[NAV_REPAIR_QUEUE_CAPACITY + 1];
  for (int i = 0; i <= NAV_REPAIR_QUEUE_CAPACITY; ++i) ids[i] = small_piece(100.0f + 2.0f * static_cast<float>(i));
  EXPECT_EQ(nav_repair_queue_count(), NAV_REPAIR_QUEUE_CAPACITY);
  EXPECT_EQ(nav_repair_entry_of(ids[0]), nullptr);
  EXPECT_EQ(destroyed_volume_from_id(ids[0])->queue_entry, -1);
  EXPECT_NE(nav_repair_entry_of(ids[NAV_REPAIR_QUEUE_CAPACITY]), nullptr);
  // The destruction code frees a queued volume and reuses its slot: the entry holds only the old id,
  // resolves it to nothing and lets go without touching the new record.
  ASSERT_TRUE(destroyed_volume_free(ids[1]));
  const int32_t reused = destroyed_volume_create({-50, 0, 0}, {-49, 1, 1}, matrix33{}, vector3{}, 0);
  EXPECT_EQ(reused & 0xffff, ids[1] & 0xffff);
  EXPECT_NE(reused, ids[1]);
  advance_ms(3000);
  nav_repair_update();
  EXPECT_EQ(nav_repair_entry_of(ids[1]), nullptr);
  EXPECT_EQ(destroyed_volume_from_id(reused)->queue_entry, -1);
  EXPECT_EQ(nav_repair_queue_count(), NAV_REPAIR_QUEUE_CAPACITY - 1);
}

TEST_F(nav_repair_test, links_through_a_wall_piece_and_close_beside_it_are_blocked_both_ways) {
  // A wall piece 1 thick in x, 4 wide in z and 3 high at the origin.
  struct link_case {
    float z;       // the link runs along x at this z
    float radius;  // both navpoints' radius
    uint8_t kind;
    bool blocked;
  };
  const link_case cases[] = {
      {0.0f, 0.5f, NAVPOINT_PATH, true},         // through the piece
      {2.2f, 0.5f, NAVPOINT_PATH, true},         // 0.2 beside: 0.1 + 0.5 reaches it
      {2.2f, 0.15f, NAVPOINT_PATH, true},        // 0.1 + 0.15 reaches it
      {2.2f, 0.05f, NAVPOINT_PATH, false},       // 0.1 + 0.05 does not
      {0.0f, 0.5f, NAVPOINT_TRANSITION, false},  // transitions are left alone
  };
  for (const link_case& c : cases) {
    navpoint* a = point({-2, 0.5f, c.z}, c.kind);
    navpoint* b = point({2, 0.5f, c.z}, NAVPOINT_PATH, {a->handle});
    ASSERT_TRUE(a && b && navpoint_linked(a, b));
    a->outer_radius = b->outer_radius = c.radius;
    destroyed_volume v;
    v.local_min = {-0.5f, 0, -2};
    v.local_max = {0.5f, 3, 2};
    nav_block_navpoint_links(v);
    EXPECT_EQ(blocked(a, b), c.blocked) << "z " << c.z << " radius " << c.radius;
    EXPECT_EQ(blocked(b, a), c.blocked) << "z " << c.z << " radius " << c.radius;
    object_destroy(a, w_, false);
    object_destroy(b, w_, false);
  }
}

TEST_F(nav_repair_test, rubble_over_one_edge_restricts_a_segment_and_over_both_closes_it_once) {
  object_path_road* road = straight(-20, 20, 0);  // half-width 4; its left edge at z = 4
  ASSERT_NE(road, nullptr);
  destroyed_volume left;
  left.local_min = {-1, 0, 3};
  left.local_max = {1, 2, 5};
  left.flags = DESTROYED_VOLUME_RUBBLE;
  EXPECT_EQ(nav_block_roads(left), 1);
  EXPECT_EQ(path_road_get_link_kind(road, 0), 2);
  EXPECT_EQ(g_event_38, 0);
  destroyed_volume right = left;
  right.local_min = {-1, 0, -5};
  right.local_max = {1, 2, -3};
  EXPECT_EQ(nav_block_roads(right), 1);
  EXPECT_EQ(path_road_get_link_kind(road, 0), 3);
  EXPECT_EQ(g_event_38, 1);
  // A closed segment is left alone: the event is raised once.
  EXPECT_EQ(nav_block_roads(right), 0);
  EXPECT_EQ(g_event_38, 1);
  // Rubble more than 2.5 above the road, or off to the side, changes nothing.
  object_path_road* other = straight(-20, 20, 50);
  destroyed_volume high = left;
  high.position = {0, 3, 50};
  destroyed_volume aside = left;
  aside.position = {0, 0, 55};
  EXPECT_EQ(nav_block_roads(high) + nav_block_roads(aside), 0);
  EXPECT_EQ(path_road_get_link_kind(other, 0), 0);
}

TEST_F(nav_repair_test, a_removed_building_frees_processed_volumes_at_once_and_the_others_after_their_next_pass) {
  const int32_t processed = small_piece(100);
  advance_ms(3000);
  nav_repair_update();
  const int32_t waiting = small_piece(102);
  const int32_t unqueued = destroyed_volume_create({104, 0, 0}, {105, 1, 1}, matrix33{}, vector3{}, 0);
  const int32_t outside = small_piece(300);
  box_object building;
  building.box_min = {99, -1, -1};
  building.box_max = {110, 5, 5};
  const int before = destroyed_volume_count();
  nav_repair_object_removed(&building);
  EXPECT_EQ(destroyed_volume_from_id(processed), nullptr);
  EXPECT_EQ(nav_repair_entry_of(processed), nullptr);
  EXPECT_EQ(destroyed_volume_from_id(unqueued), nullptr);
  EXPECT_EQ(destroyed_volume_count(), before - 2);
  EXPECT_TRUE(flags_of(waiting) & NAV_REPAIR_FREE_VOLUME);
  EXPECT_EQ(flags_of(outside) & NAV_REPAIR_FREE_VOLUME, 0);
  advance_ms(3000);
  nav_repair_update();
  EXPECT_EQ(destroyed_volume_from_id(waiting), nullptr);
  EXPECT_EQ(nav_repair_entry_of(waiting), nullptr);
  EXPECT_NE(destroyed_volume_from_id(outside), nullptr);
  // The game's end empties the queue.
  nav_repair_queue_clear();
  EXPECT_EQ(nav_repair_queue_count(), 0);
  EXPECT_EQ(destroyed_volume_from_id(outside)->queue_entry, -1);
}

}  // namespace
}  // namespace nav_repair_cases
