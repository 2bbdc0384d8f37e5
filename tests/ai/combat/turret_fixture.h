#pragma once
// A VIZ rifleman and a Korid guard he targets 20 m ahead (+z), with the behaviour rows on, in a
// world that makes real turrets of the game's class (turning all the way round, their gun loaded),
// the characters' turret hand-off installed as the game installs it.

#include <gtest/gtest.h>

#include "ai/planner/action_registry.h"
#include "base/math_scalar.h"
#include "base/random.h"
#include "characters/human_cover_turrets.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/weapons/turret_rows.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/turret_fire.h"
#include "weapons/turret_operator.h"
#include "weapons/turret_table.h"

namespace behaviour_bed {

class turret_bed : public armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ASSERT_TRUE(turret_parts_load(weapon_record("rifle", 12) +
                                  weapon_record("club", 13, "<Ammo_Type>melee</Ammo_Type>") +
                                  weapon_record("sniper", 14)))
        << thread_scratch_text();
    ASSERT_TRUE(turret_rows_read(turret_row("mg", "")));
    turret_services_get().weapons_streamed_in = turret_install_weapon_hooks;
    human_turret_hooks& h = human_turret_hooks_get();
    h.view = turret_view_for_humans;
    h.set_operator = turret_set_operator;
    h.clear_operator = turret_clear_operator;
    h.reset_weapons = turret_reset_weapons;
    h.clear_operator_state = turret_clear_operator_state;
    h.rearm_reuse_timer = [](object* o, int32_t ms) { turret_rearm_reuse_timer(turret_from_object(o), ms); };
    start_planner();
    soldier_ = thinker({}, "ally");
    target_ = make_npc({0.0f, 0.0f, 20.0f}, "guard");
    ASSERT_TRUE(soldier_ && target_);
    soldier_->status.target = target_->handle;
    ASSERT_NE(arm(soldier_, "rifle"), nullptr);
    random_seed(3);
  }
  void TearDown() override {
    for (turret* t : made_) {
      t->operator_handle = OBJECT_HANDLE_NONE;
      object_destroy(t, w_, false);
    }
    human_turret_hooks_reset();
    turret_services_reset();
    armed_test::TearDown();
    turret_table_reset();
    mesh_libraries_clear();
  }
  // A turret at `offset` from the origin facing +z, able to turn all the way round and to pitch
  // 60 degrees up and down, known to the soldier as a turret fact.
  turret* gun(vector3 offset, bool known = true) {
    turret* t = turret_make(w_, zone_, "mg", origin_ + offset);
    EXPECT_NE(t, nullptr) << thread_scratch_text();
    if (!t) return nullptr;
    turret_set_yaw_limits(t, PI, -PI);
    turret_set_pitch_limits(t, PI / 3.0f, -PI / 3.0f);
    made_.push_back(t);
    if (known) ai_awareness_new_entry(aw(soldier_), t->handle, AI_AW_TURRET, OBJECT_TYPE_TURRET, t->position, 1.0f, 0);
    return t;
  }
  ai_action* row(const char* class_name) { return const_cast<ai_action*>(ai_row_action(class_name)); }
  // The soldier stands on the gun's operator spot facing the gun's way with empty hands.
  void stand_at(turret* t) {
    vector3 spot;
    matrix33 facing;
    turret_get_operator_position(t, &spot);
    turret_get_operator_orientation(t, &facing);
    soldier_->position = spot;
    soldier_->orientation = facing;
  }
  void empty_hands(human* h) { h->equipped_entry = nullptr; }

  npc* soldier_ = nullptr;
  npc* target_ = nullptr;
  std::vector<turret*> made_;
};

}  // namespace behaviour_bed
