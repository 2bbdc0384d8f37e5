// Throwing: the refusals of a throw's start, placing in front of a wall, the release at "impact
// start" with the camera-turned velocity, and what an interrupted throw leaves behind.
#include "characters/human_throw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/math_scalar.h"
#include "base/message.h"
#include "characters/ai_services.h"
#include "characters/human_base_state.h"
#include "characters/human_equipment.h"
#include "characters/player.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "services/multiplayer_services.h"
#include "tests/characters/equipment_fixture.h"

namespace {

constexpr int ROW_GRENADE = 5;
constexpr int ROW_BOMB = 3;
constexpr float THROW_SPEED = 10.0f;
// "impact end" is deliberately the earlier marker here, at frame 5 against 15 for "impact start".
// A release tied to the wrong marker would come ten frames early.
constexpr int IMPACT_END_FRAME = 5;
constexpr int IMPACT_START_FRAME = 15;

// One call of the launch service, kept so that a test can check when a weapon left the hand and
// with what velocity.
struct launch_call {
  object_handle weapon;
  vector3 position;
  vector3 velocity;
};
std::vector<launch_call> g_launches;
// Read by the projectile_flags service at each call, so a test may set it at any time before it
// starts a throw.
uint32_t g_projectile_flags = 0;
matrix33 g_camera;
vector3 g_camera_position;
// While this is false the camera service reports that there is no camera, and a player's throw is
// not turned.
bool g_has_camera = false;

// Runs throws on real animation actions with two marked frames, while the launch, the throw speed,
// the projectile flags and the camera come from fakes. All armed humans share the fixture's one
// controller c_.
class human_throw : public equipment_test {
 protected:
  // The physics world is made once a program: an earlier suite of this binary may have made it, or
  // made and released it (then the wall case has no world to stand in).
  static void SetUpTestSuite() {
    if (!physics_world_get()) physics_world_init();
  }

  void SetUp() override {
    equipment_test::SetUp();
    define_row(ROW_GRENADE, "grenade", WEAPON_ROW_CLASS_THROWN_GRENADE, WEAPON_ROW_AMMO_THROWN, 1);
    define_row(ROW_BOMB, "bomb", WEAPON_ROW_CLASS_SINGULARITY_BOMB, WEAPON_ROW_AMMO_THROWN, 1);
    g_launches.clear();
    g_projectile_flags = 0;
    g_has_camera = false;
    // Earlier settings are dropped before the fakes go in, so a service that is not replaced below
    // has its default.
    throw_services_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    throw_services& s = throw_services_get();
    s.launch = [](human*, object* weapon, const vector3& at, const matrix33&, const vector3& v) {
      g_launches.push_back({weapon->handle, at, v});
      equipment_services_get().weapon_set_clip_ammo(weapon, 0);  // the launch uses the round up
      return weapon->handle;
    };
    s.throw_speed = [](const weapon_info*) { return THROW_SPEED; };
    s.projectile_flags = [](const weapon_info*) { return g_projectile_flags; };
    s.camera_frame = [](matrix33* m, vector3* p) {
      *m = g_camera;
      *p = g_camera_position;
      return g_has_camera;
    };
    std::vector<controller_clip> clips;
    std::string actions;
    // The same names are listed again below, where the markers are added. An action added to only
    // one of the lists would lack either its clip or its release frame.
    for (const char* name : {"throw item", "grenade throw", "place item", "plant bomb", "move throw forward"}) {
      std::string path = std::string("t\\") + name + ".anim";
      clips.emplace_back(path, 60);
      actions += set_id("Action", name, path);
    }
    // The characters' set stays beside it, so that the humans made get their character instance.
    clips.emplace_back("demo_stand.anim", 60);
    load(clips, default_group("", actions), "", "", demo_anim_set_record());
    const int end = anim_marker_name_add("impact end");
    const int start = anim_marker_name_add("impact start");
    for (const char* name : {"throw item", "grenade throw", "place item", "plant bomb", "move throw forward"}) {
      const int l = lib((std::string("t\\") + name + ".anim").c_str());
      ASSERT_GE(anim_marker_add(l, end, IMPACT_END_FRAME), 0);
      ASSERT_GE(anim_marker_add(l, start, IMPACT_START_FRAME), 0);
    }
    // Comes after both marker names have been added, so that both can be resolved.
    anim_marker_names_resolve();
  }
  void TearDown() override {
    // Each wall leaves the world before its last reference is dropped. The reference is the one
    // kept since kit_body_create.
    for (kit_object_id id : walls_) {
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
    // Takes the controller away from the humans before the base fixture is torn down, so that none
    // of them is left pointing at it.
    for (human* h : animated_) human_anim_attach(h, nullptr);
    throw_services_reset();
    character_ai_services_reset();
    multiplayer_services_reset();
    equipment_test::TearDown();
  }

  // A human holding the row's weapon with one round, animated by the fixture's controller.
  object* arm(human* h, int row) {
    animated_.push_back(h);
    // EXPECT is needed here, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(human_anim_attach(h, c_));
    inventory_entry* e = give(h, row, 1);
    human_set_equipped_entry(h, e);
    weapon_of(e).loaded = 1;
    // The entry holds a handle, not a pointer, so the weapon object has to be looked up.
    return object_from_handle(e->held);
  }
  // Frames of the throw until it leaves the hand (at most a second).
  void run_throw(human* h) {
    // In each pass the animation moves first and the throw is updated second, so the update sees
    // the markers that this frame has reached.
    for (int i = 0; i < 30 && g_launches.empty(); ++i) {
      frame();
      human_update_throw(h);
    }
  }
  void wall(const vector3& at) {
    kit_body_info body;
    body.shape = kit_shape_create_box({2.0f, 2.0f, 0.2f}, 0.0f);
    body.position = {at.x, at.y, at.z};
    body.motion_type = KIT_MOTION_FIXED;
    body.filter_info = collision_filter_make(0, 0);
    kit_object_id id = kit_body_create(body);
    // The body keeps the shape alive by itself, so the reference from creating the shape is given
    // up at once. The body's own reference is kept until TearDown.
    kit_shape_remove_reference(body.shape);
    ASSERT_NE(id, KIT_NO_OBJECT);
    ASSERT_TRUE(kit_world_add_body(physics_world_get(), id, false));
    walls_.push_back(id);
  }
  // Asks the shared controller and not a particular human, so it tells which action was started
  // last, whoever started it.
  bool throw_plays(const char* name) const {
    return anim_controller_get_action(HUMAN_GROUP_HELD_ACTION, c_) == anim_action_from_name(name);
  }

  std::vector<human*> animated_;
  std::vector<kit_object_id> walls_;
};

// An NPC must be given a velocity, while a player may pass null and have it worked out. A refused
// start must also leave throw_item empty, or the human would seem to be in the middle of a throw.
TEST_F(human_throw, a_throw_is_refused_without_a_velocity_for_an_npc_and_while_another_plays) {
  human* h = make_npc();
  object* grenade = arm(h, ROW_GRENADE);
  const vector3 v{0.0f, 2.0f, 8.0f};
  EXPECT_FALSE(human_start_throw(h, grenade, nullptr, false));
  EXPECT_EQ(h->throw_item, OBJECT_HANDLE_NONE);
  ASSERT_TRUE(human_start_throw(h, grenade, &v, false));
  EXPECT_TRUE(throw_plays("grenade throw"));
  frame();
  // The weapon and velocity are those just accepted, so the refusal can only come from the throw
  // that is already playing.
  EXPECT_FALSE(human_start_throw(h, grenade, &v, false));
  // A weapon the human does not carry is refused too.
  human* other = make_npc();
  EXPECT_FALSE(human_start_throw(other, grenade, &v, false));
}

TEST_F(human_throw, an_npc_releases_at_impact_start_with_its_velocity_and_loses_the_last_grenade) {
  human* h = make_npc();
  object* grenade = arm(h, ROW_GRENADE);
  const vector3 v{0.0f, 2.0f, 8.0f};
  ASSERT_TRUE(human_start_throw(h, grenade, &v, false));
  int frames = 0;
  // The count goes up after the pass in which the launch happens. A launch in the 15th pass
  // therefore leaves frames at 15, the frame of the marker.
  for (; frames < 30 && g_launches.empty(); ++frames) {
    frame();
    human_update_throw(h);
  }
  ASSERT_EQ(g_launches.size(), 1u);
  EXPECT_EQ(frames, IMPACT_START_FRAME);
  EXPECT_FLOAT_EQ(g_launches[0].velocity.z, 8.0f);
  EXPECT_TRUE(h->throw_released);
  // The launch fake emptied the only round, so the entry must be gone from the inventory as well.
  EXPECT_EQ(inventory_count(h), 0);
}

// With no velocity given, the player's throw is built from the weapon's speed, a scale and a
// pitch, and is turned by the camera at the release.
TEST_F(human_throw, the_local_players_release_is_the_throw_turned_by_the_camera) {
  player* p = make_player();
  object* grenade = arm(p, ROW_GRENADE);
  g_has_camera = true;
  matrix33_from_forward(g_camera, vector3{1.0f, 0.0f, 0.0f});
  // Puts the camera five units behind the grenade, looking along +x straight at it.
  g_camera_position = grenade->position - g_camera.forward * 5.0f;
  ASSERT_TRUE(human_start_throw(p, grenade, nullptr, false));
  EXPECT_TRUE(throw_plays("grenade throw"));
  run_throw(p);
  ASSERT_EQ(g_launches.size(), 1u);
  const float s = THROW_SPEED * THROW_PLAYER_SCALE;
  // Before the turn the throw has only an upward part, from the sine, and a forward part along z,
  // from the cosine. The camera looks along +x, so the forward part ends up on x.
  const vector3 expected = vector3_rotated(vector3{0.0f, std::sin(THROW_PITCH), std::cos(THROW_PITCH)} * s, g_camera);
  EXPECT_NEAR(g_launches[0].velocity.x, expected.x, 1e-4f);
  EXPECT_NEAR(g_launches[0].velocity.y, expected.y, 1e-4f);
  EXPECT_NEAR(g_launches[0].velocity.z, expected.z, 1e-4f);
}

// The same item is thrown twice, first with open space ahead and then with a wall there. The wall
// alone changes the action from "grenade throw" to "place item" and the speed scale from
// THROW_PLAYER_SCALE to THROW_PLACE_SCALE.
TEST_F(human_throw, a_placeable_item_before_a_wall_is_placed_at_a_tenth_of_the_speed) {
  g_projectile_flags = WEAPON_ROW_PROJECTILE_PLACEABLE | WEAPON_ROW_PROJECTILE_TOSSABLE;
  player* p = make_player();
  object* charge = arm(p, ROW_GRENADE);
  ASSERT_TRUE(human_start_throw(p, charge, nullptr, false));
  EXPECT_TRUE(throw_plays("grenade throw"));
  EXPECT_NEAR(p->throw_velocity.z, THROW_SPEED * THROW_PLAYER_SCALE * std::cos(THROW_PITCH), 1e-4f);
  // The first throw has to be over before the next start, which is refused while one is playing.
  // The frames let the action end, and the update then lets the human notice it.
  anim_stop_action(HUMAN_GROUP_HELD_ACTION, c_, 0);
  frames(2);
  human_update_throw(p);

  // The open-space half has been checked by now, and only the wall needs a physics world.
  if (!physics_world_get()) GTEST_SKIP() << "no physics world in this process";
  // One unit up and 1.5 ahead along z, the direction in which the unturned player faces.
  wall(p->position + vector3{0.0f, 1.0f, 1.5f});
  ASSERT_TRUE(human_start_throw(p, charge, nullptr, false));
  EXPECT_TRUE(throw_plays("place item"));
  EXPECT_NEAR(p->throw_velocity.z, THROW_SPEED * THROW_PLACE_SCALE * std::cos(THROW_PITCH), 1e-4f);
  EXPECT_EQ(p->heading_request.kind, 2);
}

// What is left behind depends on the weapon: a grenade is launched with a small velocity when its
// throw is broken off, while a bomb that was being planted is not launched at all.
TEST_F(human_throw, an_interrupted_grenade_lands_live_at_the_feet_and_a_bomb_plant_leaves_nothing) {
  human* h = make_npc();
  object* grenade = arm(h, ROW_GRENADE);
  const vector3 v{0.0f, 2.0f, 8.0f};
  ASSERT_TRUE(human_start_throw(h, grenade, &v, false));
  // Three frames are well before the release at frame 15, so the grenade is still in the hand.
  frames(3);
  ASSERT_TRUE(human_drop_thrown_item(h));
  ASSERT_EQ(g_launches.size(), 1u);
  EXPECT_LE(vector3_length(g_launches[0].velocity), THROW_DROP_SPEED_MAX + 1e-4f);
  EXPECT_EQ(h->throw_item, OBJECT_HANDLE_NONE);
  // The first drop cleared throw_item, so a second one has nothing to let go and must not launch
  // again.
  EXPECT_FALSE(human_drop_thrown_item(h));

  // The planter will use the same controller, so the grenade action has to end before the bomb can
  // be started.
  anim_stop_action(HUMAN_GROUP_HELD_ACTION, c_, 0);
  frames(2);
  human* planter = make_npc();
  object* bomb = arm(planter, ROW_BOMB);
  // Drops the grenade's launch, so that the final check speaks for the bomb only.
  g_launches.clear();
  ASSERT_TRUE(human_start_throw(planter, bomb, &v, false));
  EXPECT_TRUE(throw_plays("plant bomb"));
  EXPECT_FALSE(human_drop_thrown_item(planter));
  EXPECT_TRUE(g_launches.empty());
}

}  // namespace
