// The fire decisions of a gunner on a turret: the primary gun or the secondary weapon asked for,
// the pause after a burst, and a gun whose blast can damage structures, which holds fire while its
// target stands within the blast's reach and something lies in the sweep ahead of its muzzle.
#include <gtest/gtest.h>

#include "ai/combat/combat_fire.h"
#include "ai/npc_ai_info.h"
#include "base/timestamp.h"
#include "tests/ai/combat/turret_fixture.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"

namespace mounted_fire_cases {
namespace {

using behaviour_bed::turret_bed;

constexpr float KNOCKDOWN = 2.0f;

class mounted_fire_test : public turret_bed {
 protected:
  void SetUp() override {
    turret_bed::SetUp();
    ASSERT_TRUE(
        turret_rows_read(turret_row("mg", "") + turret_row("mg2", "<SecondaryWeapon>cannon</SecondaryWeapon>")));
    t_ = gun({0.0f, 0.0f, 1.0f});
    ASSERT_NE(t_, nullptr);
    stand_at(t_);
    empty_hands(soldier_);
    soldier_->status.turret = t_->handle;
    ASSERT_TRUE(human_mount_turret(soldier_, t_, false, false));
    gun_row_ = const_cast<weapon_info*>(weapon_info_find("gun"));
    ASSERT_NE(gun_row_, nullptr);
    gun_row_->npc_refire_delay = 0.5f;
  }
  void TearDown() override {
    weapon_table_hooks_reset();
    turret_bed::TearDown();
  }
  ai_combat_state& combat() { return soldier_->ai_info->combat; }
  // The gun's blast: 2 m knockdown reach, and (with `structures`) damage to vehicles and buildings.
  void blast(bool structures) {
    blast_.knockdown_radius = KNOCKDOWN;
    blast_.radius = KNOCKDOWN;
    blast_.vehicle_damage_max = structures ? 100 : 0;
    gun_row_->explosion = &blast_;
    weapon_table_hooks_get().explosion_vehicle_damage_max = [](const explosion_info* e) {
      return static_cast<float>(e->vehicle_damage_max);
    };
  }
  bool muzzle(vector3* at, matrix33* orientation) {
    weapon* w = weapon_from_object(turret_get_primary_weapon(t_));
    return w && weapon_get_muzzle_transform(w, at, orientation);
  }
  // A crate `ahead` metres along the muzzle's line.
  void crate_ahead(float ahead) {
    vector3 at;
    matrix33 orientation;
    ASSERT_TRUE(muzzle(&at, &orientation));
    box(at + orientation.forward * ahead - origin_, {0.4f, 0.4f, 0.4f});
  }
  // Clears the burst, the request and the pause between two decisions.
  void fresh() {
    combat_stop_fire(soldier_->ai_info);
    combat().refire_time = timestamp{};
  }

  turret* t_ = nullptr;
  weapon_info* gun_row_ = nullptr;
  explosion_info blast_;
};

TEST_F(mounted_fire_test, the_gunner_fires_the_weapon_asked_for_and_pauses_after_the_burst) {
  ASSERT_TRUE(combat_try_fire_mounted_weapon(soldier_, t_, target_, true));
  EXPECT_EQ(combat().fire_request, AI_FIRE_PRIMARY) << "no secondary weapon: the gun fires";
  EXPECT_EQ(combat().burst_rounds, 1) << "a gun without a pattern fires single rounds";
  // The burst ends once the weapon let go of its trigger: the pause of the row's refire delay.
  EXPECT_FALSE(combat_try_fire_mounted_weapon(soldier_, t_, target_, false));
  EXPECT_EQ(combat().fire_request, 0);
  const int32_t pause = timestamp_time_left(combat().refire_time);
  EXPECT_GT(pause, 400);
  EXPECT_LE(pause, 500);
  EXPECT_FALSE(combat_try_fire_mounted_weapon(soldier_, t_, target_, false)) << "within the pause";
  EXPECT_EQ(combat().fire_request, 0);
  awareness_testing::advance_ms(501);
  EXPECT_TRUE(combat_try_fire_mounted_weapon_at_point(soldier_, t_, target_->position, false));
  EXPECT_EQ(combat().fire_request, AI_FIRE_PRIMARY);

  turret* pair = turret_make(w_, zone_, "mg2", origin_ + vector3{4.0f, 0.0f, 1.0f});
  ASSERT_NE(pair, nullptr) << thread_scratch_text();
  made_.push_back(pair);
  ASSERT_NE(turret_get_secondary_weapon(pair), nullptr);
  fresh();
  ASSERT_TRUE(combat_try_fire_mounted_weapon(soldier_, pair, target_, true));
  EXPECT_EQ(combat().fire_request, AI_FIRE_SECONDARY);
  fresh();
  ASSERT_TRUE(combat_try_fire_mounted_weapon_at_point(soldier_, pair, target_->position, false));
  EXPECT_EQ(combat().fire_request, AI_FIRE_PRIMARY);
  EXPECT_FALSE(combat_try_fire_mounted_weapon(soldier_, nullptr, target_, false)) << "no mount";
}

TEST_F(mounted_fire_test, the_sweep_ahead_of_the_muzzle_needs_a_blast_and_meets_what_lies_within_its_reach) {
  EXPECT_FALSE(combat_line_of_fire_clear(soldier_, t_, MOUNT_LINE_RADIUS)) << "no explosion: no sweep";
  blast(false);
  EXPECT_TRUE(combat_line_of_fire_clear(soldier_, t_, MOUNT_LINE_RADIUS)) << "the gunner and the mount are passed";
  crate_ahead(KNOCKDOWN + MOUNT_SWEEP_MARGIN + 1.0f);
  EXPECT_TRUE(combat_line_of_fire_clear(soldier_, t_, MOUNT_LINE_RADIUS)) << "a crate beyond the reach";
  crate_ahead(1.5f);
  EXPECT_FALSE(combat_line_of_fire_clear(soldier_, t_, MOUNT_LINE_RADIUS)) << "a crate within it";
}

TEST_F(mounted_fire_test, a_structure_damaging_gun_holds_fire_at_a_close_target_while_its_sweep_is_blocked) {
  vector3 at;
  matrix33 orientation;
  ASSERT_TRUE(muzzle(&at, &orientation));
  const float dx = at.x - t_->position.x, dz = at.z - t_->position.z;
  const float reach = KNOCKDOWN + MOUNT_SWEEP_MARGIN + std::sqrt(dx * dx + dz * dz);
  // The target stands off the muzzle's line, to the mount's side.
  const vector3 side = t_->orientation.right;
  blast(true);
  target_->position = t_->position + side * (reach - 0.1f);
  EXPECT_TRUE(combat_target_in_blast_zone(t_, target_));
  target_->position = t_->position + side * (reach + 0.1f);
  EXPECT_FALSE(combat_target_in_blast_zone(t_, target_));

  crate_ahead(1.5f);
  struct row {
    float distance;
    bool structures;
    bool fires;
    const char* what;
  };
  const row rows[] = {
      {reach - 0.1f, true, false, "within the blast's reach, the sweep blocked: held"},
      {reach + 0.1f, true, true, "beyond the reach"},
      {reach - 0.1f, false, true, "a blast that cannot damage structures"},
  };
  for (const row& r : rows) {
    blast(r.structures);
    target_->position = t_->position + side * r.distance;
    fresh();
    EXPECT_EQ(combat_try_fire_mounted_weapon(soldier_, t_, target_, false), r.fires) << r.what;
    EXPECT_EQ(combat().fire_request != 0, r.fires) << r.what;
  }
  // At a point the blast test always applies: a blocked sweep holds.
  blast(true);
  fresh();
  EXPECT_FALSE(combat_try_fire_mounted_weapon_at_point(soldier_, t_, t_->position + vector3{0.0f, 0.0f, 30.0f}, false));
  EXPECT_EQ(combat().fire_request, 0);
}

}  // namespace
}  // namespace mounted_fire_cases
