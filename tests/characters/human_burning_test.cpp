// Burning humans: the four slots and which one a fifth fire takes, damage by game time, spreading
// within 1.1 m with the first attacker's credit, and the burn limits of players and bodies.
#include "characters/human_burning.h"

#include <gtest/gtest.h>

#include "characters/ai_services.h"
#include "characters/human_hit_hooks.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "render/core/frustum.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "tests/characters/damage_fixture.h"
#include "world/camera_position.h"

namespace {

using damage_testing::advance_ms;
using damage_testing::damage_world_test;

// The fires live in slots outside the fixture, and the service tables hold replaceable hooks, so
// both are put back before each test. A fire or hook left by an earlier test would otherwise
// change which slot is free or what a burn does.
class human_burning : public damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    human_hit_hooks_reset();
    activity_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    burning_init();
  }
  void TearDown() override {
    // Empties the slots before the base class takes the world apart, so no slot still names a
    // human of this test afterwards.
    burning_init();
    damage_world_test::TearDown();
  }
  // Runs the pass for `seconds` of game time at `fps`.
  static void burn_for(float seconds, int fps) {
    // Adding 0.5 rounds to the nearest frame, so a product that falls just short of a whole number
    // loses no frame: 4.9 s at 10 fps gives 49 passes.
    const int frames = static_cast<int>(seconds * static_cast<float>(fps) + 0.5f);
    const float step = 1.0f / static_cast<float>(fps);
    for (int i = 0; i < frames; ++i) {
      // The clock moves before the pass and in whole milliseconds: 33 at 30 fps, 16 at 60, exactly
      // 100 at 10. The step handed to the pass stays the exact fraction, so the two agree fully
      // only at rates that divide 1000.
      advance_ms(1000 / fps);
      humans_burning_pass(step);
    }
  }
};

TEST_F(human_burning, a_burning_human_loses_ten_hit_points_a_second_at_any_frame_rate) {
  for (int fps : {30, 60}) {
    // Using the frame rate as x puts the two humans 30 m apart, far beyond the reach of spreading
    // fire.
    npc* n = make_npc({static_cast<float>(fps), 0.0f, 0.0f});
    ASSERT_NE(n, nullptr);
    n->hit_points = 1000.0f;
    ASSERT_TRUE(human_set_on_fire(n, nullptr));
    EXPECT_TRUE(human_is_burning(n));
    // Read after the ignition, which costs 5 to under 10 hit points itself, so that the rate below
    // measures the burn alone.
    const float lit = n->hit_points;
    EXPECT_GE(1000.0f - lit, 5.0f) << "the ignition's own damage";
    EXPECT_LT(1000.0f - lit, 10.0f);
    burn_for(2.0f, fps);
    // Both rates must give 2 s times 10 = 20, through 60 passes at 30 fps and 120 at 60.
    EXPECT_NEAR(lit - n->hit_points, 20.0f, 0.01f) << fps << " frames a second";
    EXPECT_FALSE(human_set_on_fire(n, nullptr)) << "already burning";
    human_extinguish(n->handle);
    EXPECT_FALSE(human_is_burning(n));
  }
}

TEST_F(human_burning, fire_spreads_within_one_point_one_metres_and_keeps_the_first_attackers_credit) {
  player* p = make_player({30.0f, 0.0f, 0.0f});
  // The first stands 1.0 m from near (inside 1.1) and 1.2 m from far (outside). Near and far are
  // 2.2 m apart, so the new fire cannot pass from one to the other either.
  npc* first = make_npc();
  npc* near = make_npc({1.0f, 0.0f, 0.0f});
  npc* far = make_npc({-1.2f, 0.0f, 0.0f});
  ASSERT_TRUE(p && first && near && far);
  ASSERT_TRUE(human_set_on_fire(first, p));
  humans_burning_pass(1.0f / 30.0f);
  EXPECT_TRUE(human_is_burning(near));
  EXPECT_FALSE(human_is_burning(far));
  const burning_slot* slots = burning_slots();
  int credited = 0;
  for (int i = 0; i < BURNING_SLOTS; ++i)
    if (slots[i].human == near->handle && slots[i].attacker == p->handle) ++credited;
  // Exactly one also rules out the same human filling two slots.
  EXPECT_EQ(credited, 1) << "the spread fire credits the player, not the burning npc";
  humans_burning_pass(1.0f / 30.0f);
  // The credit must reach the damage record as well as the slot, since the record is what names
  // the attacker.
  EXPECT_EQ(near->damage_records.last_attacker, p->handle);
}

TEST_F(human_burning, a_player_burns_at_most_twenty_seconds_and_a_body_five) {
  player* p = make_player();
  npc* body = make_npc({10.0f, 0.0f, 0.0f});
  ASSERT_TRUE(p && body);
  // Twenty seconds cost about 200 hit points, more than the usual 100. The large store keeps the
  // player alive, so the limit for bodies cannot end this fire early.
  p->hit_points = 100000.0f;
  body->hit_points = 0.0f;
  ASSERT_TRUE(human_set_on_fire(p, nullptr));
  ASSERT_TRUE(human_set_on_fire(body, nullptr));
  // The running total goes 4.9, 5.2, 19.9 and 20.2 s, which checks each limit just before and just
  // after it.
  burn_for(4.9f, 10);
  EXPECT_TRUE(human_is_burning(body));
  burn_for(0.3f, 10);
  EXPECT_FALSE(human_is_burning(body));
  EXPECT_TRUE(human_is_burning(p));
  burn_for(14.7f, 10);
  EXPECT_TRUE(human_is_burning(p));
  burn_for(0.3f, 10);
  EXPECT_FALSE(human_is_burning(p));
}

TEST_F(human_burning, a_fifth_fire_takes_an_off_screen_or_dead_slot_first_then_the_farthest) {
  view_frustum front;  // z >= origin's z is in view
  front.plane_count = 1;
  front.planes[0].normal = {0.0f, 0.0f, -1.0f};
  // With this normal the plane's value is origin_.z - z, which is zero or less for a point in view
  // and positive behind the camera.
  front.planes[0].d = origin_.z;
  front.planes[0].nearest_corner = 0;
  front.planes[0].farthest_corner = 7;
  camera_view_set(front);
  camera_set_world_position(origin_);
  npc* burning[4] = {};
  for (int i = 0; i < 4; ++i) {
    // The four stand about 10, 15, 23 and 33 m from the camera. No burning pass runs in this test,
    // so a slot changes hands only through human_set_on_fire.
    burning[i] = make_npc({static_cast<float>(i) * 10.0f, 0.0f, 10.0f + static_cast<float>(i)});
    ASSERT_NE(burning[i], nullptr);
    burning[i]->hit_points = 1000.0f;
    ASSERT_TRUE(human_set_on_fire(burning[i], nullptr));
  }
  // One walks out of view: the fifth fire takes its slot.
  burning[1]->position.z = origin_.z - 20.0f;
  npc* fifth = make_npc({0.0f, 0.0f, 40.0f});
  ASSERT_NE(fifth, nullptr);
  ASSERT_TRUE(human_set_on_fire(fifth, nullptr));
  // At about 22 m the one out of view is nearer than burning[3] at 33 m, so being off screen
  // outweighs distance.
  EXPECT_FALSE(human_is_burning(burning[1]));
  for (int i : {0, 2, 3}) EXPECT_TRUE(human_is_burning(burning[i])) << i;
  // All four in view: the farthest from the camera (the fifth, 40 m away) gives way.
  npc* sixth = make_npc({0.0f, 0.0f, 5.0f});
  ASSERT_NE(sixth, nullptr);
  ASSERT_TRUE(human_set_on_fire(sixth, nullptr));
  EXPECT_FALSE(human_is_burning(fifth));
  EXPECT_TRUE(human_is_burning(sixth));
  // A dead one goes before a visible living one.
  burning[0]->hit_points = 0.0f;
  npc* seventh = make_npc({0.0f, 0.0f, 6.0f});
  ASSERT_TRUE(seventh && human_set_on_fire(seventh, nullptr));
  // The dead one is only 10 m away while burning[3] is 33 m away, so death outweighs distance too.
  EXPECT_FALSE(human_is_burning(burning[0]));
  EXPECT_TRUE(human_is_burning(burning[3])) << "farther than the dead one but alive and in view";
}

}  // namespace
