// The danger and flight goals over small scenes: the evade level, the seeded thrown-weapon draw,
// a voiced reaction said once per fact, the evade search's candidates, their order and the flag
// for no clear way, and one scene where each goal applies and one where it does not.
#include <gtest/gtest.h>

#include <vector>

#include "ai/perception/perception.h"
#include "base/random.h"
#include "characters/human_ai_marks.h"
#include "characters/human_queries.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "characters/world_state_services.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/danger_scene_fixture.h"
#include "tests/ai/projectile_test_body.h"
#include "tests/ai/safehouse_scene.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "world/explosion_info.h"
#include "world/level_objects/safehouse.h"
#include "world/prop_keys.h"

namespace danger_goals_cases {
namespace {

using goal_scenes::goal_scene_test;

const char* const ROCKET =
    "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>test_item"
    "</Model><Start_Speed>20</Start_Speed><Max_Speed>20</Max_Speed><Gravity>0</Gravity></Projectile_Info>";

int g_lines_looked_up = 0;
int g_alert_level = 0;

class danger_test : public goal_scene_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    goal_scene_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(weapon_record("rocket", 2, ROCKET))) << thread_scratch_text();
    blast.radius = 6.0f;
    blast.crumble_radius = 6.0f;
    blast.knockdown_radius = 3.0f;
    const_cast<weapon_info*>(weapon_info_find("rocket"))->explosion = &blast;
    weapon_table_hooks_get().explosion_vehicle_damage_max = [](const explosion_info*) { return 100.0f; };
    g_lines_looked_up = 0;
    g_alert_level = 0;
    audio_services_get().voice_line_find = [](const char*) {
      ++g_lines_looked_up;
      return -1;
    };
    character_world_state_services_get().alert_level_get = [] { return g_alert_level; };
    n = thinker();
    shooter = thinker({0.0f, 0.0f, 30.0f});
    ASSERT_TRUE(n && shooter);
    n->team = TEAM_CIVILIAN;
    shooter->team = TEAM_VURUREDO;  // hostile to the civilians
  }
  void TearDown() override {
    for (projectile* p : bodies) {
      physkit_rigid_body_release(p->body);
      p->body = BODY_NONE;
    }
    projectiles_destroy_all();
    physics_entity_remove_flush();
    weapon_table_hooks_reset();
    goal_scene_test::TearDown();
    weapon_table_main_clear();
  }
  // A rocket of the shooter's flying at the character from 10 m, with its hazard fact.
  projectile* incoming() {
    const vector3 velocity{0.0f, 0.0f, -20.0f};
    projectile* p = projectile_create(shooter->handle, weapon_info_find("rocket"), matrix33(),
                                      n->position + vector3{0.0f, 1.0f, 10.0f}, velocity, {}, 0xffffffffu, zone_);
    EXPECT_NE(p, nullptr) << thread_scratch_text();
    if (!p) return nullptr;
    if (projectile_give_test_body(p, {0.2f, 0.2f, 0.6f}, 100.0f)) bodies.push_back(p);
    physkit_body_set_linear_velocity(p->body, velocity);
    fact(n, p, AI_AW_HAZARD, 0, 1.0f);
    return p;
  }

 public:
  npc* n = nullptr;
  npc* shooter = nullptr;
  explosion_info blast;
  std::vector<projectile*> bodies;
};

TEST_F(danger_test, an_evade_level_of_zero_disables_evading_dodging_and_cowering_from_projectiles) {
  ASSERT_NE(incoming(), nullptr);
  struct row {
    int level;
    int evade;
    int dodge;
    int cower;
  };
  const row rows[] = {{0, -1, -1, -1}, {1, 6700, 6800, 4000}, {2, 6900, 6800, 4000}, {3, -1, 6800, 4000}};
  for (const row& r : rows) {
    n->ai_info->evade_level = r.level;
    EXPECT_EQ(rate(n, "evade_projectile_goal"), r.evade) << "level " << r.level;
    EXPECT_EQ(rate(n, "dodge_projectile_goal"), r.dodge) << "level " << r.level;
    EXPECT_EQ(rate(n, "cower_goal"), r.cower) << "level " << r.level;
  }
  // The player aiming at the character within 15 m and 30 degrees: a dodge whatever the level.
  n->ai_info->evade_level = 0;
  player* p = local_player({0.0f, 0.0f, -10.0f});
  ASSERT_NE(p, nullptr);
  human_set_look_target(n->position + vector3{0.0f, 1.5f, 0.0f}, p, true, 0.0f);
  p->orientation.forward = vector3{0.0f, 0.0f, 1.0f};
  p->locomotion_flags |= LOCO_AIMING;
  ai_awareness_set_target(aw(n), p->handle, -1, AI_LOOK_OBJECT, 0, -1);
  n->status.target = p->handle;
  EXPECT_EQ(rate(n, "dodge_projectile_goal"), 6800);
  p->locomotion_flags &= ~LOCO_AIMING;
  EXPECT_EQ(rate(n, "dodge_projectile_goal"), -1);
}

TEST_F(danger_test, evade_thrown_weapon_gives_6700_for_draws_up_to_50_and_6900_above) {
  projectile* p = incoming();
  ASSERT_NE(p, nullptr);
  p->subtype = 7;  // the hazard stands in for a thrown weapon
  int low = 0, high = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    random_seed(seed);
    const int draw = static_cast<int>(random_uint() % 100);
    random_seed(seed);
    const int priority = rate(n, "evade_thrown_weapon_goal");
    EXPECT_EQ(priority, draw <= 50 ? 6700 : 6900) << "seed " << seed << " draw " << draw;
    (priority == 6700 ? low : high)++;
  }
  EXPECT_GT(low, 0);
  EXPECT_GT(high, 0);
  n->team = TEAM_VURUREDO;
  EXPECT_EQ(rate(n, "evade_thrown_weapon_goal"), -1) << "vururedos";
  p->subtype = 8;
}

TEST_F(danger_test, a_voiced_reaction_is_not_repeated_for_the_same_fact) {
  projectile* p = incoming();
  ASSERT_NE(p, nullptr);
  n->ai_info->evade_level = 1;
  npc* ally = thinker({2.0f, 0.0f, 0.0f});
  ASSERT_NE(ally, nullptr);
  fact(n, ally, AI_AW_CLOSEST_ALLY, 0);
  ASSERT_TRUE(adopt(n, "evade_projectile_goal"));
  EXPECT_EQ(g_lines_looked_up, 1) << "the incoming-projectile line";
  const ai_awareness_entry* e = ai_awareness_find_entry(aw(n), p->handle, AI_AW_HAZARD);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->flags & AI_AW_F_VOICED);
  ASSERT_TRUE(adopt(n, "evade_projectile_goal"));
  EXPECT_EQ(g_lines_looked_up, 1) << "said once for the fact";
}

TEST_F(danger_test, the_evade_search_offers_three_ways_from_a_static_threat_and_two_to_four_from_a_moving_one) {
  ai_threat_estimate still;
  still.position = vector3{0.0f, 0.0f, 10.0f};
  ai_evade_candidates c;
  ai_evade_candidates_build(still, vector3{}, &c);
  EXPECT_EQ(c.count, 3);
  EXPECT_FLOAT_EQ(c.length, 9.5f);
  EXPECT_NEAR(c.directions[0].z, -1.0f, 1e-5f) << "straight away from the threat";
  struct row {
    float speed;
    float radius;
    int count;
    float length;
  };
  const row rows[] = {
      {1.0f, 3.0f, 2, 5.0f},  // 5 m is not more than twice the radius
      {1.0f, 2.0f, 3, 5.0f},  // more than twice, not four times
      {1.0f, 1.0f, 4, 5.0f},  // more than four times
      {3.0f, 1.0f, 4, 7.0f},  // the length is at most 7 m
      {3.0f, 3.5f, 2, 7.0f},  // exactly twice the radius is not more
  };
  for (const row& r : rows) {
    ai_threat_estimate moving;
    moving.moving = true;
    moving.position = vector3{10.0f, 0.0f, 0.0f};
    moving.direction = vector3{-1.0f, 0.0f, 0.0f};
    moving.speed = r.speed;
    moving.radius = r.radius;
    ai_evade_candidates_build(moving, vector3{}, &c);
    EXPECT_EQ(c.count, r.count) << r.speed << " m/s, radius " << r.radius;
    EXPECT_FLOAT_EQ(c.length, r.length);
    for (int i = 0; i < c.count; ++i) EXPECT_NEAR(vector3_length(c.directions[i]), 1.0f, 1e-4f);
  }
}

TEST_F(danger_test, the_evade_candidates_sort_by_the_facing_and_none_clear_sets_the_flag) {
  ai_threat_estimate still;
  still.position = vector3{0.0f, 0.0f, 10.0f};
  ai_evade_candidates c;
  ai_evade_candidates_build(still, vector3{}, &c);
  const vector3 forward = vector3_normalized(vector3{1.0f, 0.0f, -0.2f});
  ai_evade_candidates_sort(&c, forward);
  for (int i = 0; i + 1 < c.count; ++i)
    EXPECT_GE(vector3_dot(c.directions[i], forward), vector3_dot(c.directions[i + 1], forward));
  // Equal candidates keep their order: facing up, every dot product is 0.
  ai_evade_candidates_build(still, vector3{}, &c);
  const ai_evade_candidates before = c;
  ai_evade_candidates_sort(&c, vector3{0.0f, 1.0f, 0.0f});
  for (int i = 0; i < c.count; ++i) EXPECT_EQ(c.directions[i].x, before.directions[i].x);

  vector3 chosen;
  const auto blocked = [](const vector3&, void*) { return false; };
  EXPECT_TRUE(ai_evade_candidates_pick(c, blocked, nullptr, &chosen)) << "no clear way: flag bit 0";
  EXPECT_EQ(chosen.x, c.directions[0].x);
  EXPECT_EQ(chosen.z, c.directions[0].z);
  const auto second_clear = [](const vector3& d, void* user) {
    return d.x == static_cast<const ai_evade_candidates*>(user)->directions[1].x;
  };
  EXPECT_FALSE(ai_evade_candidates_pick(c, second_clear, &c, &chosen));
  EXPECT_EQ(chosen.x, c.directions[1].x);

  // The whole search: in open ground the ray meets nothing and the flag stays clear.
  projectile* p = incoming();
  ASSERT_NE(p, nullptr);
  n->ai_info->evade_level = 1;
  ai_goal_context context;
  ASSERT_TRUE(plan(n, "evade_projectile_goal", &context));
  EXPECT_EQ(context.flags & AI_CONTEXT_NO_CLEAR_DIRECTION, 0);
  EXPECT_NEAR(vector3_length(context.evade_direction), 1.0f, 1e-4f);
}

// A civilian a soldier threatened: while its threaten timer runs it answers the soldier within
// 20 m (40 m once the district is alerted); after the timer has run out, or never threatened, only
// a civilian who flees restricted areas by nature does, and not one who flees prone.
TEST_F(danger_test, a_threatened_civilian_answers_a_near_soldier_while_its_scare_runs) {
  struct row {
    const char* name;
    int32_t scare_ms;  // threaten timer left (0: run out, -1: never set)
    float distance;
    int alert;
    bool flees_restricted, flees_prone;
    int priority;
  };
  const row rows[] = {
      {"threatened, soldier 10 m away", 10000, 10.0f, 0, false, false, 5800},
      {"threatened, soldier 25 m away", 10000, 25.0f, 0, false, false, -1},
      {"threatened, 25 m, district alerted", 10000, 25.0f, 1, false, false, 5800},
      {"threatened, 45 m, district alerted", 10000, 45.0f, 1, false, false, -1},
      {"the scare has run out", 0, 10.0f, 0, false, false, -1},
      {"never threatened", -1, 10.0f, 0, false, false, -1},
      {"run out, flees restricted areas", 0, 10.0f, 0, true, false, 5800},
      {"run out, flees restricted areas but prone", 0, 10.0f, 0, true, true, -1},
  };
  shooter->team = TEAM_VIZ;
  for (const row& r : rows) {
    n->ai_marks.threat_timer = timestamp{};
    if (r.scare_ms >= 0) timestamp_set(n->ai_marks.threat_timer, r.scare_ms);
    if (r.scare_ms == 0) damage_testing::advance_ms(1);
    shooter->position = n->position + vector3{0.0f, 0.0f, r.distance};
    g_alert_level = r.alert;
    ai_npc_goal_flag_set(n, AI_GOAL_F_FLEE_RESTRICTED, r.flees_restricted);
    ai_npc_flag_set(n, AI_NF_FLEE_PRONE, r.flees_prone);
    fact(n, shooter, AI_AW_UNFRIENDLY, 0);
    EXPECT_EQ(rate(n, "flee_restricted_area_goal"), r.priority) << r.name;
    ai_awareness_release(aw(n));
  }
  g_alert_level = 0;
}

// One scene where the goal applies with its priority and one where it answers -1.
TEST_F(danger_test, each_danger_goal_applies_in_its_scene_and_not_outside_it) {
  using edit = void (*)(danger_test*, npc*);
  struct row {
    const char* goal;
    int priority;
    edit applies;
    edit not_applies;
  };
  const row rows[] = {
      {"react_on_fire_goal", 52000, [](danger_test*, npc* n) { ai_npc_flag_set(n, AI_NF_ON_FIRE, true); },
       [](danger_test*, npc* n) { ai_npc_flag_set(n, AI_NF_ON_FIRE, false); }},
      {"fetal_position_goal", 110000, [](danger_test*, npc* n) { ai_npc_flag_set(n, AI_NF_FETAL, true); },
       [](danger_test*, npc* n) { ai_npc_flag_set(n, AI_NF_FETAL, false); }},
      {"high_alert_curfew_goal", 5000, [](danger_test*, npc*) { g_alert_level = 2; },
       [](danger_test*, npc*) { g_alert_level = 1; }},
      {"go_into_safehouse_goal", 30000,
       [](danger_test*, npc* n) { ai_npc_flag_set(n, AI_NF_ENTERING_SAFEHOUSE, true); },
       [](danger_test*, npc* n) { ai_npc_flag_set(n, AI_NF_ENTERING_SAFEHOUSE, false); }},
      {"flee_restricted_area_goal", 5800, [](danger_test*, npc* n) { n->ai_info->goal_memory.confrontation_stage = 4; },
       [](danger_test*, npc* n) {
         n->ai_info->goal_memory.confrontation_stage = 4;
         ai_npc_flag_set(n, AI_NF_RESTRICTED_AREA_EXEMPT, true);
       }},
      {"flee_debris_goal", 6300,
       [](danger_test* t, npc* n) {
         t->shooter->type = OBJECT_TYPE_MOVER;  // the falling piece
         fact(n, t->shooter, AI_AW_HAZARD, 0, 2.0f);
       },
       [](danger_test* t, npc* n) {
         t->shooter->type = OBJECT_TYPE_MOVER;
         fact(n, t->shooter, AI_AW_HAZARD, 0, 2.0f);
         n->team = TEAM_VURUREDO;
       }},
      {"flee_heavy_vehicle_goal", 5920,
       [](danger_test* t, npc* n) {
         ai_npc_flag_set(n, AI_NF_FLEE_PRONE, true);
         fact(n, t->shooter, AI_AW_VEHICLE, 0x420 | 0x1000);
       },
       [](danger_test* t, npc* n) {
         ai_npc_flag_set(n, AI_NF_FLEE_PRONE, true);
         fact(n, t->shooter, AI_AW_VEHICLE, 0x420 | 0x1000 | 0x40);  // it rides it
       }},
      {"flee_to_safety_goal", 5900, [](danger_test* t, npc* n) { fact(n, t->shooter, AI_AW_EXPLOSION, 0); },
       [](danger_test* t, npc* n) {
         fact(n, t->shooter, AI_AW_EXPLOSION, 0);
         n->team = TEAM_VURUREDO;
       }},
      {"flee_enemies_goal", 5930,
       [](danger_test* t, npc* n) {
         ai_npc_flag_set(n, AI_NF_VIP, true);
         n->team = TEAM_VIZ;
         fact(n, t->shooter, AI_AW_SHOT_AT, 0);
         fact(n, t->shooter, AI_AW_ENEMY_EXISTS, 0);
       },
       [](danger_test* t, npc* n) {
         n->team = TEAM_VIZ;
         fact(n, t->shooter, AI_AW_ENEMY_LOCATION, 0);  // one vururedo is not enough
       }},
      // A building piece known as unsafe: when it has come down, 3 m from it is too near; while it
      // stands only being inside its box is.
      {"flee_unsafe_building_goal", 7000,
       [](danger_test* t, npc* n) {
         t->shooter->type = OBJECT_TYPE_MOVER;
         t->shooter->hit_points = 0.0f;
         n->position = t->shooter->position + vector3{3.0f, 0.0f, 0.0f};
         fact(n, t->shooter, AI_AW_BUILDING, AI_FILTER_UNSAFE_BUILDING.all_of);
       },
       [](danger_test* t, npc* n) {
         t->shooter->type = OBJECT_TYPE_MOVER;
         t->shooter->hit_points = 100.0f;
         n->position = t->shooter->position + vector3{3.0f, 0.0f, 0.0f};
         fact(n, t->shooter, AI_AW_BUILDING, AI_FILTER_UNSAFE_BUILDING.all_of);
       }},
      {"surrender_goal", -1, [](danger_test*, npc*) {}, [](danger_test*, npc*) {}},
      {"leave_demolition_area_goal", -1, [](danger_test*, npc*) {}, [](danger_test*, npc*) {}},
  };
  for (const row& r : rows) {
    for (int applies = 1; applies >= 0; --applies) {
      npc* n = thinker({3.0f, 0.0f, 0.0f});
      ASSERT_NE(n, nullptr);
      n->team = TEAM_CIVILIAN;
      const uint8_t shooter_type = shooter->type;
      (applies ? r.applies : r.not_applies)(this, n);
      EXPECT_EQ(rate(n, r.goal), applies ? r.priority : -1) << r.goal << (applies ? " applies" : " does not");
      shooter->type = shooter_type;
      g_alert_level = 0;
      ai_awareness_release(aw(n));
      object_remove(n);
    }
  }
}

// The goals whose scenes need a vehicle, a thrown weapon, a player's settled charge or a running
// raid: each applies with its priority in one scene and answers -1 in the other.
TEST_F(danger_test, the_vehicle_thrown_weapon_charge_and_raid_goals_apply_in_their_scenes) {
  vehicle* car = bare_vehicle_testing::bare_car_create(w_, zone_, n->position + vector3{0.0f, 0.0f, 8.0f});
  ASSERT_NE(car, nullptr);
  const character_vehicle_services saved = character_vehicle_services_get();
  character_vehicle_services_get().vehicle_velocity = [](object*) { return vector3{}; };

  // A car bearing down: evade it; a hazard that is no vehicle, no.
  fact(n, car, AI_AW_HAZARD, 0);
  EXPECT_EQ(rate(n, "evade_vehicle_goal"), 5700);
  ai_awareness_release(aw(n));
  ai_awareness_new_entry(aw(n), shooter->handle, AI_AW_HAZARD, car->type, shooter->position, 1.0f, 0);
  EXPECT_EQ(rate(n, "evade_vehicle_goal"), -1) << "no vehicle";
  ai_awareness_release(aw(n));

  // An armoured vehicle within 12 m: flee from it; a plain one, no.
  fact(n, car, AI_AW_VEHICLE, 0);
  character_vehicle_services_get().vehicle_armored = [](object*) { return true; };
  EXPECT_EQ(rate(n, "flee_from_vehicle_goal"), 6500);
  character_vehicle_services_get().vehicle_armored = [](object*) { return false; };
  EXPECT_EQ(rate(n, "flee_from_vehicle_goal"), -1) << "not armoured";
  ai_awareness_release(aw(n));
  character_vehicle_services_get() = saved;

  // A hostile's grenade lying by the character: dodge it; a friend's, no.
  weapon_info* grenade = const_cast<weapon_info*>(weapon_info_find("rocket"));
  const uint32_t flags = grenade->flags;
  grenade->flags |= WEAPON_NON_INVENTORY;
  prop_block block;
  ASSERT_TRUE(weapon_create_props_init(&block, n->position + vector3{2.0f, 0.0f, 0.0f}, matrix33(), grenade));
  weapon* thrown = weapon_from_object(object_create(w_, object_type_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  ASSERT_NE(thrown, nullptr) << thread_scratch_text();
  thrown->owner = shooter->handle;
  fact(n, thrown, AI_AW_HAZARD, 0);
  EXPECT_EQ(rate(n, "dodge_thrown_weapon_goal"), 6800);
  shooter->team = TEAM_CIVILIAN;
  EXPECT_EQ(rate(n, "dodge_thrown_weapon_goal"), -1) << "a friend's";
  shooter->team = TEAM_VURUREDO;
  ai_awareness_release(aw(n));
  object_remove(thrown);
  grenade->flags = flags;

  // A korid fighter with a weapon, who knows where the enemy is, standing within the knockdown
  // radius of a rocket the player fired that has come to rest: fall back to the player.
  player* p = local_player({0.0f, 0.0f, -20.0f});
  ASSERT_NE(p, nullptr);
  npc* fighter = thinker({0.0f, 0.0f, 40.0f});
  ASSERT_NE(fighter, nullptr);
  fighter->team = TEAM_KORID;
  arm(fighter);
  projectile* charge = projectile_create(p->handle, weapon_info_find("rocket"), matrix33(),
                                         fighter->position + vector3{1.0f, 0.5f, 0.0f}, {}, {}, 0xffffffffu, zone_);
  ASSERT_NE(charge, nullptr) << thread_scratch_text();
  fact(fighter, shooter, AI_AW_ENEMY_LOCATION, 0);
  fact(fighter, charge, AI_AW_PROJECTILE, 0x60000);
  EXPECT_EQ(rate(fighter, "fall_back_to_player_goal"), 4450);
  charge->position = fighter->position + vector3{5.0f, 0.0f, 0.0f};
  EXPECT_EQ(rate(fighter, "fall_back_to_player_goal"), -1) << "outside the knockdown radius";

  // The character stands in the running raid's demolition area: leave it; outside, no.
  static object* g_piece = nullptr;
  static vector3 g_area_centre;
  g_piece = shooter;
  g_area_centre = n->position;
  activity_services_get().raid_building_piece = [] { return g_piece; };
  activity_services_get().raid_demolition_area_contains = [](const vector3& at) {
    return vector3_distance_squared(at, g_area_centre) < 25.0f;
  };
  EXPECT_EQ(rate(n, "leave_demolition_area_goal"), 7100);
  EXPECT_EQ(rate(shooter, "leave_demolition_area_goal"), -1) << "outside the area";
  activity_services_reset();
}

TEST_F(danger_test, a_projectile_stuck_to_a_character_is_noted_and_rates_the_attached_projectile_goal) {
  projectile* p = incoming();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(rate(n, "react_attached_projectile_goal"), -1);
  p->parent_handle = n->handle;
  ai_projectile_attached(p, n);
  EXPECT_EQ(rate(n, "react_attached_projectile_goal"), 51000);
  ai_goal_context c;
  ASSERT_TRUE(plan(n, "react_attached_projectile_goal", &c));
  EXPECT_EQ(c.target, static_cast<object*>(shooter)) << "its shooter";
}

TEST_F(danger_test, a_cowering_civilian_is_one_whose_current_goal_is_cower) {
  EXPECT_FALSE(ai_npc_cowering(n));
  n->ai_info->planner.current_goal = goal("cower_goal");
  EXPECT_TRUE(ai_npc_cowering(n));
  n->ai_info->planner.current_goal = nullptr;
}

// The player hides in a safehouse (a box region of 10 m around it): a safehouse seeker heads in, and
// a hostile character ignores him unless it sees into safehouses.
TEST_F(danger_test, while_the_player_hides_in_a_safehouse_seekers_go_in_and_hostiles_ignore_him) {
  safehouses_world_load();
  player* p = local_player({0.0f, 0.0f, -20.0f});
  ASSERT_NE(p, nullptr);
  const vector3 house_at = origin_ + vector3{0.0f, 0.0f, -60.0f};
  object* house = safehouse_with_region(w_, zone_, house_at);
  ASSERT_NE(house, nullptr);
  ai_npc_flag_set(n, AI_NF_SAFEHOUSE_SEEKER, true);
  ai_npc_flag_set(n, AI_NF_SAFEHOUSE_ALLOWED, true);

  safehouses_update_pass();
  EXPECT_EQ(rate(n, "go_into_safehouse_goal"), -1) << "the player stands outside";
  EXPECT_FALSE(ai_ignores_player(aw(shooter)));
  p->position = house_at + vector3{2.0f, 0.0f, 2.0f};
  safehouses_update_pass();
  ASSERT_TRUE(player_in_safehouse());
  EXPECT_EQ(rate(n, "go_into_safehouse_goal"), 30000);
  EXPECT_TRUE(ai_ignores_player(aw(shooter)));
  shooter->ai_marks.flags |= HUMAN_AI_SEES_INTO_SAFEHOUSES;
  EXPECT_FALSE(ai_ignores_player(aw(shooter)));
  safehouses_world_load();
}

}  // namespace
}  // namespace danger_goals_cases
