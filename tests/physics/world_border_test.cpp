// Objects leaving the world: the broad phase's border and the zones' fall-through volumes.
#include "physics/world_border.h"
#include "characters/human_damage.h"
#include "game/physics_wiring.h"
#include "physics/human_proxy_state.h"
#include "physics/physics_ai_hooks.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_system.h"
#include "tests/world/world_fixture.h"

namespace {

// Puts objects just inside the border or inside a fall-through volume, steps the physics world and
// checks who was killed, destroyed or spared. The physics world is set up once for the suite, so
// bodies and phantoms are listed as they are made and TearDown takes them out again before the
// next test.
class world_border_test : public world_test {
 protected:
  // Static because the hook that raises it is a lambda without captures. It is not set back
  // between tests, so a test compares it with a value read beforehand.
  static inline int reset_count = 0;
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    world_test::SetUp();
    physics_wiring_install_hooks();
    z_ = zone("terr_07_07");
    human_kills_clear();
    // Each test starts without a terrain function; with none, a player who falls through is
    // killed.
    physics_fall_through_set_terrain_height(nullptr);
    // Set after the wiring, so that installing the hooks cannot replace it.
    physics_ai_hooks_get().npc_reset = [](object*) { ++reset_count; };  // the AI's reset, counted
  }
  void TearDown() override {
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    // Holds the volumes a test has not released itself; the moved-volume test releases its own two
    // and leaves them out of this list.
    for (kit_object_id p : phantoms_) {
      physics_phantom_remove(p, false);
      kit_object_remove_reference(p);
    }
    physics_entity_remove_flush();
    physics_phantom_remove_flush();
    physics_fall_through_set_terrain_height(nullptr);
    physics_ai_hooks_reset();
    world_test::TearDown();
  }

  // A ball owned by the object, at the object's place, moving with the velocity.
  body_handle give_body(object* owner, vector3 velocity = {}) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_SPHERE;
    info.radius = 0.5f;
    info.position = owner->position;
    info.owner = owner;
    info.filter_info = collision_filter_make(0, 0);
    body_handle b = physkit_rigid_body_create(info);
    EXPECT_NE(b, BODY_NONE) << thread_scratch_text();
    physkit_body_set_linear_velocity(b, velocity);
    bodies_.push_back(b);
    // Completes the link in both directions: the body was created with the object as its owner.
    owner->body = b;
    return b;
  }

  // Steps until the body's box leaves the broad phase (the border is 4343.5 along x).
  void run_past_the_border() {
    for (int i = 0; i < 10; ++i) physics_world_step();
  }

  world_zone* z_ = nullptr;
  std::vector<body_handle> bodies_;
  std::vector<kit_object_id> phantoms_;
};

// The ball of radius 0.5 reaches x = 4342.5 here, one unit short of the border. It is wholly
// outside once its centre passes 4344, two units on, which OUTWARDS covers in 1/150 of a second.
constexpr vector3 EDGE{4342.0f, 100.0f, 0.0f};
constexpr vector3 OUTWARDS{300.0f, 0.0f, 0.0f};

TEST_F(world_border_test, an_npc_leaving_the_world_is_killed_and_destroyed_with_its_children) {
  object* npc = create("npc", EDGE, z_);
  ASSERT_NE(npc, nullptr) << message();
  // The child gets no body, so its destruction below can come only through its parent.
  probe_object* carried = probe(EDGE, z_);
  ASSERT_TRUE(object_attach_child(carried, npc));
  const int before = reset_count;
  give_body(npc, OUTWARDS);
  run_past_the_border();
  EXPECT_TRUE(human_is_killed(npc));
  // One reset over ten steps: leaving the world is handled once, not again at each later step.
  EXPECT_EQ(reset_count, before + 1);
  EXPECT_TRUE(npc->is_being_destroyed());
  EXPECT_TRUE(carried->is_being_destroyed());
}

TEST_F(world_border_test, the_player_and_zone_objects_never_leave_the_world) {
  object* player = create("player", EDGE, z_);
  // Placed 20 units higher and 5 to the side, so the two balls do not touch at the start.
  object* zone_object = create("obj_zone", {EDGE.x, 120.0f, 5.0f}, z_);
  ASSERT_NE(player, nullptr) << message();
  ASSERT_NE(zone_object, nullptr) << message();
  give_body(player, OUTWARDS);
  give_body(zone_object, OUTWARDS);
  run_past_the_border();
  EXPECT_FALSE(human_is_killed(player));
  EXPECT_FALSE(player->is_being_destroyed());
  EXPECT_FALSE(zone_object->is_being_destroyed());
  // Anything else just goes.
  probe_object* crate = probe({}, z_);
  // Called directly, without a body or a step. The crate is destroyed but does not count as a
  // kill, and the zero below covers the player as well.
  physics_object_left_world(crate);
  EXPECT_TRUE(crate->is_being_destroyed());
  EXPECT_EQ(human_kill_count(), 0);
}

float g_terrain = 12.0f;
// Flat ground: the same height at whatever position is asked. Returning true says that there is
// terrain.
bool fixture_terrain(float, float, float* height) {
  *height = g_terrain;
  return true;
}

TEST_F(world_border_test, the_player_falling_through_is_set_on_the_terrain_or_killed_without_one) {
  for (bool terrain : {true, false}) {
    physics_fall_through_set_terrain_height(terrain ? fixture_terrain : nullptr);
    // The first volume stays in the world during the second pass. With x at 100 and then 150 the
    // boxes span 95 to 105 and 145 to 155, so the second player starts clear of the first one's
    // volume.
    vector3 at{100.0f + (terrain ? 0.0f : 50.0f), -50.0f, 100.0f};
    object* player = create("player", at, z_);
    ASSERT_NE(player, nullptr) << message();
    kit_object_id volume = game_aabb_phantom_create(at - vector3{5.0f, 5.0f, 5.0f}, at + vector3{5.0f, 5.0f, 5.0f});
    ASSERT_NE(volume, KIT_NO_OBJECT);
    phantoms_.push_back(volume);
    EXPECT_EQ(kit_object_filter_info(volume), collision_filter_make(56, 0));
    give_body(player);
    // The human's own fall speed is separate from the body's velocity, which give_body left at
    // zero. It is set here to show that landing on the terrain clears it.
    human_get(player)->velocity = {0.0f, -20.0f, 0.0f};
    // A new volume waits before it enters the world, so the steps have to cover its entry as well
    // as the overlap.
    physics_world_step();
    physics_world_step();
    if (terrain) {
      EXPECT_NEAR(player->position.y, g_terrain, 0.1f);  // then it fell for part of a step
      EXPECT_FALSE(human_is_killed(player));
      EXPECT_TRUE(vector3_is_zero(human_get(player)->velocity)) << "the fall's speed goes with it";
    } else {
      EXPECT_TRUE(human_is_killed(player));
    }
    // Holds in both passes: a killed player stays in the world, unlike the npc in the next test.
    EXPECT_FALSE(player->is_being_destroyed());
    EXPECT_EQ(kit_phantom_overlap_count(volume), 0);  // never recorded
  }
}

TEST_F(world_border_test, anything_else_falling_through_leaves_the_world) {
  // Far from the border at 4343.5, so only the volume can be what takes the npc.
  vector3 at{-300.0f, -50.0f, 100.0f};
  object* npc = create("npc", at, z_);
  ASSERT_NE(npc, nullptr) << message();
  kit_object_id volume = game_aabb_phantom_create(at - vector3{5.0f, 5.0f, 5.0f}, at + vector3{5.0f, 5.0f, 5.0f});
  phantoms_.push_back(volume);
  give_body(npc);
  physics_world_step();
  physics_world_step();
  EXPECT_TRUE(human_is_killed(npc));
  EXPECT_TRUE(npc->is_being_destroyed());
}

// A zone's volume is moved from zone to zone: once moved it takes what lies in its new box; a
// released volume (even one still waiting to enter the world) takes nothing any more.
TEST_F(world_border_test, a_moved_volume_takes_what_lies_in_its_new_box_and_a_released_one_nothing) {
  const vector3 at{-300.0f, -50.0f, 300.0f}, away{-300.0f, -50.0f, 500.0f}, half{5.0f, 5.0f, 5.0f};
  object* first = create("npc", at, z_);
  object* second = create("npc", away, z_);
  ASSERT_TRUE(first && second) << message();
  // The first box is centred 50 units along z from the first npc and spans z = 345 to 355, while
  // the npc stands at 300.
  kit_object_id volume =
      game_aabb_phantom_create(at + vector3{0.0f, 0.0f, 50.0f} - half, at + vector3{0.0f, 0.0f, 50.0f} + half);
  ASSERT_NE(volume, KIT_NO_OBJECT);
  give_body(first);
  give_body(second);
  physics_world_step();
  EXPECT_FALSE(first->is_being_destroyed()) << "outside the volume's first box";
  ASSERT_TRUE(game_aabb_phantom_move(volume, at - half, at + half));
  physics_world_step();
  physics_world_step();
  EXPECT_TRUE(first->is_being_destroyed());

  game_aabb_phantom_release(volume);
  // This box surrounds the second npc and would take it if the volume still entered the world, so
  // the npc's survival shows that the release also holds for a waiting volume.
  kit_object_id pending = game_aabb_phantom_create(away - half, away + half);
  game_aabb_phantom_release(pending);  // before it ever entered the world
  physics_world_step();
  physics_world_step();
  EXPECT_FALSE(second->is_being_destroyed());
  physics_phantom_remove_flush();  // the world's frame flushes the removals
  EXPECT_EQ(kit_object_world(volume), nullptr);
  EXPECT_EQ(kit_object_world(pending), nullptr);
}

}  // namespace
