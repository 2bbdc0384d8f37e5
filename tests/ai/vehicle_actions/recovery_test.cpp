// Recovering vehicles: the way back from beyond a cell's edge, the burning of a vehicle stuck off
// the mesh (never the player's, nor one burning or dead), the car beside the road, the pull-over
// route to the roadside and on a building's lane, and the requests both actions answer.
#include "ai/vehicle_actions/recovery.h"

#include <gtest/gtest.h>

#include "ai/driving/drive_record.h"
#include "ai/driving/route_nodes.h"
#include "ai/driving/route_segments.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/player.h"
#include "game/road_network_wiring.h"
#include "tests/ai/vehicle_actions/vehicle_scene.h"
#include "vehicles/vehicle_state.h"

namespace recovery_cases {
namespace {

using vehicle_scene::advance_ms;
using vehicle_scene::vehicle_scene_test;

// The edge lies at x = 50 and the vehicle on its low side. From 9 m out, at x = 41, the point is x
// = 60, which is 10 m past the edge on the far side from the vehicle. Exactly 10 m still gets a
// point; at 11 m the call returns false and the output is not looked at.
TEST(navmesh_return, a_vehicle_9_m_outside_its_cells_edge_heads_10_m_beyond_it_and_at_11_m_searches) {
  struct row {
    float outside;
    bool routed;
  } rows[] = {{0.5f, true}, {9.0f, true}, {10.0f, true}, {11.0f, false}};
  const vector3 edge{50.0f, 2.0f, 20.0f};
  for (const row& r : rows) {
    const vector3 at = edge + vector3{-r.outside, 0.0f, 0.0f};
    vector3 out;
    EXPECT_EQ(navmesh_return_point(at, edge, &out), r.routed) << r.outside;
    if (r.routed) {
      EXPECT_NEAR(vector3_distance(out, edge + vector3{10.0f, 0.0f, 0.0f}), 0.0f, 1e-4f) << r.outside;
    }
  }
}

// The limit is the road value taken whole plus half the car's width: 4 + 2 / 2 = 5 m, bracketed
// here by 4.9 and 5.1.
TEST(roadside, a_car_farther_than_both_half_widths_from_the_centre_line_is_beside_the_road) {
  EXPECT_FALSE(vehicle_beside_road(4.9f, 4.0f, 2.0f));
  EXPECT_TRUE(vehicle_beside_road(5.1f, 4.0f, 2.0f));
}

// The cases share a driver in seat 0 of a car 2 m wide and 4 m long. The width enters the
// pull-over distances checked further down.
class recovery_test : public vehicle_scene_test {
 protected:
  void SetUp() override {
    vehicle_scene_test::SetUp();
    driver_ = planner_owner();
    v_ = car({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(driver_ && v_);
    seat(v_, driver_, 0);
    v_->world_box.min = v_->position + vector3{-1.0f, 0.0f, -2.0f};
    v_->world_box.max = v_->position + vector3{1.0f, 1.5f, 2.0f};
  }
  ai_action* row(const char* name) { return const_cast<ai_action*>(ai_row_action(name)); }
  npc* driver_ = nullptr;
  vehicle* v_ = nullptr;
};

TEST_F(recovery_test, the_burning_rule_spares_the_players_vehicle_and_one_burning_or_dead) {
  struct row {
    const char* name;
    bool player_aboard, burning, dead;
    bool set;
  } rows[] = {
      {"stuck with its own crew", false, false, false, true},
      {"the player rides it", true, false, false, false},
      {"already burning", false, true, false, false},
      {"already dead", false, false, true, false},
  };
  player* p = local_player({30.0f, 0.0f, 0.0f});
  ASSERT_NE(p, nullptr);
  for (const row& r : rows) {
    // Each row needs a new car, since a burning flag set by one row would decide the next.
    vehicle* v = car({0.0f, 0.0f, 10.0f});
    ASSERT_NE(v, nullptr);
    if (r.player_aboard) seat(v, p, 1);
    if (r.burning) v->veh_flags |= VEH_F_ON_FIRE;
    if (r.dead) v->veh_flags |= VEH_F_DESTROYED;
    // Taken after the row's own flags are set, so a refused call must leave every bit as it was,
    // including a fire that already burned.
    const uint32_t before = v->veh_flags;
    EXPECT_EQ(recovery_set_stuck_vehicle_burning(v), r.set) << r.name;
    if (r.set) {
      EXPECT_NE(v->veh_flags & VEH_F_ON_FIRE, 0u) << r.name;
    } else {
      EXPECT_EQ(v->veh_flags, before) << r.name;
    }
    // The player outlives the car, so its link and the seats are cleared before the car is
    // destroyed. A later row would otherwise start with the player still tied to a vehicle that is
    // gone.
    p->vehicle_handle = OBJECT_HANDLE_NONE;
    for (vehicle_occupant& o : v->interaction.occupants) o = vehicle_occupant{};
    object_destroy(v, w_, false);
  }
}

TEST_F(recovery_test, a_vehicle_off_every_mesh_with_no_way_back_is_set_burning_and_its_driver_replans) {
  ai_action* back = row("get_back_on_navmesh_action");
  EXPECT_EQ(back->enter(driver_, nullptr), AI_STATUS_FAILED) << "no request raised";
  // The car is moved 5 km along both axes, far from anywhere a way back could be found.
  v_->position = v_->position + vector3{5000.0f, 0.0f, 5000.0f};
  v_->ai_drive.request_flags |= AI_REQUEST_UNREACHABLE;
  ASSERT_EQ(back->enter(driver_, nullptr), AI_STATUS_DONE);
  // The step's timer is shortened to 500 ms so that the 600 ms advance below passes it and the
  // search happens on the second update.
  timestamp_set(driver_->ai_info->vehicle_task.step_timer, 500);
  // Cleared so that the replan bit checked below can only have been set by the updates.
  driver_->ai_info->planner.flags = 0;
  EXPECT_EQ(back->update(driver_), AI_STATUS_RUNNING);
  advance_ms(600);  // the first search
  // This update sets the fire, drops the request and asks for a new plan, yet still reports
  // running. The next one finds no request and finishes.
  EXPECT_EQ(back->update(driver_), AI_STATUS_RUNNING);
  EXPECT_NE(v_->veh_flags & VEH_F_ON_FIRE, 0u);
  EXPECT_EQ(v_->ai_drive.request_flags & AI_REQUEST_UNREACHABLE, 0);
  EXPECT_NE(driver_->ai_info->planner.flags & AI_PLANNER_REPLAN, 0);
  EXPECT_EQ(back->update(driver_), AI_STATUS_DONE) << "without the request the step is done";
  EXPECT_EQ(back->exit(driver_, nullptr), AI_STATUS_DONE);
}

TEST_F(recovery_test, pulling_off_the_road_answers_the_request_and_a_car_beside_the_road_just_stops) {
  road_network_wiring_install_hooks();
  path_roads_world_load();
  route_node_pool_bind();
  route_node_pool_reset();
  std::vector<road_node_spec> nodes;
  // The nodes lie at z = -50, 0 and 50 from origin_, so road parameter 1 is origin_ itself and one
  // unit of parameter is 50 m.
  for (int i = 0; i < 3; ++i)
    nodes.push_back({origin_ + vector3{0.0f, 0.0f, -50.0f + 50.0f * static_cast<float>(i)},
                     {0.0f, 0.0f, 50.0f / 3.0f / PATH_ROAD_TANGENT_SCALE},
                     4.0f});
  object_path_road* road = vehicle_scene_test::road(nodes);
  ASSERT_NE(road, nullptr);

  // The pull-over route: along the road (+z) and out to its right, the last two points past the
  // road's half-width plus half the car's width and a metre.
  vector3 points[4];
  ASSERT_TRUE(pull_off_route_points(road, 1.0f, 1.0f, origin_, 2.0f, points));
  EXPECT_NEAR(points[1].z - origin_.z, 12.5f, 0.5f);
  // The side is left open by taking the absolute value; the product check below only demands that
  // both points lie on the same one.
  EXPECT_NEAR(std::fabs(points[1].x - origin_.x), 2.0f, 0.01f) << "half the road value";
  // 4 m of half-width, 1 m for half the car and 1 m of clearance make 6 m.
  EXPECT_NEAR(std::fabs(points[3].x - origin_.x), 6.0f, 0.01f);
  EXPECT_GT(points[3].z, points[2].z);
  EXPECT_GT(points[2].z, points[1].z);
  EXPECT_GT((points[1].x - origin_.x) * (points[3].x - origin_.x), 0.0f) << "one side";
  // Past the road's end the points go on along it.
  ASSERT_TRUE(pull_off_route_points(road, 2.0f, 1.0f, origin_, 2.0f, points));
  // Starting on the last node, at z = 50, the final point lies 25 * 0.6 = 15 m further, half of
  // the 30 m covered when there is road ahead.
  EXPECT_NEAR(points[3].z - nodes[2].position.z, 25.0f * 0.6f, 0.5f);

  // On a building's lane: one piece of the road's own curve from the node before the end node to
  // it, the end node 1.25 nodes on in the direction of travel and kept on the road.
  struct lane_row {
    float param, sign;
    int from, to;
  } lane_rows[] = {{0.0f, 1.0f, 0, 1},  {0.8f, 1.0f, 1, 2},  {1.9f, 1.0f, 1, 2}, {2.0f, -1.0f, 2, 1},
                   {1.3f, -1.0f, 2, 1}, {1.2f, -1.0f, 1, 0}, {0.2f, -1.0f, 1, 0}};
  for (const lane_row& l : lane_rows) {
    int from = -1, to = -1;
    // The end node is the parameter moved 1.25 along the travel direction, rounded back towards
    // the start and clamped to the road. From 0.8 forwards, 2.05 gives node 2; from 1.9, 3.15 is
    // held at 2. Backwards, 1.3 gives 0.05 and so node 1, while 1.2 gives -0.05 and so node 0. The
    // from node is the neighbour one step earlier.
    ASSERT_TRUE(pull_off_lane_nodes(road, l.param, l.sign, &from, &to)) << l.param;
    EXPECT_EQ(from, l.from) << l.param << " " << l.sign;
    EXPECT_EQ(to, l.to) << l.param << " " << l.sign;
  }
  for (const int step : {1, -1}) {
    const int from = step > 0 ? 0 : 2, to = from + step;
    route_node* piece = route_node_road_step(road, from, to);
    ASSERT_NE(piece, nullptr);
    for (const float u : {0.25f, 0.5f, 0.75f}) {
      // The piece runs from 0 to 1 in travel order, so going backwards from node 2 a u of 0.25 is
      // road parameter 1.75.
      const float on_road = static_cast<float>(from) + u * static_cast<float>(step);
      EXPECT_NEAR(vector3_distance(drive_piece_point_at(piece, u), path_road_get_point_at(road, on_road)), 0.0f, 1e-3f)
          << "the road's own curve at " << u << ", step " << step;
    }
    EXPECT_NEAR(vector3_distance(piece->points[1], nodes[to].position), 0.0f, 1e-4f);
    // Released inside the loop, so the test holds one pool node at a time and leaves none taken.
    route_node_release(piece, &piece);
  }
  EXPECT_EQ(route_node_road_step(road, 0, 2), nullptr) << "no neighbours";
  EXPECT_EQ(route_node_road_step(road, 2, 3), nullptr) << "beyond the road";

  ai_action* pull = row("pull_off_road_action");
  EXPECT_EQ(pull->enter(driver_, nullptr), AI_STATUS_FAILED) << "no request raised";
  v_->ai_drive.manoeuvre_flags |= AI_MANOEUVRE_ALARMED;
  // The 6 s timer governs how long the pull-over lasts; the 6.1 s advance near the end runs it
  // out.
  timestamp_set(v_->ai_drive.action_timer, 6000);
  ASSERT_EQ(pull->enter(driver_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(pull->update(driver_), AI_STATUS_RUNNING);
  EXPECT_GT(v_->ai_drive.segments.entry_count, 0) << "on the road: a route to the roadside";
  // The car stands at parameter 1, so 0.6 of a 50 m node interval ends at z = 30, and the sideways
  // distance is again 4 + 1 + 1 = 6 m.
  const vector3 end = driver_->ai_info->vehicle_task.pursuit_point - origin_;
  EXPECT_NEAR(end.z, 30.0f, 0.5f) << "0.6 of a node on";
  EXPECT_NEAR(std::fabs(end.x), 6.0f, 0.01f) << "at the roadside";
  // Beside the road (5.1 m from the centre line) the car stops where it is.
  v_->position = origin_ + vector3{5.1f, 0.0f, 0.0f};
  // The first update left a route behind. Both the route and its segments are emptied so that a
  // count of zero after the next update proves that none was planned.
  ai_drive_clear_route(&v_->ai_drive);
  drive_segments_clear(&v_->ai_drive.segments);
  EXPECT_EQ(pull->update(driver_), AI_STATUS_RUNNING);
  EXPECT_EQ(v_->ai_drive.segments.entry_count, 0) << "no new route";
  advance_ms(6100);
  EXPECT_EQ(pull->update(driver_), AI_STATUS_DONE) << "the pull-over timer ran out";
  EXPECT_EQ(pull->exit(driver_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(v_->ai_drive.manoeuvre_flags & AI_MANOEUVRE_ALARMED, 0);
}

}  // namespace
}  // namespace recovery_cases
