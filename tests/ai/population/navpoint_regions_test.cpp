// The pedestrian navpoint index: which navpoints seed entries, the full pool and its eviction, the
// query's fallback to the nearest network, the nearest free navpoint and the walking distances.
#include "ai/population/navpoint_regions.h"

#include <cfloat>

#include "tests/world/level_objects/road_fixture.h"

namespace {

class navpoint_regions_test : public road_world {
 protected:
  void SetUp() override {
    road_world::SetUp();
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    navpoint_regions_clear();
  }
  void TearDown() override {
    navpoint_regions_clear();
    local_player_set_handle(OBJECT_HANDLE_NONE);
    road_world::TearDown();
  }
  navpoint* ped(vector3 at, const std::vector<object_handle>& links = {}) {
    return point(at, NAVPOINT_PEDESTRIAN, links);
  }
  void player_at(const vector3& at) {
    if (!player_) player_ = create("test_probe", at, zone_);
    ASSERT_NE(player_, nullptr);
    player_->position = at;
    local_player_set_handle(player_->handle);
  }
  object* player_ = nullptr;
};

TEST_F(navpoint_regions_test, free_linked_pedestrian_points_seed_entries_spanning_their_free_neighbours) {
  navpoint* a = ped({0, 0, 0});
  navpoint* b = ped({10, 0, 0}, {a->handle});
  navpoint* c = ped({20, 0, 5}, {b->handle});
  ped({30, 0, 5}, {c->handle});
  navpoint* held = ped({20, 0, -8}, {c->handle});
  held->parent_handle = a->handle;  // attached to another object
  ped({-40, 0, 0});                 // no neighbours
  navpoint* patrol = point({-60, 0, 0}, NAVPOINT_PATROL);
  point({-70, 0, 0}, NAVPOINT_PATROL, {patrol->handle});
  navpoint_regions_zone_loaded(zone_);
  navpoint_regions_zone_loaded(zone_);  // a reload replaces the zone's entries
  ASSERT_EQ(navpoint_regions_count(), 2);
  const navpoint_region* found[4];
  ASSERT_EQ(navpoint_regions_query({-100, -1, -100}, {100, 1, 100}, found, 4), 2);
  EXPECT_EQ(found[0]->navpoint, a->handle);
  EXPECT_EQ(found[0]->zone, handle_zone_index(a->handle));
  EXPECT_FLOAT_EQ(found[0]->min.x, -1.0f);
  EXPECT_FLOAT_EQ(found[0]->max.x, 10.0f);  // the seed widened by 1, grown to its neighbour
  EXPECT_FLOAT_EQ(found[0]->min.y, -500.0f);
  EXPECT_FLOAT_EQ(found[0]->max.z, 1.0f);
  EXPECT_EQ(found[1]->navpoint, c->handle);
  EXPECT_FLOAT_EQ(found[1]->min.z, 0.0f);  // the held neighbour at z -8 does not grow the box
  EXPECT_FLOAT_EQ(found[1]->max.x, 30.0f);

  navpoint* list[8];
  EXPECT_EQ(navpoint_flood(found[1], list, 8, 7777u, true), 4);  // c, b, d, a: not the held one
  EXPECT_EQ(navpoint_flood(found[1], list, 8, 7778u, false), 5);
  EXPECT_EQ(navpoint_flood(found[1], list, 2, 7779u, false), 2);

  navpoint_regions_zone_dropped(zone_);
  EXPECT_EQ(navpoint_regions_count(), 0);
}

TEST_F(navpoint_regions_test, a_full_pool_gives_up_only_an_entry_beyond_1000_m_from_the_player) {
  for (int i = 0; i < NAVPOINT_REGIONS_MAX; ++i) {
    navpoint* a = ped({static_cast<float>(i) * 5.0f, 0, 0});
    ped({static_cast<float>(i) * 5.0f, 0, 3}, {a->handle});
  }
  world_zone* other = zone("terr_08_07");
  other->state = ZONE_STATE_OBJECTS_CREATED;
  prop_block block;
  place(&block, {0, 0, 50});
  add_buffer(&block, pk_navpoint_data, navpoint_data_bytes(NAVPOINT_DATA_VERSION, NAVPOINT_PEDESTRIAN));
  navpoint* first = navpoint_from_object(object_create(w_, class_id("navpoint"), &block, other, OBJECT_HANDLE_NONE));
  ASSERT_NE(first, nullptr);
  place(&block, {0, 0, 60});
  add_buffer(&block, pk_obj_links, handle_list({first->handle}));
  ASSERT_NE(object_create(w_, class_id("navpoint"), &block, other, OBJECT_HANDLE_NONE), nullptr);

  player_at({0, 0, 0});
  navpoint_regions_zone_loaded(zone_);
  ASSERT_EQ(navpoint_regions_count(), NAVPOINT_REGIONS_MAX);
  navpoint_regions_zone_loaded(other);
  EXPECT_EQ(navpoint_regions_count(), NAVPOINT_REGIONS_MAX);
  EXPECT_FALSE(navpoint_regions_any({-2, -1, 48}, {2, 1, 62}));

  player_at({2000, 0, 0});  // every entry is now beyond 1000 m: the farthest one goes
  navpoint_regions_zone_loaded(other);
  EXPECT_EQ(navpoint_regions_count(), NAVPOINT_REGIONS_MAX);
  EXPECT_TRUE(navpoint_regions_any({-2, -1, 48}, {2, 1, 62}));
  EXPECT_FALSE(navpoint_regions_any({-2, -1, -2}, {2, 1, 4}));  // the entry at x 0 was the farthest
}

TEST_F(navpoint_regions_test, a_box_beside_every_entry_finds_the_nearest_network_reaching_into_it) {
  navpoint* a = ped({0, 0, 0});
  navpoint* b = ped({10, 0, 0}, {a->handle});
  navpoint* held = ped({40, 0, 0}, {b->handle});
  held->parent_handle = a->handle;
  navpoint* far = ped({300, 0, 0});
  ped({310, 0, 0}, {far->handle});
  navpoint_regions_zone_loaded(zone_);
  const navpoint_region* found[4];
  ASSERT_EQ(navpoint_regions_query({38, -1, -2}, {42, 1, 2}, found, 4), 1);
  EXPECT_EQ(found[0]->navpoint, a->handle);
  EXPECT_EQ(navpoint_regions_query({150, -1, -2}, {160, 1, 2}, found, 4), 0);  // nothing of the network there

  navpoint* net[16];
  EXPECT_EQ(network_navpoints_in_box({38, -1, -2}, {42, 1, 2}, net, 16), 3);
  // The held navpoint is nearer, but only free ones count.
  EXPECT_EQ(navpoint_nearest_free({36, 0, 0}, 30.0f), b);
  EXPECT_EQ(navpoint_nearest_free({36, 0, 0}, 20.0f), nullptr);
  EXPECT_EQ(navpoint_nearest_free({305, 0, 1}, 6.0f)->handle, far->handle);
  EXPECT_EQ(navpoint_nearest_free({0, 0, 0}, -1.0f), nullptr);
}

TEST_F(navpoint_regions_test, walking_distances_follow_the_network_up_to_200_m_both_ways) {
  navpoint* root = ped({0, 0, 0});
  navpoint* a = ped({0, 0, 90}, {root->handle});
  navpoint* b = ped({90, 0, 90}, {a->handle});
  navpoint* c = ped({90, 0, 0}, {b->handle});  // 90 m straight, 270 m along the network
  navpoint* s1 = ped({-60, 0, 0}, {root->handle});
  navpoint* s2 = ped({-120, 0, 0}, {s1->handle});
  navpoint* s3 = ped({-200, 0, 0}, {s2->handle});  // 200 m along both: not under 200 straight
  navpoint_regions_zone_loaded(zone_);
  EXPECT_EQ(navpoint_walk_distance(root->handle), FLT_MAX);  // no table yet
  walk_distances_update_at({1, 0, 1});
  ASSERT_EQ(walk_distance_root(), root->handle);
  const struct {
    const navpoint* point;
    float distance;
  } rows[] = {{root, 0.0f}, {a, 90.0f}, {b, 180.0f}, {c, FLT_MAX}, {s1, 60.0f}, {s2, 120.0f}, {s3, FLT_MAX}};
  for (const auto& r : rows)
    EXPECT_FLOAT_EQ(navpoint_walk_distance(r.point->handle), r.distance) << r.point->position.x;
  EXPECT_EQ(walk_distance_table().count(), 5u);

  walk_distances_update_at({-119, 0, 0});  // a new nearest navpoint rebuilds the table from it
  EXPECT_EQ(walk_distance_root(), s2->handle);
  EXPECT_FLOAT_EQ(navpoint_walk_distance(root->handle), 120.0f);
  EXPECT_FLOAT_EQ(navpoint_walk_distance(s3->handle), 80.0f);
  EXPECT_EQ(navpoint_walk_distance(b->handle), FLT_MAX);
  walk_distances_update_at({5000, 0, 5000});  // nothing near: the table stays
  EXPECT_EQ(walk_distance_root(), s2->handle);
}

}  // namespace
