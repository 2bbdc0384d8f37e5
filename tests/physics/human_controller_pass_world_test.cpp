// The character controller pass with the kit's proxies on kit floors: a character that walks off a
// ledge is marked falling only after 200 ms without ground and only over a drop deeper than 0.6 m;
// a fast slide and a long stand on an edge while falling knock it into a ragdoll; a far character
// moved cheaply comes back onto the terrain, or onto its path's next node only when that lies
// within a stride; a walking non-player's kept speed is its body's along the ground, so the short
// stuck check stops the one held by a wall and never the one on its way; a character riding on a
// moving car's roof and placed elsewhere stays where it was put.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/stuck_checks.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "characters/ai_services.h"
#include "characters/human_controller_pass.h"
#include "characters/human_instance.h"
#include "characters/human_locomotion.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/vehicle_services.h"
#include "game/physics_wiring.h"
#include "physics/character_proxy.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "tests/characters/human_movement_fixture.h"
#include "tests/physics/physics_fixture.h"
#include "world/object_hierarchy.h"
#include "world/zone_physics.h"

namespace {

constexpr float STEP = 1.0f / 30.0f;
constexpr int STEP_MS = 33;

class controller_world : public human_movement_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    human_movement_test::SetUp();
    physics_wiring_install_hooks();
    human_controller_counters_reset();
    character_ai_services_reset();
    human_locomotion_services_reset();
    activity_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
  }
  void TearDown() override {
    for (auto& c : controllers_) character_proxy_destroy(c.get());
    physics_phantom_remove_flush();
    zone_terrain_body_set(8, 7, BODY_NONE);
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    physics_entity_remove_flush();
    character_ai_services_reset();
    ai_stuck_hooks_reset();
    human_movement_test::TearDown();
  }

  body_handle box(vector3 centre, vector3 size) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = size;
    info.position = centre;
    info.filter_info = collision_filter_make(0, 0);
    info.motion_type = KIT_MOTION_FIXED;
    body_handle b = physkit_rigid_body_create(info);
    EXPECT_NE(b, BODY_NONE) << thread_scratch_text();
    physics_entity_add_flush();
    bodies_.push_back(b);
    return b;
  }
  // A non-player character with a proxy at the position, near the camera.
  human* walker(vector3 at, object_handle handle = 0x7001) {
    human* h = make_npc(handle);
    h->position = at;
    controllers_.push_back(std::make_unique<character_controller>());
    character_controller* c = controllers_.back().get();
    EXPECT_TRUE(character_proxy_create(c, h, COLLISION_INFO_HUMAN)) << thread_scratch_text();
    physics_phantom_add_flush();
    h->controller = c;
    distance(h, 5.0f);
    return h;
  }
  static void distance(human* h, float d) {
    h->loco.lod_frame = frame_timer_get().frame_count;
    h->loco.lod_distance = d;
  }
  // One frame of the pass for the human, then the clock.
  static void frame(human* h) {
    humans_controllers_update(&h, 1, STEP);
    advance_ms(STEP_MS);
  }
  // The read-back alone, as after a step of the proxy that left it so.
  static void read_back(human* h) {
    human_controller_entry e;
    e.h = h;
    e.flags = CONTROLLER_SIMULATED | CONTROLLER_NOT_RIDING | CONTROLLER_RUN;
    humans_apply_controllers(&e, 1, STEP);
  }

  std::vector<std::unique_ptr<character_controller>> controllers_;
  std::vector<body_handle> bodies_;
};

TEST_F(controller_world, walking_off_a_ledge_falls_only_after_200_ms_and_over_a_drop_below_reach) {
  struct row {
    float drop;
    bool falls;
  } rows[] = {{5.0f, true}, {0.4f, false}};
  float z = 100.0f;
  object_handle handle = 0x7100;
  for (const row& r : rows) {
    box({95.0f, -0.5f, z}, {10.0f, 1.0f, 10.0f});            // the ledge ends at x = 100
    box({110.0f, -0.5f - r.drop, z}, {20.0f, 1.0f, 10.0f});  // the ground below it
    human* h = walker({98.0f, 0.0f, z}, handle++);
    z += 20.0f;
    int last_ground_frame = -1, fall_frame = -1;
    for (int f = 0; f < 40 && fall_frame < 0; ++f) {
      h->root_motion_velocity = {3.0f, 0.0f, 0.0f};
      frame(h);
      if (h->loco.on_ground) last_ground_frame = f;
      if (h->human_flags[0] & HUMAN_F0_FALLING) fall_frame = f;
    }
    if (r.falls) {
      ASSERT_GE(fall_frame, 0) << "a drop of " << r.drop;
      EXPECT_GE((fall_frame - last_ground_frame) * STEP_MS, HUMAN_FALL_DELAY_MS) << "marked too soon";
      EXPECT_LE((fall_frame - last_ground_frame) * STEP_MS, HUMAN_FALL_DELAY_MS + 2 * STEP_MS);
      EXPECT_EQ(h->move_mode, HUMAN_MODE_TAKE_OFF);
      EXPECT_FLOAT_EQ(h->loco.fall_speed, 0.0f);
    } else {
      EXPECT_LT(fall_frame, 0) << "ground within 0.6 m below is no fall";
      EXPECT_GT(last_ground_frame, 30) << "it walks on down the step";
    }
  }
}

TEST_F(controller_world, a_slide_faster_than_12_5_down_knocks_the_human_into_a_ragdoll) {
  box({100.0f, -10.5f, 100.0f}, {40.0f, 1.0f, 40.0f});
  struct row {
    bool sliding;
    float down;
    int ragdolls;
  } rows[] = {{true, 13.0f, 1}, {true, 12.0f, 0}, {false, 13.0f, 0}};
  object_handle handle = 0x7100;
  for (const row& r : rows) {
    human* h = walker({100.0f, 0.0f, 100.0f}, handle++);
    character_proxy_set_velocity(h->controller, {0.0f, -r.down, 0.0f});
    if (r.sliding) h->controller->flags |= CHARACTER_SLIDING;
    read_back(h);
    EXPECT_EQ(h->ragdoll_entries, r.ragdolls) << r.sliding << " " << r.down;
  }
}

TEST_F(controller_world, standing_on_an_edge_for_400_ms_while_falling_knocks_the_human_over) {
  box({100.0f, -10.5f, 100.0f}, {40.0f, 1.0f, 40.0f});
  human* h = walker({100.0f, 0.0f, 100.0f});
  h->human_flags[0] |= HUMAN_F0_FALLING;
  h->controller->flags |= CHARACTER_STEEP;  // the proxy reports an edge's support
  int at = 0;
  while (at < HUMAN_EDGE_MS) {
    read_back(h);
    ASSERT_EQ(h->ragdoll_entries, 0) << at << " ms";
    ASSERT_TRUE(timestamp_valid(h->loco.edge_timer));
    advance_ms(STEP_MS);
    at += STEP_MS;
  }
  read_back(h);
  EXPECT_EQ(h->ragdoll_entries, 1);
  EXPECT_FALSE(timestamp_valid(h->loco.edge_timer));
  // Without the edge the timer goes.
  read_back(h);
  h->controller->flags &= ~CHARACTER_STEEP;
  read_back(h);
  EXPECT_FALSE(timestamp_valid(h->loco.edge_timer));
}

TEST_F(controller_world, a_far_idle_character_moves_cheaply_and_comes_back_onto_the_terrain) {
  body_handle ground = box({100.0f, -0.5f, 100.0f}, {40.0f, 1.0f, 40.0f});
  zone_terrain_body_set(8, 7, ground);
  character_ai_services_get().npc_idle = [](const human*) { return true; };
  human* h = walker({100.0f, 0.0f, 100.0f});
  distance(h, 60.0f);
  h->root_motion_velocity = {0.0f, -3.0f, 3.0f};
  for (int f = 0; f < 10; ++f) frame(h);
  EXPECT_TRUE(h->human_flags[3] & HUMAN_F3_CHEAP_MOVE);
  EXPECT_NEAR(h->position.z, 101.0f, 1e-3f);
  EXPECT_NEAR(h->position.y, -1.0f, 1e-3f) << "the cheap move does not follow the ground";
  EXPECT_EQ(human_controller_counters_get().cheap_moves, 10);
  distance(h, 5.0f);
  h->root_motion_velocity = vector3{};
  frame(h);
  EXPECT_FALSE(h->human_flags[3] & HUMAN_F3_CHEAP_MOVE);
  EXPECT_GT(h->position.y, -0.05f) << "back on the terrain";
  EXPECT_GT(character_proxy_get_position(h->controller).y, -0.05f);
}

// A walker pushed along x at 1.4 m/s for 2.5 s, the short stuck check run after every frame (as for
// a follower, whom it always watches): on open ground, after standing until just before a sample, or
// into a wall 0.6 m ahead.
TEST_F(controller_world, a_walkers_kept_speed_is_its_ground_speed_and_only_a_blocked_one_is_judged_stuck) {
  box({100.0f, -0.5f, 100.0f}, {60.0f, 1.0f, 60.0f});
  ai_stuck_hooks_get().follows_leader_or_player = [](const npc*) { return true; };
  struct row {
    const char* name;
    int stand_frames;  // standing still before the walk; the first sample is taken at frame 0
    bool wall;
    bool stuck;
  } rows[] = {{"open ground", 0, false, false},
              {"a walk begun just before the second sample", 27, false, false},
              {"into a wall", 0, true, true}};
  constexpr float SPEED = 1.4f;
  constexpr int FRAMES = 75;
  float z = 80.0f;
  object_handle handle = 0x7100;
  for (const row& r : rows) {
    if (r.wall) box({91.1f, 1.0f, z}, {0.2f, 2.0f, 4.0f});  // its face at x = 91
    human* h = walker({90.4f, 0.0f, z}, handle++);
    z += 10.0f;
    npc* n = static_cast<npc*>(h);
    bool judged_stuck = false;
    float slowest_walking = 100.0f, most_off = 0.0f;
    for (int f = 0; f < FRAMES; ++f) {
      h->root_motion_velocity = f < r.stand_frames ? vector3{} : vector3{SPEED, 0.0f, 0.0f};
      frame(h);
      npc_stuck_check_one(n);
      judged_stuck = judged_stuck || (n->stuck.move_flags & NPC_MOVE_STUCK);
      most_off = std::max(most_off, std::fabs(h->current_speed - vector3_length_xz(h->loco.body_velocity)));
      if (f >= r.stand_frames + 10) slowest_walking = std::min(slowest_walking, h->current_speed);
    }
    EXPECT_LT(most_off, 1e-5f) << r.name << ": the kept speed is the body's along the ground";
    EXPECT_EQ(judged_stuck, r.stuck) << r.name;
    if (r.wall) {
      EXPECT_LT(h->position.x, 91.0f) << "held by the wall";
      EXPECT_LE(h->current_speed, AI_STUCK_SPEED) << r.name;
    } else {
      EXPECT_NEAR(slowest_walking, SPEED, 0.05f) << r.name;
    }
  }
}

// A far walker moved cheaply along a path for ten frames, then near the camera again: a next node
// left within a stride is stepped onto; one 8 m on (a pedestrian between two navpoints of a ring)
// or 59 m on (a path given while moving cheaply, as to a searcher just out of a car) is not jumped
// to: he goes on from where the cheap move left him, on the terrain.
TEST_F(controller_world, back_from_the_cheap_move_a_path_node_is_taken_only_within_a_stride) {
  body_handle ground = box({100.0f, -0.5f, 100.0f}, {140.0f, 1.0f, 140.0f});
  zone_terrain_body_set(8, 7, ground);
  struct row {
    float node_ahead;  // along z from the start
    bool taken;
  } rows[] = {{1.3f, true}, {8.5f, false}, {59.5f, false}};
  constexpr float SPEED = 1.4f;
  constexpr int CHEAP_FRAMES = 10;
  float x = 60.0f;
  object_handle handle = 0x7100;
  for (const row& r : rows) {
    const vector3 start{x, 0.0f, 60.0f};
    x += 10.0f;
    human* h = walker(start, handle++);
    h->root_motion_velocity = {0.0f, 0.0f, SPEED};
    h->path.points[0] = path_waypoint{};
    h->path.points[0].position = start + vector3{0.0f, 0.3f, r.node_ahead};
    h->path.first = 0;
    h->path.count = 1;
    distance(h, 250.0f);
    for (int f = 0; f < CHEAP_FRAMES; ++f) frame(h);
    ASSERT_TRUE(h->human_flags[3] & HUMAN_F3_CHEAP_MOVE) << r.node_ahead;
    const vector3 left = h->position;
    EXPECT_NEAR(left.z - start.z, SPEED * STEP * CHEAP_FRAMES, 1e-3f) << r.node_ahead;
    distance(h, 5.0f);
    frame(h);
    EXPECT_FALSE(h->human_flags[3] & HUMAN_F3_CHEAP_MOVE) << r.node_ahead;
    const vector3 node = h->path.points[0].position;
    const float step = SPEED * STEP + 0.02f;  // the frame's own walk
    if (r.taken) {
      EXPECT_LT(vector3_distance_xz(h->position, node), step) << r.node_ahead << ": stepped onto the node";
    } else {
      EXPECT_LT(vector3_distance_xz(h->position, left), step) << r.node_ahead << ": no jump toward the far node";
      EXPECT_NEAR(h->position.y, 0.0f, 0.05f) << r.node_ahead << ": on the terrain";
    }
  }
}

// A car body carrying a character on its roof: keyframed, moved along x each frame. Placed off it
// onto open ground, the character is where it was put the next frame and after, not carried on at
// the car's speed and no longer standing on it.
TEST_F(controller_world, a_character_placed_off_a_moving_car_stays_where_it_was_put) {
  box({300.0f, -0.5f, 300.0f}, {40.0f, 1.0f, 40.0f});
  const vector3 car_speed{8.0f, 0.0f, 0.0f};
  static owner_object car;  // outlives the body, which the fixture releases after the case
  car.type = OBJECT_TYPE_VEHICLE;
  car.handle = 0x7300;
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = {6.0f, 1.5f, 3.0f};
  vector3 car_at{100.0f, 0.75f, 100.0f};
  info.position = car_at;
  info.owner = &car;
  info.filter_info = collision_filter_make(0, 0);
  info.motion_type = KIT_MOTION_KEYFRAMED;
  const body_handle body = physkit_rigid_body_create(info);
  ASSERT_NE(body, BODY_NONE) << thread_scratch_text();
  physics_entity_add_flush();
  bodies_.push_back(body);
  const auto drive = [&] {
    car_at += car_speed * STEP;
    physkit_body_set_transform(body, car_at, matrix33{});
    physkit_body_set_linear_velocity(body, car_speed);
  };
  human* h = walker({99.0f, 1.5f, 100.0f});
  for (int f = 0; f < 30; ++f) {
    drive();
    frame(h);
  }
  ASSERT_EQ(h->standing.object, car.handle) << "it stands on the car";
  ASSERT_GT(h->position.x, 99.0f + 0.8f * car_speed.x * 30 * STEP) << "and rides along with it";
  const vector3 placed{300.0f, 0.0f, 300.0f};
  human_place(h, placed, h->orientation);
  for (int f = 1; f <= 10; ++f) {
    drive();
    frame(h);
    EXPECT_LT(vector3_distance_xz(h->position, placed), 0.05f) << "frame " << f << " after the placing";
    EXPECT_LT(vector3_length_xz(character_proxy_get_velocity(h->controller)), 0.1f) << "frame " << f;
    EXPECT_NE(h->standing.object, car.handle) << "frame " << f;
  }
}

}  // namespace
