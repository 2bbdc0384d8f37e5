// Projectiles a non-player character steers round: the ones it knows of that its avoidance adds to
// its obstacles (mines and singularity bombs always, charges only stuck to something that is neither
// a human nor a vehicle; grenades, rockets and rounds never), the size each is given (the weapon
// row's blast radius less 1 for a charge, the mine radius, the knock-down radius less 2 for a
// singularity bomb), and a walk past a live mine bent round it. Real projectiles in a physics world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/human_avoidance.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/projectile_test_body.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/projectile.h"
#include "weapons/weapon_tweaks.h"
#include "world/explosion_info.h"

namespace nav_projectile_obstacles_cases {
namespace {

using awareness_testing::awareness_test;

std::string thrown(const char* weapon_class) {
  return std::string("<Ammo_Type>projectile</Ammo_Type><Weapon_Class>") + weapon_class +
         "</Weapon_Class><Projectile_Info><Model>test_item</Model><Start_Speed>10</Start_Speed>"
         "<Max_Speed>10</Max_Speed><Gravity>0</Gravity></Projectile_Info>";
}

constexpr float MINE_RADIUS = 2.0f;

class nav_projectile_obstacles : public awareness_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(weapon_rows_load(
        weapon_record("charge", 2, thrown("thrown_charge")) + weapon_record("mine", 3, thrown("thrown_mine")) +
        weapon_record("singularity", 4, thrown("singularity_bomb")) +
        weapon_record("grenade", 5, thrown("thrown_grenade")) + weapon_record("rocket", 6, thrown("launcher")) +
        weapon_record("round", 7, thrown("bullet"))))
        << thread_scratch_text();
    blast_.radius = 6.0f;
    blast_.knockdown_radius = 4.5f;
    for (const char* row : {"charge", "mine", "singularity", "grenade", "rocket"})
      const_cast<weapon_info*>(weapon_info_find(row))->explosion = &blast_;
    saved_mine_radius_ = g_weapon_tweaks.proxy_mine_radius;
    g_weapon_tweaks.proxy_mine_radius = MINE_RADIUS;
    n_ = thinker();  // at the origin, facing +z
  }
  void TearDown() override {
    for (projectile* p : made_) {
      p->parent_handle = OBJECT_HANDLE_NONE;
      physkit_rigid_body_release(p->body);
      p->body = BODY_NONE;
    }
    projectiles_destroy_all();
    physics_entity_remove_flush();
    g_weapon_tweaks.proxy_mine_radius = saved_mine_radius_;
    ai_awareness_clear_kind(aw(n_), AI_AW_PROJECTILE);
    awareness_test::TearDown();
    weapon_table_main_clear();
  }
  // A projectile of the row at rest at the offset, with a small body of the test's own (this
  // binary installs no body-making hooks), known to the character.
  projectile* lay(const char* row, vector3 offset) {
    projectile* p = projectile_create(OBJECT_HANDLE_NONE, weapon_info_find(row), matrix33(), n_->position + offset, {},
                                      {}, 0xffffffffu, zone_);
    EXPECT_NE(p, nullptr) << thread_scratch_text();
    if (!p) return nullptr;
    projectile_give_test_body(p, {0.2f, 0.2f, 0.2f});
    made_.push_back(p);
    EXPECT_NE(ai_awareness_note_object(aw(n_), p, AI_AW_PROJECTILE, 1.0f, 0, AI_AW_WRITE), nullptr);
    return p;
  }
  bool listed(const projectile* p) const {
    for (int i = 0; i < n_->avoid.obstacle_count; ++i)
      if (n_->avoid.obstacles[i] == p->handle) return true;
    return false;
  }

  explosion_info blast_;
  float saved_mine_radius_ = 0.0f;
  npc* n_ = nullptr;
  std::vector<projectile*> made_;
};

TEST_F(nav_projectile_obstacles, mines_singularity_bombs_and_charges_stuck_to_things_count_with_their_sizes) {
  enum stuck_to { LOOSE, CRATE, HUMAN };
  const struct {
    const char* what;
    const char* row;
    stuck_to on;
    bool counts;
    float radius;  // of its obstacle shape (0: it has none)
  } rows[] = {
      {"a mine on the ground", "mine", LOOSE, true, MINE_RADIUS},
      {"a singularity bomb", "singularity", LOOSE, true, 4.5f - 2.0f},
      {"a charge stuck to a crate", "charge", CRATE, true, 6.0f - 1.0f},
      {"a charge lying loose", "charge", LOOSE, false, 6.0f - 1.0f},
      {"a charge stuck to a human", "charge", HUMAN, false, 6.0f - 1.0f},
      {"a grenade on the ground", "grenade", LOOSE, false, 0.0f},
      {"a rocket", "rocket", LOOSE, false, 0.0f},
      {"a round", "round", LOOSE, false, 0.0f},
  };
  npc* crate = make_npc({4.0f, 0.0f, 8.0f});  // a stand-in crate: any object that is not a human
  npc* other = make_npc({-4.0f, 0.0f, 8.0f});
  ASSERT_TRUE(crate && other);
  crate->type = OBJECT_TYPE_MOVER;
  for (const auto& row : rows) {
    projectile* p = lay(row.row, {0.0f, 0.0f, 3.0f});
    ASSERT_NE(p, nullptr) << row.what;
    if (row.on != LOOSE) p->parent_handle = (row.on == CRATE ? static_cast<object*>(crate) : other)->handle;
    n_->avoid.obstacle_count = 0;
    npc_obstacles_add_projectiles(n_);
    EXPECT_EQ(listed(p), row.counts) << row.what;
    obstacle_shape box;
    EXPECT_EQ(object_obstacle_box(p, &box), row.radius > 0.0f) << row.what;
    if (row.radius > 0.0f) {
      EXPECT_FLOAT_EQ(object_obstacle_radius(p, box), row.radius) << row.what;
    }
    ai_awareness_clear_kind(aw(n_), AI_AW_PROJECTILE);
  }
  crate->type = OBJECT_TYPE_HUMAN;
  // Without a mine radius among the tweaks a mine takes the default.
  g_weapon_tweaks.proxy_mine_radius = 0.0f;
  EXPECT_FLOAT_EQ(item_obstacle_radius_of(4, 0.0f, 0.0f), 1.5f);
}

TEST_F(nav_projectile_obstacles, a_walk_past_a_live_mine_bends_away_from_it_and_past_a_grenade_does_not) {
  const vector3 goal = n_->position + vector3{0.0f, 0.0f, 20.0f};
  n_->current_speed = n_->desired_speed = 1.3f;
  for (const char* row : {"grenade", "mine"}) {
    // Just right of the line, 4 m ahead.
    projectile* p = lay(row, {0.3f, 0.0f, 4.0f});
    ASSERT_NE(p, nullptr) << row;
    n_->avoid = human_avoid_state{};
    int count = 0;
    nav_avoid_contact contacts[NAV_AVOID_CONTACTS_MAX];
    const vector3 target = human_avoid_obstacles(n_, goal, false, &count, contacts);
    if (std::string(row) == "grenade") {
      EXPECT_EQ(count, 0) << "a grenade is left to the danger reactions";
      EXPECT_FLOAT_EQ(target.x, goal.x);
    } else {
      ASSERT_EQ(count, 1);
      EXPECT_FALSE(contacts[0].blocked) << "1.5 m clear of the mine's circle";
      EXPECT_LT(target.x - n_->position.x, -0.5f) << "bent to the side away from the mine";
      EXPECT_GT(target.z - n_->position.z, 0.0f) << "still onward";
    }
    ai_awareness_clear_kind(aw(n_), AI_AW_PROJECTILE);  // forgotten: the next round is the only one known
  }
}

}  // namespace
}  // namespace nav_projectile_obstacles_cases
