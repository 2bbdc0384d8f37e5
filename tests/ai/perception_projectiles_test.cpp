// The projectile scan's assessment of one projectile: what counts as seen (launched rounds close by
// without a look, rounds at rest only near and in sight, remembered ones up to 40 m), the rounds
// that cannot damage structures, a charge stuck to the character, the player's charges near his
// allies, and the evade level a new hazard draws. Real projectiles with bodies in a physics world.
#include <gtest/gtest.h>

#include <vector>

#include "ai/perception/perception.h"
#include "base/random.h"
#include "characters/stimuli.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/projectile_test_body.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/projectile.h"
#include "world/explosion_info.h"

namespace perception_projectiles_cases {
namespace {

using awareness_testing::awareness_test;

const char* const ROCKET =
    "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>test_item"
    "</Model><Start_Speed>20</Start_Speed><Max_Speed>20</Max_Speed><Gravity>0</Gravity></Projectile_Info>";
const char* const CHARGE =
    "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>thrown_charge</Weapon_Class><Projectile_Info><Model>test_item"
    "</Model><Start_Speed>10</Start_Speed><Max_Speed>10</Max_Speed><Gravity>0</Gravity></Projectile_Info>";

class projectile_perception_test : public awareness_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(weapon_record("rocket", 2, ROCKET) + weapon_record("plain_rocket", 3, ROCKET) +
                                 weapon_record("charge", 4, CHARGE)))
        << thread_scratch_text();
    // "rocket" and "charge" damage structures through their blast; "plain_rocket" has none.
    blast_.radius = 6.0f;
    blast_.knockdown_radius = 3.0f;
    for (const char* row : {"rocket", "charge"}) const_cast<weapon_info*>(weapon_info_find(row))->explosion = &blast_;
    weapon_table_hooks_get().explosion_vehicle_damage_max = [](const explosion_info*) { return 100.0f; };
    n_ = thinker();  // Korid, facing +z
  }
  void TearDown() override {
    for (projectile* p : bodies_) {
      physkit_rigid_body_release(p->body);
      p->body = BODY_NONE;
    }
    projectiles_destroy_all();
    physics_entity_remove_flush();
    weapon_table_hooks_reset();
    awareness_test::TearDown();
    weapon_table_main_clear();
  }
  // A projectile of the row at the offset from the character, moving at the velocity: a small box
  // body of the test's own carries the velocity (this binary installs no body-making hooks).
  projectile* launch(const char* row, vector3 offset, vector3 velocity, object_handle owner = OBJECT_HANDLE_NONE) {
    projectile* p = projectile_create(owner, weapon_info_find(row), matrix33(), n_->position + offset, velocity, {},
                                      0xffffffffu, zone_);
    EXPECT_NE(p, nullptr) << thread_scratch_text();
    if (!p) return nullptr;
    if (projectile_give_test_body(p, {0.2f, 0.2f, 0.6f}, 100.0f)) bodies_.push_back(p);
    EXPECT_NE(p->body, BODY_NONE);
    physkit_body_set_linear_velocity(p->body, velocity);
    return p;
  }
  const ai_awareness_entry* fact(projectile* p) { return ai_awareness_find_entry(aw(n_), p->handle, AI_AW_PROJECTILE); }
  void forget() {
    ai_awareness_clear_kind(aw(n_), AI_AW_PROJECTILE);
    ai_awareness_clear_kind(aw(n_), AI_AW_HAZARD);
  }

  explosion_info blast_;
  npc* n_ = nullptr;
  std::vector<projectile*> bodies_;  // the projectiles given a body here
};

TEST_F(projectile_perception_test, what_counts_as_seen_as_a_table) {
  struct row {
    const char* name;
    const char* weapon;
    vector3 offset;
    vector3 velocity;
    bool known;  // remembered from the previous scan
    bool recorded;
    uint32_t seen;  // AI_PF_SEEN or AI_PF_UNSEEN when recorded
  };
  const vector3 at_npc{0.0f, 0.0f, 20.0f};
  const row rows[] = {
      {"a damaging launcher round 8 m behind flying at it: seen without a look",
       "rocket",
       {0.0f, 1.0f, -8.0f},
       at_npc,
       false,
       true,
       AI_PF_SEEN},
      {"the same 12 m behind: out of sight, unknown", "rocket", {0.0f, 1.0f, -12.0f}, at_npc, false, false, 0},
      {"the same 12 m behind, known: kept unseen", "rocket", {0.0f, 1.0f, -12.0f}, at_npc, true, true, AI_PF_UNSEEN},
      {"a damaging round at rest 6 m ahead: not seen", "rocket", {0.0f, 0.2f, 6.0f}, {}, false, false, 0},
      {"the same known before: kept unseen within 40 m", "rocket", {0.0f, 0.2f, 6.0f}, {}, true, true, AI_PF_UNSEEN},
      {"a known round at rest 41 m ahead: dropped", "rocket", {0.0f, 0.2f, 41.0f}, {}, true, false, 0},
      {"a round without blast flying at it: counts",
       "plain_rocket",
       {0.0f, 1.0f, -8.0f},
       at_npc,
       false,
       true,
       AI_PF_SEEN},
      {"a round without blast flying past", "plain_rocket", {5.0f, 1.0f, -8.0f}, at_npc, false, false, 0},
      {"a round without blast at rest 3 m ahead", "plain_rocket", {0.0f, 0.2f, 3.0f}, {}, true, false, 0},
  };
  for (const row& r : rows) {
    projectile* p = launch(r.weapon, r.offset, r.velocity);
    ASSERT_NE(p, nullptr) << r.name;
    const ai_projectile_memory memory{p->handle, 0u};
    ai_assess_projectile(aw(n_), p, r.known ? &memory : nullptr, r.known ? 1 : 0);
    const ai_awareness_entry* e = fact(p);
    EXPECT_EQ(e != nullptr, r.recorded) << r.name;
    if (e && r.recorded) {
      EXPECT_EQ(e->flags & (AI_PF_SEEN | AI_PF_UNSEEN), r.seen) << r.name;
    }
    forget();
  }
}

TEST_F(projectile_perception_test, a_charge_the_player_sticks_to_the_character_hurts_once_and_fills_the_tally) {
  player* p = local_player({0.0f, 0.0f, 10.0f});
  ai_awareness* a = aw(n_);
  a->ff_enabled = true;
  ai_tweaks_get().player_friendly_fire_threshold = 30.0f;
  ai_tweaks_get().player_friendly_fire_expire_time = 4;
  projectile* charge = launch("charge", {0.0f, 1.0f, 0.2f}, {}, p->handle);
  ASSERT_NE(charge, nullptr);
  charge->parent_handle = n_->handle;
  npc_sound_info_queue_clear();
  ai_assess_projectile(a, charge, nullptr, 0);
  EXPECT_TRUE(ai_awareness_ff_reached(a)) << "filled at once";
  const ai_awareness_entry* e = fact(charge);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->flags & AI_PF_OWN);
  npc_sound_info* pain = npc_sound_info_queue_take();
  ASSERT_NE(pain, nullptr);
  EXPECT_EQ(pain->kind, NPC_SOUND_PAIN);
  EXPECT_EQ(npc_sound_info_queue_take(), nullptr);
  // The next scan remembers the stuck charge: no second pain.
  const ai_projectile_memory memory{charge->handle, e->flags};
  ai_awareness_clear_kind(a, AI_AW_PROJECTILE);
  ai_assess_projectile(a, charge, &memory, 1);
  EXPECT_NE(fact(charge), nullptr);
  EXPECT_EQ(npc_sound_info_queue_take(), nullptr);
  npc_sound_info_queue_clear();
}

TEST_F(projectile_perception_test, the_players_remote_charges_are_ignored_by_his_allies_only) {
  player* p = local_player({0.0f, 0.0f, 30.0f});
  npc* enemy = thinker({3.0f, 0.0f, 0.0f}, "ally");  // VIZ: hostile to team 0
  // Thrown straight at each of them from 4 m ahead.
  projectile* at_ally = launch("charge", {0.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -10.0f}, p->handle);
  projectile* at_enemy = launch("charge", {3.0f, 1.0f, 4.0f}, {0.0f, 0.0f, -10.0f}, p->handle);
  ASSERT_NE(at_ally, nullptr);
  ASSERT_NE(at_enemy, nullptr);
  EXPECT_FALSE(ai_assess_projectile(aw(n_), at_ally, nullptr, 0));
  EXPECT_EQ(fact(at_ally), nullptr);
  ai_assess_projectile(aw(enemy), at_enemy, nullptr, 0);
  EXPECT_NE(ai_awareness_find_entry(aw(enemy), at_enemy->handle, AI_AW_PROJECTILE), nullptr);
}

TEST_F(projectile_perception_test, evade_levels_drawn_and_level_one_only_against_a_hostile_thrower) {
  // 100 seeded new hazards from a damaging round, the character out of combat each time: the
  // reaction first extends the combat timer by 4 s, so the draw is band 1's (15 / 30 / 55 percent
  // for levels 0 / 1 / 2), and a level 1 against a thrower who is not hostile becomes 0.
  struct row {
    const char* thrower_type;
    bool level_one;
  };
  for (const row& r : {row{"ally", true}, row{"civilian", false}}) {
    npc* thrower = make_npc({0.0f, 0.0f, -20.0f}, r.thrower_type);
    projectile* rocket = launch("rocket", {0.0f, 1.0f, -8.0f}, {0.0f, 0.0f, 20.0f}, thrower->handle);
    ASSERT_NE(rocket, nullptr);
    int levels[3] = {};
    random_seed(11);
    for (int i = 0; i < 100; ++i) {
      n_->ai_info->combat_timer = timestamp{};
      n_->ai_info->evade_level = -1;
      ASSERT_TRUE(ai_assess_projectile(aw(n_), rocket, nullptr, 0)) << r.thrower_type;
      ASSERT_GE(n_->ai_info->evade_level, 0) << r.thrower_type;
      ++levels[n_->ai_info->evade_level];
      ai_awareness_forget_combat(aw(n_));
      forget();
      ai_awareness_pool_put_list(&aw(n_)->pending);
      ai_reaction_clear(0xffffffffu, n_->ai_info);
    }
    EXPECT_NEAR(levels[2], 55, 12) << r.thrower_type;
    EXPECT_EQ(levels[1] > 0, r.level_one) << r.thrower_type;
    EXPECT_EQ(levels[0] + levels[1] + levels[2], 100);
  }
}

}  // namespace
}  // namespace perception_projectiles_cases
