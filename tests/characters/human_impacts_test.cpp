// Impacts on humans: the collision-damage window, vehicles running into and over humans, the
// ladder cap, bumps between non-player characters and the hit-reaction choice.
#include "characters/human_impacts.h"

#include <gtest/gtest.h>

#include "characters/ai_services.h"
#include "characters/character_tweaks.h"
#include "characters/human_hit_hooks.h"
#include "characters/human_queries.h"
#include "characters/human_reactions.h"
#include "characters/human_vehicle.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "tests/characters/damage_fixture.h"
#include "world/object_hierarchy.h"

namespace {

using damage_testing::advance_ms;
using damage_testing::damage_world_test;

class human_impacts : public damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    human_hit_hooks_reset();
    activity_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    saved_ = g_character_tweaks;
  }
  void TearDown() override {
    g_character_tweaks = saved_;
    human_hit_hooks_reset();
    activity_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    damage_world_test::TearDown();
  }
  object* make_vehicle(vector3 offset, uint8_t subtype = 0) {
    object* v = create("npc", "civilian", offset);  // any world object serves as the vehicle's body
    if (v) {
      v->type = OBJECT_TYPE_VEHICLE;
      v->subtype = subtype;
    }
    return v;
  }
  character_tweak_values saved_;
};

TEST_F(human_impacts, a_second_hit_in_the_window_deals_only_what_it_exceeds_the_peak_by) {
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(human_collision_damage_window(n, 30.0f), 30.0f);
  advance_ms(200);
  EXPECT_FLOAT_EQ(human_collision_damage_window(n, 20.0f), 0.0f) << "weaker than the peak";
  advance_ms(200);
  EXPECT_FLOAT_EQ(human_collision_damage_window(n, 45.0f), 15.0f) << "45 beyond the peak of 30";
  advance_ms(400);
  EXPECT_FLOAT_EQ(human_collision_damage_window(n, 50.0f), 5.0f) << "each hit renews the window";
  advance_ms(501);
  EXPECT_FLOAT_EQ(human_collision_damage_window(n, 10.0f), 10.0f) << "a new window";
}

TEST_F(human_impacts, an_object_hit_follows_the_energy_formula_and_the_ladder_cap) {
  g_character_tweaks.character_collision_damage_speed_max = 100.0f;
  g_character_tweaks.character_collision_falling_multiplier = 1.0f;
  g_character_tweaks.character_collision_head_multiplier = 1.0f;
  npc* n = make_npc();
  object* crate = make_npc({0.0f, 0.0f, 50.0f});
  ASSERT_TRUE(n && crate);
  crate->type = OBJECT_TYPE_MOVER;
  // A 90 kg body at 2 m/s straight into the contact normal: e = 360, 0.288 + 9.487.
  const float expected = 360.0f * 0.0008f + std::sqrt(360.0f) * 0.5f;
  EXPECT_FLOAT_EQ(human_object_impact_energy_damage(2.0f, 90.0f), expected);
  const float dealt = human_hit_by_object({2.0f, 0.0f, 0.0f}, n, crate, {1.0f, 0.0f, 0.0f}, n->position);
  EXPECT_FLOAT_EQ(dealt, expected);
  EXPECT_NEAR(n->hit_points, 100.0f - expected, 1e-3f);
  EXPECT_FLOAT_EQ(human_hit_by_object({0.4f, 0.0f, 0.0f}, n, crate, {1.0f, 0.0f, 0.0f}, n->position), 0.0f)
      << "slower than 0.5 m/s";
  EXPECT_FLOAT_EQ(human_hit_by_object({2.0f, 0.0f, 0.0f}, n, crate, {-1.0f, 0.0f, 0.0f}, n->position), 0.0f)
      << "moving away from the contact";
  // On a ladder at most 50 from one collision, whatever the computed damage.
  advance_ms(600);
  n->hit_points = 100.0f;
  n->ladder.on_ladder = true;
  const float heavy = human_hit_by_object({10.0f, 0.0f, 0.0f}, n, crate, {1.0f, 0.0f, 0.0f}, n->position);
  EXPECT_FLOAT_EQ(heavy, 50.0f);
  EXPECT_FLOAT_EQ(n->hit_points, 50.0f);
}

TEST_F(human_impacts, vehicles_hurt_by_speed_run_over_npcs_take_500_and_riders_only_above_12) {
  g_character_tweaks.human_vehicle_collision_speed_low = 5.0f;
  g_character_tweaks.human_vehicle_collision_speed_high = 20.0f;
  g_character_tweaks.player_collision_damage_multiplier = 1.0f;
  g_character_tweaks.player_vehicle_collision_damage_max = 1000.0f;
  object* car = make_vehicle({0.0f, 0.0f, 30.0f});
  npc* n = make_npc();
  player* p = make_player({4.0f, 0.0f, 0.0f});
  ASSERT_TRUE(car && n && p);
  // 12.5 m/s is half-way from 5 to 20: 250.
  n->hit_points = 1000.0f;
  human_hit_by_vehicle(n->handle, {0.0f, 0.0f, -1.0f}, n->position, 12.5f, car->handle, -1, false);
  EXPECT_FLOAT_EQ(n->hit_points, 750.0f);
  // Run over at a crawl: at least 500.
  npc* other = make_npc({8.0f, 0.0f, 0.0f});
  ASSERT_NE(other, nullptr);
  other->hit_points = 1000.0f;
  human_hit_by_vehicle(other->handle, {0.0f, -1.0f, 0.0f}, other->position, 1.0f, car->handle, -1, true);
  EXPECT_FLOAT_EQ(other->hit_points, 500.0f);
  // A player standing on the vehicle: nothing at 11, hurt at 13 (0 at 12 up to 500 at 20).
  p->standing.object = car->handle;
  human_hit_by_vehicle(p->handle, {0.0f, 1.0f, 0.0f}, p->position, 11.0f, car->handle, -1, false);
  EXPECT_FLOAT_EQ(p->hit_points, 100.0f);
  human_hit_by_vehicle(p->handle, {0.0f, 1.0f, 0.0f}, p->position, 13.0f, car->handle, -1, false);
  EXPECT_NEAR(p->hit_points, 100.0f - 500.0f / 8.0f, 1e-3f);
  // A human on a ladder never takes more than 50 from one collision.
  npc* climber = make_npc({12.0f, 0.0f, 0.0f});
  ASSERT_NE(climber, nullptr);
  climber->ladder.on_ladder = true;
  climber->hit_points = 1000.0f;
  human_hit_by_vehicle(climber->handle, {0.0f, 0.0f, -1.0f}, climber->position, 40.0f, car->handle, -1, false);
  EXPECT_FLOAT_EQ(climber->hit_points, 950.0f);
}

TEST_F(human_impacts, two_npcs_bumping_react_at_most_once_a_second) {
  npc* walker = make_npc();
  npc* stander = make_npc({0.0f, 0.0f, 0.6f});
  ASSERT_TRUE(walker && stander);
  walker->current_speed = 1.5f;
  walker->velocity = {0.0f, 0.0f, 1.5f};
  stander->orientation.forward = {0.0f, 0.0f, -1.0f};  // they face each other
  stander->orientation.right = {-1.0f, 0.0f, 0.0f};
  int reactions = 0;
  for (int frame = 0; frame < 90; ++frame) {  // three seconds at 30 frames a second
    const timestamp before = stander->move_request_timer;
    npcs_bump(walker, stander);
    if (stander->move_request_timer.value != before.value) ++reactions;
    advance_ms(33);
  }
  EXPECT_EQ(reactions, 3);
}

struct reaction_case {
  const char* name;
  int posture;
  bool fetal;
  bool armoured;
  int part;
  bool stagger;
  bool keep_alive;
  int first;  // the group's first action; -1 none; 360 the single fetal flinch
};

TEST_F(human_impacts, the_hit_reaction_by_posture_body_part_and_direction) {
  const reaction_case cases[] = {
      {"crouched light flinch", 1, false, false, 5, false, false, 496},
      {"head light flinch", 0, false, false, 5, false, false, 484},
      {"torso light flinch", 0, false, false, 1, false, false, 488},
      {"arm light flinch", 0, false, false, 4, false, false, 488},
      {"leg light flinch", 0, false, false, 6, false, false, 492},
      {"chest light flinch", 0, false, false, 2, false, false, 492},
      {"armour never flinches lightly", 0, false, true, 1, false, false, -1},
      {"head stagger in action", 0, false, false, 5, true, true, 471},
      {"torso stagger in action", 0, false, false, 0, true, true, 475},
      {"leg stagger in action", 0, false, false, 7, true, true, 479},
      {"non-combat stagger upper body", 0, false, false, 5, true, false, 504},
      {"non-combat stagger legs", 0, false, false, 6, true, false, 500},
      {"armour still staggers", 0, false, true, 3, true, false, 504},
  };
  for (const reaction_case& c : cases) {
    for (int dir = 0; dir < 4; ++dir) {
      const int want = c.first < 0 ? -1 : c.first + dir;
      EXPECT_EQ(human_hit_reaction_action(c.posture, c.fetal, c.armoured, c.part, dir, c.stagger, c.keep_alive), want)
          << c.name << " direction " << dir;
    }
  }
  EXPECT_EQ(human_hit_reaction_action(2, true, false, 1, 3, false, false), HUMAN_ACTION_FETAL_FLINCH);
  // The direction index in the human's own frame (facing +z, right +x).
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(human_hit_direction_index(n, {-1.0f, 0.0f, 0.0f}), 0);
  EXPECT_EQ(human_hit_direction_index(n, {0.0f, 0.0f, 1.0f}), 1);
  EXPECT_EQ(human_hit_direction_index(n, {1.0f, 0.0f, 0.0f}), 3);
  EXPECT_EQ(human_hit_direction_index(n, {0.0f, 0.0f, -1.0f}), 2);
}

TEST_F(human_impacts, a_played_reaction_is_remembered_and_refused_while_ragdolled) {
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  const int before = human_hit_reactions_played();
  human_play_hit_reaction(n, {0.0f, 0.0f, 1.0f}, 0, 5);
  EXPECT_EQ(human_hit_reactions_played(), before + 1);
  EXPECT_GE(n->hits.reaction_action, HUMAN_ACTION_FLINCH_SLIGHT_HEAD);
  npc* limp = make_npc({3.0f, 0.0f, 0.0f});
  ASSERT_NE(limp, nullptr);
  limp->ragdoll_state = 1;
  human_play_hit_reaction(limp, {0.0f, 0.0f, 1.0f}, 100, 5);
  EXPECT_EQ(limp->hits.reaction_action, -1);
}

}  // namespace

namespace {

// What the character controller asks when two humans meet: a charge knocks the second over when the
// first pushes it over, and a push makes it stumble when the first can push it over.
TEST_F(human_impacts, meeting_humans_charge_and_push_by_the_knock_over_rules) {
  g_character_tweaks.character_collision_player_push_human_speed = 4.0f;
  player* p = make_player();
  npc* n = make_npc({1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(p && n);
  n->team = TEAM_CIVILIAN;
  const struct {
    float player_speed;
    uint32_t victim_flags2;
    bool charge, push;
  } cases[] = {
      {3.0f, 0, false, false},                  // too slow
      {4.0f, 0, false, true},                   // pushes at the speed, knocks over only above it
      {6.0f, 0, true, true},                    // fast enough for both
      {6.0f, HUMAN_F2_SCRIPTED, false, false},  // a scripted victim is never knocked over
  };
  for (const auto& c : cases) {
    p->current_speed = c.player_speed;
    n->human_flags[2] = c.victim_flags2;
    EXPECT_EQ(human_charge_test(p, n), c.charge) << c.player_speed << " " << c.victim_flags2;
    EXPECT_EQ(human_player_push_test(p, n), c.push) << c.player_speed << " " << c.victim_flags2;
  }
  EXPECT_FALSE(human_charge_test(nullptr, n));
  EXPECT_FALSE(human_player_push_test(p, nullptr));
}

// The character controller leaving the lowest posture for standing sets the human back to crouching.
TEST_F(human_impacts, leaving_the_lowest_posture_sets_the_crouch_request) {
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  n->human_flags[2] &= ~HUMAN_F2_CROUCH_REQUEST;
  n->cover_shoot_state = 3;
  human_set_crouching(n);
  EXPECT_TRUE(n->human_flags[2] & HUMAN_F2_CROUCH_REQUEST);
  EXPECT_EQ(n->cover_shoot_state, -1);
  EXPECT_EQ(n->crouch_sets, 1);
}

}  // namespace
