// Vehicle cover nodes: spots over ledges, what blocks a spot, and a vehicle whose spots no longer
// match its nodes (the pacing is the vehicles' pass's, tested with it).
#include "vehicles/vehicle_cover_nodes.h"
#include "base/clock.h"
#include "tests/vehicles/object/vehicle_fixture.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "world/level_objects/cover_node.h"

namespace {

float g_ground = 0.0f;
bool ground(float, float, float* out) {
  *out = g_ground;
  return true;
}
bool never_blocked(const vector3&, const object*) { return false; }

class vehicle_cover_nodes_test : public vehicle_world_test {
 protected:
  void SetUp() override {
    vehicle_world_test::SetUp();
    g_ground = 0.0f;
    vehicle_cover_queries_get().terrain_height = ground;
    vehicle_cover_queries_get().spot_blocked = never_blocked;
    for (int i = 0; i < 3; ++i) {
      vehicle_cover_node spot;
      spot.offset = {2.0f * static_cast<float>(i) - 2.0f, 0.0f, 2.5f};
      spot.direction = {0.0f, 0.0f, -1.0f};
      spot.flags = VEHICLE_COVER_NODE | VEHICLE_COVER_CROUCHING | VEHICLE_COVER_FIRE_LEFT;
      spot.def_left = spot.def_right = 80.0f;
      bounded_array_push(&entry_.nodes, spot);
    }
  }
  void TearDown() override {
    vehicle_cover_queries_reset();
    vehicle_world_test::TearDown();
  }
  // A car standing at the origin with the three spots.
  vehicle* car(const vector3& at = {0.0f, 0.0f, 0.0f}) {
    vehicle* v = make("automobile", "test_car", at);
    EXPECT_NE(v, nullptr) << message();
    if (v) v->info->cover = &entry_;
    return v;
  }
  vehicle_cover_info entry_;
};

TEST_F(vehicle_cover_nodes_test, a_spot_over_a_ledge_gets_no_node_and_a_node_stands_on_the_terrain) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  g_ground = -0.31f;
  EXPECT_EQ(vehicle_cover_create_node(entry_.nodes.items[0], v), OBJECT_HANDLE_NONE);
  EXPECT_TRUE(vehicle_cover_created_this_frame());
  g_ground = -0.29f;
  cover_node* node = cover_node_from_handle(vehicle_cover_create_node(entry_.nodes.items[0], v));
  ASSERT_NE(node, nullptr) << message();
  EXPECT_NEAR(node->position.y, -0.29f, 1e-5f);
  EXPECT_EQ(node->parent_handle, v->handle);
  EXPECT_EQ(node->state_flags & COVER_NODE_LOW, COVER_NODE_LOW);
  EXPECT_EQ(node->firing_flags & COVER_FIRE_ANY, COVER_FIRE_LEFT);
  EXPECT_EQ(node->def_left, 80);
  EXPECT_NEAR(node->orientation.forward.z, -1.0f, 1e-5f);
}

TEST_F(vehicle_cover_nodes_test, humans_items_zones_and_the_vehicle_itself_leave_a_spot_free_and_a_crate_blocks_it) {
  vehicle* v = car();
  object* human = create("npc", {}, zone_);
  object* item = create("item", {}, zone_);
  object* crate = probe({}, zone_);
  ASSERT_TRUE(v && human && item && crate);
  EXPECT_FALSE(vehicle_cover_object_blocks(human, v));
  EXPECT_FALSE(vehicle_cover_object_blocks(item, v));
  EXPECT_FALSE(vehicle_cover_object_blocks(v, v));
  EXPECT_TRUE(vehicle_cover_object_blocks(crate, v));
}

// Each spot placed in turn, one a frame, as the vehicles' pass does.
void place_every_spot(vehicle* v, const vehicle_cover_info& entry) {
  for (int i = 0; i < entry.nodes.count; ++i) {
    vehicle_cover_frame_begin();
    vehicle_cover_place_node(v, entry.nodes.items[i]);
  }
}

TEST_F(vehicle_cover_nodes_test, a_vehicle_whose_spots_no_longer_match_loses_its_nodes_and_waits_to_rebuild) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  place_every_spot(v, entry_);
  ASSERT_EQ(v->cover_node_count, 3);
  const object_handle first = v->cover_nodes[0];
  // One node moves away from its spot: the spot finds no node while every spot has one.
  object_from_handle(v->cover_nodes[0])->position.x += 5.0f;
  vehicle_cover_frame_begin();
  vehicle_cover_place_node(v, entry_.nodes.items[0]);
  EXPECT_EQ(v->cover_node_count, 0);
  const object* gone = object_from_handle(first);
  EXPECT_TRUE(!gone || gone->is_being_destroyed());
  EXPECT_TRUE(timestamp_valid(v->cover_wait_time));
  game_clock_advance(1400000, 1400000);
  EXPECT_FALSE(timestamp_elapsed(v->cover_wait_time));
  game_clock_advance(200000, 200000);
  EXPECT_TRUE(timestamp_elapsed(v->cover_wait_time));
  place_every_spot(v, entry_);
  EXPECT_EQ(v->cover_node_count, 3);
  // A node something now blocks goes at the next check of its spot.
  vehicle_cover_queries_get().spot_blocked = [](const vector3&, const object*) { return true; };
  vehicle_cover_frame_begin();
  vehicle_cover_place_node(v, entry_.nodes.items[0]);
  EXPECT_EQ(v->cover_node_count, 2);
}

}  // namespace
