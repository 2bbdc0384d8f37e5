// The vehicles' passes before and after the physics step under a driven clock: the zone check,
// the launch boost and the upward cap, the run-over test, the render synchronisation's LOD, fades
// and chassis friction, the cover-node pacing, and tread segments on a small tracked fixture.

#include <gtest/gtest.h>

#include <vector>

#include "base/bounded_array.h"
#include "base/clock.h"
#include "characters/human.h"
#include "characters/player.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "tests/vehicles/object/tracked_vehicle_text.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_cover_nodes.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_part_damage.h"
#include "vehicles/vehicle_treads.h"
#include "vehicles/vehicle_update.h"
#include "world/level_objects/debris.h"
#include "world/object_classes.h"
#include "world/world.h"
#include "world/world_zone.h"
#include <cmath>
#include <string>

namespace {

// What the cover hooks were asked, in order (creations positive, checks negative, spot + 1).
std::vector<int> g_cover_calls;

// Fixture for the passes, built on the interaction fixture's world, zone and car. The clock, the
// pass counts and the list of cover calls are shared by the whole process, so SetUp resets them
// for each test, and TearDown puts back the hooks, the local player and the table row. Tests
// either run a whole frame, run one pass, or call a single vehicle's step directly to leave the
// physics out.
class vehicle_passes : public vehicle_interaction_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << message();
    vehicle_interaction_test::SetUp();
    game_clock_reset();
    vehicle_pass_counts_clear();
    g_cover_calls.clear();
    // The test zone also covers the grid cell around the origin, where the vehicles stand.
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    // The slot is filled only when empty, so a zone that already owns the cell is not displaced.
    origin_cell_ = &w_->zone_table[ORIGIN_CELL];
    if (!*origin_cell_) *origin_cell_ = zone_;
  }
  void TearDown() override {
    // The row points at cover_, a member of this fixture, and would dangle once the test object is
    // gone. The index is checked because the lookup gives a negative number for an unknown name.
    if (vehicle_info_index_by_name("test_car") >= 0)
      vehicle_table_records()[vehicle_info_index_by_name("test_car")].cover = nullptr;
    // origin_cell_ is still null when SetUp stopped early. The slot is emptied only if it holds
    // the test zone and the point (-10, 0, 10) does not belong to that zone.
    if (origin_cell_ && *origin_cell_ == zone_ && zone_from_position(w_, vector3{-10.0f, 0.0f, 10.0f}) != zone_)
      *origin_cell_ = nullptr;
    vehicle_update_hooks_reset();
    player_forget_local();
    vehicle_interaction_test::TearDown();
  }
  // One frame as the shell runs it: before the step, the step, after it, the clock.
  static void frame() {
    vehicles_pre_physics_pass(VEHICLE_TEST_FRAME);
    physics_world_step();
    vehicles_post_physics_pass(VEHICLE_TEST_FRAME);
    game_clock_advance(33333, 33333);
  }
  // The clock takes microseconds, hence the factor of 1000; frame() advances it by 33333, a
  // thirtieth of a second.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }
  static constexpr int ORIGIN_CELL = 8 * 16 + 8;
  world_zone** origin_cell_ = nullptr;
  vehicle_cover_info cover_;
  // Three cover spots on the test car's row; the hooks record what the pacing asks.
  void record_cover() {
    for (int i = 0; i < 3; ++i) bounded_array_push(&cover_.nodes, vehicle_cover_node{});
    vehicle_table_records()[vehicle_info_index_by_name("test_car")].cover = &cover_;
    vehicle_update_hooks& hooks = vehicle_update_hooks_get();
    // Spot numbers start at 0, which has no sign, so one is added: creating spot 0 is logged as 1
    // and checking it as -1. No node is really made, as the hook returns no handle.
    hooks.cover_create_node = [](vehicle*, int spot) {
      g_cover_calls.push_back(spot + 1);
      return OBJECT_HANDLE_NONE;
    };
    hooks.cover_place_node = [](vehicle*, int spot) { g_cover_calls.push_back(-(spot + 1)); };
  }
};

TEST_F(vehicle_passes, an_empty_vehicle_in_an_unloading_zone_goes_while_the_players_stays) {
  vehicle* empty = car();
  vehicle* players = make("automobile", "test_car", {6.0f, 0.6f, 0.0f});
  ASSERT_TRUE(empty && players);
  stream_in(players);
  // Static because the hook's lambda captures nothing and so could not reach an ordinary local; it
  // is assigned separately so that a repeated run gets the new handle.
  static object_handle kept;
  kept = players->handle;
  vehicle_update_hooks_get().player_has_vehicle = [](const vehicle* v) { return v->handle == kept; };
  const object_handle empty_handle = empty->handle;
  // The same pass runs first with the zone loaded, so the later removal can only come from the
  // changed zone state.
  frame();
  const object* gone = object_from_handle(empty_handle);
  EXPECT_TRUE(gone && !gone->is_being_destroyed()) << "the zone is loaded";
  zone_->state = ZONE_STATE_CONTAINER_REQUESTED;
  vehicles_pre_physics_pass(VEHICLE_TEST_FRAME);
  gone = object_from_handle(empty_handle);
  // The vehicle is looked up again by handle, as the old pointer may be stale. Destruction may
  // also be deferred, so an object already marked counts as gone.
  EXPECT_TRUE(!gone || gone->is_being_destroyed());
  EXPECT_NE(vehicle_from_handle(kept), nullptr);
  EXPECT_EQ(vehicle_pass_counts_get().zone_destroyed, 1);
}

TEST_F(vehicle_passes, a_launched_vehicle_stays_below_27_and_gets_its_damping_back_after_three_seconds) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  // A damping of 0.4 can be told apart from the zero that holds during the launch, so its return
  // is visible.
  kit_body_set_damping(v->body, kit_body_linear_damping(v->body), 0.4f);
  vehicle_open_launch_window(v);
  physkit_body_set_linear_velocity(v->body, vector3{26.0f, 0.0f, 0.0f});
  vehicle_pre_physics(v, VEHICLE_TEST_FRAME);
  // Starting at 26, the boost must raise the speed but stop at 27.
  EXPECT_LE(vector3_length(physkit_body_get_linear_velocity(v->body)), 27.0f + 1e-3f);
  EXPECT_GT(vector3_length(physkit_body_get_linear_velocity(v->body)), 26.0f);
  EXPECT_FLOAT_EQ(kit_body_angular_damping(v->body), 0.0f);
  // The checks fall on either side of the three seconds: at 2.9 s the damping is still off, at 3.1
  // s it is back.
  advance_ms(2900);
  vehicle_pre_physics(v, VEHICLE_TEST_FRAME);
  EXPECT_FLOAT_EQ(kit_body_angular_damping(v->body), 0.0f);
  advance_ms(200);
  vehicle_pre_physics(v, VEHICLE_TEST_FRAME);
  EXPECT_NEAR(kit_body_angular_damping(v->body), 0.4f, 1e-5f);
}

// No physics step runs between setting the velocity and reading it, so gravity plays no part and
// the values can be compared exactly.
TEST_F(vehicle_passes, upward_speed_is_capped_at_15_and_downward_is_not) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  physkit_body_set_linear_velocity(v->body, vector3{0.0f, 22.0f, 0.0f});
  vehicle_pre_physics(v, VEHICLE_TEST_FRAME);
  EXPECT_FLOAT_EQ(physkit_body_get_linear_velocity(v->body).y, 15.0f);
  physkit_body_set_linear_velocity(v->body, vector3{0.0f, -22.0f, 0.0f});
  vehicle_pre_physics(v, VEHICLE_TEST_FRAME);
  EXPECT_FLOAT_EQ(physkit_body_get_linear_velocity(v->body).y, -22.0f);
}

// The limits belong to the nearer level: 10 m is still level 0 and 20 m still level 1. For the
// friction, 0.3 gives 0.265, midway between 0.03 and 0.5; a straight line over the whole range
// from 0 to 1 would give 0.359.
TEST_F(vehicle_passes, the_lod_steps_at_10_20_and_40_metres_and_the_friction_follows_the_tilt) {
  const struct {
    float distance;
    int lod;
  } lods[] = {{0.0f, 0}, {10.0f, 0}, {10.5f, 1}, {20.0f, 1}, {39.0f, 2}, {40.5f, 3}, {500.0f, 3}};
  for (const auto& c : lods) EXPECT_EQ(vehicle_lod_for_distance(c.distance), c.lod) << c.distance;
  EXPECT_FLOAT_EQ(vehicle_chassis_friction(1.0f), 0.03f);
  EXPECT_FLOAT_EQ(vehicle_chassis_friction(0.0f), 0.5f);
  EXPECT_NEAR(vehicle_chassis_friction(0.3f), 0.265f, 1e-5f);
}

TEST_F(vehicle_passes, the_update_follows_the_body_and_sets_the_friction_and_the_render_lod) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  static float distance;
  // Thirty metres lies between 20 and 40, hence level 2 below. The hook ignores the position it is
  // given, so moving the body does not alter the distance.
  distance = 30.0f;
  vehicle_update_hooks_get().camera_distance = [](const vector3&) { return distance; };
  // Only the body is moved; the vehicle's own position must catch up through the update. The car
  // stays upright, which gives the lowest friction, 0.03.
  physkit_body_set_transform(v->body, vector3{3.0f, 0.6f, 1.0f}, matrix33{});
  vehicle_update(v, VEHICLE_TEST_FRAME);
  EXPECT_NEAR(v->position.x, 3.0f, 1e-4f);
  EXPECT_NEAR(kit_body_friction(v->body), 0.03f, 1e-5f);
  vehicles_pre_physics_pass(VEHICLE_TEST_FRAME);  // a new frame for the camera distance
  v->update_render();
  EXPECT_EQ(v->render_lod, 2);
}

// The fade starts now and lasts 500 ms, so the first render update leaves the vehicle visible and
// the one at 600 ms ends the fade. Both flags are then cleared and the mesh instance is hidden
// along with the vehicle.
TEST_F(vehicle_passes, a_fade_out_that_hides_ends_with_the_vehicle_invisible) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  v->veh_flags |= VEH_F_FADING_OUT | VEH_F_FADE_THEN_HIDE;
  timestamp_set(v->fade_start, 0);
  v->fade_duration = 500;
  v->update_render();
  EXPECT_EQ(v->visible, 1);
  advance_ms(600);
  v->update_render();
  EXPECT_EQ(v->visible, 0);
  EXPECT_EQ(v->veh_flags & (VEH_F_FADING_OUT | VEH_F_FADE_THEN_HIDE), 0u);
  EXPECT_TRUE(v->model.mesh_instance->hidden());
}

TEST_F(vehicle_passes, a_parked_vehicle_gets_its_cover_one_spot_a_frame_after_its_wait_and_moving_removes_it) {
  record_cover();
  vehicle* a = car();
  vehicle* b = make("automobile", "test_car", {8.0f, 0.6f, 0.0f});
  ASSERT_TRUE(a && b);
  stream_in(b);
  // The two characters stand well away from the vehicles; they are here to be counted, because the
  // wait depends on how many there are.
  create("npc", {20.0f, 0.0f, 20.0f}, zone_);
  create("npc", {22.0f, 0.0f, 20.0f}, zone_);
  // The first update takes the bodies' places: both moved, and wait; then they stand.
  vehicles_post_physics_pass(VEHICLE_TEST_FRAME);
  // The pass above saw both vehicles move and started their waits. Clearing them makes the next
  // pass start both afresh at a known time: 1100 ms later is too early, 1300 ms is past the 1200.
  a->cover_wait_time = b->cover_wait_time = timestamp{};
  vehicles_post_physics_pass(VEHICLE_TEST_FRAME);
  EXPECT_TRUE(g_cover_calls.empty()) << "two characters: 1200 ms to wait";
  advance_ms(1100);
  vehicles_post_physics_pass(VEHICLE_TEST_FRAME);
  EXPECT_TRUE(g_cover_calls.empty());
  advance_ms(200);
  vehicles_post_physics_pass(VEHICLE_TEST_FRAME);
  EXPECT_EQ(g_cover_calls.size(), 1u) << "one creation a frame for all vehicles";
  vehicles_post_physics_pass(VEHICLE_TEST_FRAME);
  EXPECT_EQ(g_cover_calls.size(), 2u);
  // Moving 0.25 m starts the wait again and drops the creation index.
  b->cover_create_index = 1;
  b->position.x += 0.3f;
  b->cover_position = a->cover_position;  // far from where it stands now
  // The body must move too, since the update takes the vehicle's position from it and would
  // otherwise undo the shift.
  physkit_body_set_transform(b->body, b->position, b->orientation);
  vehicles_post_physics_pass(VEHICLE_TEST_FRAME);
  EXPECT_EQ(b->cover_create_index, 0);
  EXPECT_EQ(b->cover_node_count, 0);
}

TEST_F(vehicle_passes, a_vehicle_tilted_past_twenty_degrees_gets_no_cover) {
  record_cover();
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  matrix33 tilted;
  matrix33_rotation_z(tilted, 0.4f);  // 23 degrees
  v->set_transform(v->position, tilted, true);
  // The remembered place is set to the present one, so the missing cover is due to the tilt and
  // not to a recent move.
  v->cover_position = v->position;
  // The last pass comes four seconds after the first, well beyond the 1200 ms that two characters
  // cause.
  for (int i = 0; i < 5; ++i) {
    vehicles_post_physics_pass(VEHICLE_TEST_FRAME);
    advance_ms(1000);
  }
  EXPECT_TRUE(g_cover_calls.empty());
}

// The limit itself does not count: at exactly 6 m/s the human stays up, at 6.5 he is knocked down.
// The check needs a driver, so the local player is tied to the vehicle through his vehicle handle.
TEST_F(vehicle_passes, above_six_metres_a_second_the_driver_knocks_down_a_human_in_the_box) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  player* p = player_from_handle(create("player", {30.0f, 0.0f, 30.0f}, zone_)->handle);
  if (!p) GTEST_SKIP() << "the world's player class is a stand-in here";
  player_set_local(p);
  p->vehicle_handle = v->handle;
  human* h = human_from_handle(create("npc", {0.5f, 0.6f, 1.0f}, zone_)->handle);
  ASSERT_NE(h, nullptr);
  physkit_body_set_linear_velocity(v->body, vector3{0.0f, 0.0f, 6.0f});
  vehicle_check_run_over(v);
  EXPECT_EQ(vehicle_pass_counts_get().knocked_down, 0);
  physkit_body_set_linear_velocity(v->body, vector3{0.0f, 0.0f, 6.5f});
  vehicle_check_run_over(v);
  EXPECT_EQ(vehicle_pass_counts_get().knocked_down, 1);
  p->vehicle_handle = OBJECT_HANDLE_NONE;
}

// Adds a tracked vehicle beside the test car by reusing the car's row text under another name with
// another mesh.
class vehicle_treads : public vehicle_passes {
 protected:
  void SetUp() override {
    vehicle_passes::SetUp();
    ASSERT_TRUE(load_mesh("testtank", TRACKED_VEHICLE_TEXT));
    std::string tank = vehicle_fixture_row("test_tank");
    // 13 is the length of "testcar.cmesh". If the row text lacks that name, find returns npos and
    // replace throws, so a changed fixture row shows up here.
    tank.replace(tank.find("testcar.cmesh"), 13, "testtank.cmesh");
    load_tables(vehicle_fixture_row("test_car") + tank);
    // The container is set after the load, on the records the tables now hold, for the car as well
    // as the tank.
    for (const char* name : {"test_car", "test_tank"})
      vehicle_table_records()[vehicle_info_index_by_name(name)].stream_container = container();
  }
  // Vehicle and body are both placed, because the body would otherwise keep its earlier pose and
  // the update follows the body. A failed creation returns null, which the callers must test.
  vehicle* tank(const vector3& at, float heading) {
    vehicle* v = make("automobile", "test_tank", at);
    EXPECT_NE(v, nullptr) << message();
    if (!v) return nullptr;
    stream_in(v);
    matrix33 o;
    matrix33_rotation_y(o, heading);
    v->set_transform(at, o, true);
    if (v->body != BODY_NONE) physkit_body_set_transform(v->body, at, o);
    return v;
  }
};

TEST_F(vehicle_treads, the_segments_run_on_the_track_and_the_wheels_turn_with_the_speed) {
  vehicle* v = tank({0.0f, 2.0f, 0.0f}, 0.0f);
  ASSERT_NE(v, nullptr);
  ASSERT_FALSE(v->is_being_destroyed()) << message();
  ASSERT_GE(v->model.tread_part, 0);
  ASSERT_NE(v->body, BODY_NONE);
  physkit_body_set_linear_velocity(v->body, vector3{0.0f, 0.0f, 3.0f});
  vehicle_update(v, VEHICLE_TEST_FRAME);
  ASSERT_NE(v->model.shards, nullptr);
  const vehicle_shard_record& r = *v->model.shards;
  // Each side's track is about 13 m long: some 26 segments of 0.5 m.
  EXPECT_NEAR(r.count, 52, 6);
  for (int i = 0; i < r.count; ++i) {
    // The positions are in the vehicle's own space: the tank stands at y 2, yet the heights stay
    // between 0 and 1.3. The sides lie at x -1.2 and 1.2.
    EXPECT_NEAR(std::fabs(r.positions[i].x), 1.2f, 1e-3f);
    EXPECT_GT(r.positions[i].y, 0.0f);
    EXPECT_LT(r.positions[i].y, 1.3f);
  }
  const vehicle_part* ground = part(v, "Wheel_G");
  const float angle = ground->link_angle;
  physkit_body_set_linear_velocity(v->body, vector3{0.0f, 0.0f, 3.0f});
  vehicle_update(v, VEHICLE_TEST_FRAME);
  // Rolling at 3 m/s on a radius of 0.3 m turns the wheel 10 radians a second. The remainder
  // removes a full turn, in case the angle wrapped between the two readings.
  EXPECT_NEAR(std::remainder(ground->link_angle - angle, 6.2831855f), 3.0f * VEHICLE_TEST_FRAME / 0.3f, 0.05f);
}

TEST_F(vehicle_treads, a_ground_wheel_rides_on_the_ground_and_hangs_at_its_place_in_the_air) {
  const body_handle ground = add_ground();
  struct {
    float tank_y;
    float wheel_y;  // the ground wheel's centre (radius 0.3, at y 0.3 in the model)
  } cases[] = {
      {-0.1f, 0.3f},  // sunk 0.1 m: the wheel is pressed up to stand on the ground
      {0.0f, 0.3f},   // at rest: the wheel stands where the model puts it, on the ground
      {2.0f, 2.3f},   // in the air: nothing under the wheel, it keeps its place
  };
  for (const auto& c : cases) {
    vehicle* v = tank({0.0f, c.tank_y, 0.0f}, 0.0f);
    ASSERT_NE(v, nullptr);
    // Called directly with no physics step, so the tank stays at the height the row gives it and
    // does not settle on the ground.
    vehicle_tread_wheels_update(v, VEHICLE_TEST_FRAME);
    // Within 2 cm: the radius is half the sub-mesh box's height, a little over the cylinder's.
    EXPECT_NEAR(part(v, "Wheel_G")->world_position.y, c.wheel_y, 0.02f) << c.tank_y;
    // The idler is no ground wheel: it keeps its place.
    EXPECT_NEAR(part(v, "Wheel_I")->world_position.y, c.tank_y + 0.6f, 1e-3f) << c.tank_y;
    // Each row gets its own tank, removed here so that the next one does not share its place.
    object_destroy(v, w_, false);
  }
  physkit_rigid_body_release(ground);
}

TEST_F(vehicle_treads, a_broken_tread_leaves_in_chunks_along_a_turned_tanks_track) {
  vehicle* v = tank({10.0f, 2.0f, 10.0f}, 1.5707964f);
  ASSERT_NE(v, nullptr);
  vehicle_part* tread = &v->model.parts[v->model.tread_part];
  // Cleared just before the break, so the count read below covers this tread alone.
  vehicle_part_counts_clear();
  vehicle_part_detach(v, tread, true, 0, VEHICLE_DAMAGE_EXPLOSION, false, false);
  EXPECT_NE(tread->flags & VEHICLE_PART_DETACHED, 0u);
  const int chunks = vehicle_part_counts_get().tread_chunks;
  EXPECT_GT(chunks, 0);
  EXPECT_LE(chunks, 8);
  // The tank faces +x: its tracks run along x at z = 10 -+ 1.2, never beside it along z.
  const world& w = *w_;
  int seen = 0;
  for (int i = 0; i < w.object_count; ++i) {
    const object_debris* d = debris_from_object(w.objects[i]);
    // The world holds other objects too; only debris that names this tank as its owner is
    // measured.
    if (!d || d->info.owner != v->handle) continue;
    ++seen;
    // After the quarter turn the tank's sideways axis lies along z, so the side offset of 1.2
    // appears there, while x may range along the track's length.
    EXPECT_NEAR(std::fabs(d->position.z - 10.0f), 1.2f, 1e-3f) << d->position.x << " " << d->position.z;
    EXPECT_LE(std::fabs(d->position.x - 10.0f), 2.9f);
    EXPECT_FLOAT_EQ(d->info.mass, VEHICLE_TREAD_CHUNK_MASS);
  }
  // Every chunk that was counted must also exist in the world as debris of this tank.
  EXPECT_EQ(seen, chunks);
  debris_destroy_all();
}

}  // namespace
