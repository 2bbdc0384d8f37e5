// Squads asked for near the player: a far request stands, a near one goes to the ring (vehicles
// prefer a road, squads on foot a spawn node, else a free cell), the place is kept per team and
// travel mode while the player stays within 10 m, and the road walk follows junctions and faces
// the squad back along the road toward the player.
#include "ai/campaign/squad_placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/navigation/nav_point_queries.h"
#include "base/xtbl.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/nav_fixture.h"
#include "tests/ai/squad_scene.h"
#include "tests/world/level_objects/road_fixture.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/nav_mesh_records.h"

namespace squad_placement_cases {
namespace {

constexpr int32_t VIZ = 1;
constexpr int32_t GUERRILLAS = 0;

class squad_placement_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    road_network_wiring_install_hooks();
    path_roads_world_load();
    goal_scenes::squad_scene_definitions_load();
    xml_node* t = xtbl_open_text(
        "<root><Table><Vehicle_Spawn_Group><Name>cars</Name><Vehicle>car</Vehicle></Vehicle_Spawn_Group></Table>"
        "</root>");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(spawn_vehicle_groups_load_from(t), 1);
    xtbl_close(t);
    squad_placement_caches_clear();
  }
  void TearDown() override {
    mesh_.reset();
    squad_placement_caches_clear();
    squad_tables_clear();
    awareness_test::TearDown();
    nav_hooks_reset();
  }
  // A road through the offsets from the origin, with its junctions.
  object_path_road* road(const std::vector<vector3>& offsets, const std::vector<road_junction_spec>& junctions = {}) {
    std::vector<road_node_spec> nodes;
    for (const vector3& o : offsets) nodes.push_back({origin_ + o, {0.0f, 0.0f, 0.0f}, 4.0f});
    prop_block block;
    road_block(&block, nodes, junctions);
    object_path_road* r =
        path_road_from_object(object_create(w_, object_type_id("object_path_road"), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(r, nullptr) << thread_scratch_text();
    return r;
  }
  // A squad spawn node of the VIZ squad "pair", with the car group when `with_vehicle`.
  object_squad_spawn_node* node(vector3 offset, bool with_vehicle) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, origin_ + offset, matrix33());
    prop_block_add_string("pair", &block, pk_squad_def);
    if (with_vehicle) {
      const uint8_t yes = 1;
      prop_block_set_value(&block, pk_squad_vehicle.hash, &yes, 1);
      prop_block_add_string("cars", &block, pk_vehicle_type);
    }
    object_squad_spawn_node* n = squad_spawn_node_from_object(
        object_create(w_, object_type_id("object_squad_spawn_node"), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(n, nullptr) << thread_scratch_text();
    return n;
  }
  // Walkable ground of 10 m squares 340 m across around the origin.
  void ground() {
    mesh_ = std::make_unique<nav_test_zone>(
        nav_grid{origin_.x - 170.0f, origin_.z - 170.0f, origin_.x + 170.0f, origin_.z + 170.0f, 10.0f, 0.0f});
  }
  bool place(vector3 player, int32_t team, vector3 requested, bool with_vehicles, squad_placement* out,
             const matrix33& facing = matrix33{}) {
    return squad_placement_near(origin_ + player, team, origin_ + requested, with_vehicles, out, facing);
  }
  float from_player(const squad_placement& p, vector3 player = {}) const {
    return vector3_distance(p.position, origin_ + player);
  }
  std::unique_ptr<nav_test_zone> mesh_;
};

TEST_F(squad_placement_test, a_request_far_enough_from_the_player_stands_as_asked) {
  matrix33 facing;
  matrix33_from_direction(facing, vector3{1.0f, 0.0f, 0.0f});
  struct {
    vector3 requested;
    bool with_vehicles;
  } const cases[] = {{{100.0f, 0.0f, 0.0f}, false}, {{0.0f, 0.0f, 151.0f}, true}};
  for (const auto& c : cases) {
    squad_placement p;
    ASSERT_TRUE(place({}, VIZ, c.requested, c.with_vehicles, &p, facing)) << c.with_vehicles;
    EXPECT_NEAR(vector3_distance(p.position, origin_ + c.requested), 0.0f, 1e-4f);
    EXPECT_TRUE(matrix33_nearly_equal(p.orientation, facing, 1e-6f));
    EXPECT_EQ(p.node, nullptr);
    EXPECT_EQ(p.road, nullptr);
  }
  EXPECT_EQ(squad_placement_searches(), 0);
  squad_placement p;
  p.position = origin_;
  EXPECT_FALSE(place({}, 4, {100.0f, 0.0f, 0.0f}, false, &p)) << "teams are 0..3";
  EXPECT_FALSE(place({}, -1, {100.0f, 0.0f, 0.0f}, false, &p));
}

TEST_F(squad_placement_test, vehicles_prefer_a_road_and_squads_on_foot_a_spawn_node_else_a_free_cell) {
  // A road out along +x with nodes in both rings, a car node at 200 m and a node on foot at 120 m.
  object_path_road* r =
      road({{0.0f, 0.0f, 0.0f}, {60.0f, 0.0f, 0.0f}, {120.0f, 0.0f, 0.0f}, {180.0f, 0.0f, 0.0f}, {240.0f, 0.0f, 0.0f}});
  object_squad_spawn_node* car_node = node({0.0f, 0.0f, 200.0f}, true);
  object_squad_spawn_node* foot_node = node({0.0f, 0.0f, -120.0f}, false);
  ASSERT_TRUE(r && car_node && foot_node);
  squad_placement p;
  ASSERT_TRUE(place({}, VIZ, {10.0f, 0.0f, 0.0f}, true, &p));
  EXPECT_EQ(p.road, r) << "the road before the car node";
  EXPECT_EQ(p.node, nullptr);
  EXPECT_NEAR(from_player(p), 180.0f, 1e-3f) << "the ring node nearest along the road";
  ASSERT_TRUE(place({}, VIZ, {10.0f, 0.0f, 0.0f}, false, &p));
  EXPECT_EQ(p.node, foot_node) << "on foot the spawn node first";
  EXPECT_EQ(p.road, nullptr);
  // A team that is no friend of the VIZ never takes their nodes: on foot it gets the road.
  ASSERT_TRUE(place({}, GUERRILLAS, {10.0f, 0.0f, 0.0f}, false, &p));
  EXPECT_EQ(p.node, nullptr);
  EXPECT_EQ(p.road, r);
  EXPECT_NEAR(from_player(p), 120.0f, 1e-3f);
  // Without road and nodes only the ground is left: a free cell strictly inside the ring.
  for (object* o : std::initializer_list<object*>{r, car_node, foot_node}) ASSERT_TRUE(object_destroy(o, w_, false));
  ground();
  squad_placement_caches_clear();
  ASSERT_TRUE(squad_placement_near(origin_ + vector3{-60.0f, 0.0f, 60.0f}, VIZ, origin_ + vector3{-50.0f, 0.0f, 50.0f},
                                   false, &p, matrix33{}))
      << thread_scratch_text();
  EXPECT_EQ(p.node, nullptr);
  EXPECT_EQ(p.road, nullptr);
  const float d = from_player(p, {-60.0f, 0.0f, 60.0f});
  EXPECT_GT(d, 80.0f);
  EXPECT_LT(d, 160.0f);
  nav_handle h;
  const nav_cell* cell = nav_find_nearest_cell(p.position, NAV_MESH_FOOT, &h, false, NAV_ALLOW_ALL, nullptr);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->flags & NAV_CELL_BLOCKED);
  // Nothing in the ring at all: no place, and the result is cleared.
  mesh_.reset();
  squad_placement_caches_clear();
  EXPECT_FALSE(place({}, VIZ, {10.0f, 0.0f, 0.0f}, false, &p));
  EXPECT_TRUE(vector3_is_zero(p.position));
}

TEST_F(squad_placement_test, the_place_is_kept_while_the_player_stays_within_10_m) {
  ground();
  // Squads on foot of one team, 30 s apart, with the player standing still: one place, one
  // search (the free cells are picked at random, so only the cache gives the same place).
  squad_placement first, again;
  ASSERT_TRUE(place({}, VIZ, {5.0f, 0.0f, 0.0f}, false, &first)) << thread_scratch_text();
  awareness_testing::advance_ms(30000);
  ASSERT_TRUE(place({}, VIZ, {-20.0f, 0.0f, 10.0f}, false, &again));
  EXPECT_NEAR(vector3_distance(first.position, again.position), 0.0f, 1e-4f);
  EXPECT_EQ(squad_placement_searches(), 1);
  // The other travel mode and another team keep their own places.
  ASSERT_TRUE(place({}, VIZ, {5.0f, 0.0f, 0.0f}, true, &again));
  ASSERT_TRUE(place({}, 2, {5.0f, 0.0f, 0.0f}, false, &again));
  EXPECT_EQ(squad_placement_searches(), 3);
  const struct {
    float moved;
    int searches;
  } walks[] = {{9.0f, 3}, {11.0f, 4}};
  for (const auto& w : walks) {
    ASSERT_TRUE(place({w.moved, 0.0f, 0.0f}, VIZ, {5.0f, 0.0f, 0.0f}, false, &again));
    EXPECT_EQ(squad_placement_searches(), w.searches) << "the player moved " << w.moved << " m";
  }
  // A node that went away is no longer offered from the cache.
  object_squad_spawn_node* n = node({0.0f, 0.0f, 300.0f}, false);
  ASSERT_NE(n, nullptr);
  squad_placement_caches_clear();
  ASSERT_TRUE(place({0.0f, 0.0f, 180.0f}, VIZ, {0.0f, 0.0f, 170.0f}, false, &first));
  ASSERT_EQ(first.node, n);
  ASSERT_TRUE(object_destroy(n, w_, false));
  ASSERT_TRUE(place({0.0f, 0.0f, 180.0f}, VIZ, {0.0f, 0.0f, 170.0f}, false, &again));
  EXPECT_EQ(again.node, nullptr);
  EXPECT_EQ(squad_placement_searches(), 2);
}

TEST_F(squad_placement_test, the_road_walk_follows_junctions_and_faces_back_toward_the_player) {
  // The road the player stands by runs 100 m along +x; a junction at its end leads up +z.
  object_path_road* up = road({{100.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 100.0f}, {100.0f, 0.0f, 200.0f}});
  ASSERT_NE(up, nullptr);
  object_path_road* along = road({{0.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}}, {{up->handle, 2, 0}});
  ASSERT_NE(along, nullptr);
  squad_placement p;
  ASSERT_TRUE(place({}, VIZ, {20.0f, 0.0f, 0.0f}, true, &p)) << thread_scratch_text();
  EXPECT_EQ(p.road, up);
  EXPECT_NEAR(vector3_distance(p.position, origin_ + vector3{100.0f, 0.0f, 200.0f}), 0.0f, 1e-3f);
  EXPECT_NEAR(p.orientation.forward.z, -1.0f, 1e-4f) << "facing the node it was reached from";
  // A road toward the player, its nodes in either order: the ring node faces the next node toward
  // where the walk entered, that is back toward the player (node 0 faces node 1).
  for (object* o : std::initializer_list<object*>{up, along}) ASSERT_TRUE(object_destroy(o, w_, false));
  const std::vector<vector3> toward{
      {-240.0f, 0.0f, 0.0f}, {-200.0f, 0.0f, 0.0f}, {-100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  const std::vector<vector3> away(toward.rbegin(), toward.rend());
  for (const std::vector<vector3>* nodes : {&toward, &away}) {
    object_path_road* r = road(*nodes);
    ASSERT_NE(r, nullptr);
    squad_placement_caches_clear();
    ASSERT_TRUE(place({}, VIZ, {0.0f, 0.0f, 20.0f}, true, &p));
    EXPECT_EQ(p.road, r);
    EXPECT_NEAR(vector3_distance(p.position, origin_ + vector3{-200.0f, 0.0f, 0.0f}), 0.0f, 1e-3f)
        << "the nearest ring node along the road";
    EXPECT_NEAR(p.orientation.forward.x, 1.0f, 1e-4f) << (nodes == &toward ? "toward" : "away");
    ASSERT_TRUE(object_destroy(r, w_, false));
  }
}

}  // namespace
}  // namespace squad_placement_cases
