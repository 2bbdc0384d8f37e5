#pragma once
// A VIZ soldier at the origin facing +z with a grenade in hand (the demo row's fuse of 3000 ms and
// start speed of 15 m/s, a knock-down radius of 4.5: a blast radius of 6 with the margin) and a
// Korid target he knows of 20 m ahead, on a walkable square of 48 m; the solver's scatter off.

#include <gtest/gtest.h>

#include "ai/combat/grenade_actions.h"
#include "ai/combat/grenade_solver.h"
#include "ai/perception/awareness.h"
#include "app/match_state.h"
#include "characters/equipment_services.h"
#include "characters/teams.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"

namespace behaviour_bed {

class grenade_scene : public soldier_test {
 protected:
  void SetUp() override {
    soldier_test::SetUp();
    walkable(24.0f);
    blast_.knockdown_radius = 4.5f;
    blast_.crumble_radius = 8.0f;
    grenade_row_.weapon_class = WEAPON_CLASS_THROWN_GRENADE;
    grenade_row_.ammo_type = AMMO_THROWN;
    grenade_row_.fuse_time = 3000;
    grenade_row_.start_speed = 15.0f;
    grenade_row_.fuse_distance = 45.0f;
    grenade_row_.explosion = &blast_;
    bomb_row_ = grenade_row_;
    bomb_row_.weapon_class = WEAPON_CLASS_SINGULARITY_BOMB;
    equipment_services_get().weapon_row_view_of = [](const weapon_info* row, weapon_row_view* out) {
      if (!row || !out) return false;
      *out = weapon_row_view{};
      out->weapon_class = row->weapon_class;
      out->ammo_type = row->ammo_type;
      out->anim_group = row->anim_group;
      return true;
    };
    soldier_->team = TEAM_VIZ;
    target_->team = TEAM_KORID;
    grenade_ = arm(soldier_, "rifle");
    ASSERT_NE(grenade_, nullptr);
    // The inventory finds a weapon's row through its entry's item row.
    soldier_->inventory->info = &grenade_item_;
    equipment_services_get().weapon_row_of_item = [](const inventory_item_info*) { return carried_row_; };
    carry(&grenade_row_);
    ASSERT_NE(know(soldier_, target_, AI_AW_ENEMY_LOCATION), nullptr);
    grenade_solver_set_scatter(false);
    throw_pacing_reset();
  }
  void TearDown() override {
    grenade_solver_set_scatter(true);
    throw_pacing_reset();
    g_multi_match = multi_match_state{};
    soldier_test::TearDown();
  }
  // The soldier's weapon becomes one of the row.
  void carry(const weapon_info* row) {
    grenade_->winfo = row;
    carried_row_ = row;
  }
  // The target (and its list-1 entry) `ahead` metres in front of the soldier, `up` above him.
  void place_target(float ahead, float up = 0.0f) {
    target_->position = soldier_->position + vector3{0.0f, up, ahead};
    if (ai_awareness_entry* e = ai_awareness_find_entry(aw(soldier_), target_->handle, AI_AW_ENEMY_LOCATION))
      e->position = target_->position;
  }
  // A wall 1 m thick across the line, its near face `behind` metres beyond the target.
  void wall_behind_target(float behind) {
    box(target_->position - origin_ + vector3{0.0f, 1.5f, behind + 0.5f}, {4.0f, 1.5f, 0.5f});
  }

  explosion_info blast_;
  weapon_info grenade_row_;
  weapon_info bomb_row_;
  weapon* grenade_ = nullptr;
  inventory_item_info grenade_item_;
  static inline const weapon_info* carried_row_ = nullptr;
};

}  // namespace behaviour_bed
