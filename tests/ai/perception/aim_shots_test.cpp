// Aim checks of an armed character in the behaviour bed: where a test shot starts for a stance, the
// muzzle cones of a hand weapon on a posed rig (12 degrees, 18 while the character turns to face
// its aim), with the target's lateral leeway close in, and the player's aim line past a character.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/perception/aim_checks.h"
#include "characters/human_instance.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "tests/ai/behaviour_bed.h"
#include "weapons/weapon.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"

namespace aim_shots_cases {
namespace {

constexpr float DEGREE = 0.017453293f;

vector3 turned_about_y(const vector3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return vector3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

class aim_shots_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    shooter_ = thinker({}, "guard");
    target_ = make_npc({0.0f, 0.0f, 30.0f}, "ally");
    ASSERT_TRUE(shooter_ && target_);
    rifle_ = arm(shooter_, "rifle");
    ASSERT_NE(rifle_, nullptr);
    ai_awareness_note_object_at(aw(shooter_), target_, target_->position, AI_AW_ENEMY_LOCATION, 1.0f, 0, AI_AW_WRITE);
    ai_awareness_note_object(aw(shooter_), target_, AI_AW_FIRST_CONTACT, 1.0f, 0, AI_AW_WRITE);
  }
  void TearDown() override {
    if (human_instance* instance = human_instance_of(shooter_)) instance->rig = saved_rig_;
    armed_test::TearDown();
  }
  // The height of the line from `start` to `end` at `along` metres (horizontally) from the start.
  static float line_height(const vector3& start, const vector3& end, float along) {
    const float dx = end.x - start.x, dz = end.z - start.z;
    return start.y + (end.y - start.y) * along / std::sqrt(dx * dx + dz * dz);
  }

  npc* shooter_ = nullptr;
  npc* target_ = nullptr;
  weapon* rifle_ = nullptr;
  const rig_instance* saved_rig_ = nullptr;
};

// A thin slab across the shot 1 m ahead at the height a shot from 0.3 m above the point passes:
// the stance-2 test shot strikes it, the standing and crouched ones pass over; a slab 0.12 m lower
// lets the stance-2 shot through.
TEST_F(aim_shots_test, a_stance_2_test_shot_starts_0_3_m_above_its_point) {
  vector3 end;
  ASSERT_TRUE(ai_aim_point(aw(shooter_), &end, target_, nullptr, nullptr, true));
  const vector3 start = shooter_->position;
  const vector3 low_start = start + vector3{0.0f, 0.3f, 0.0f};
  const float at_slab = line_height(low_start, end, 1.0f) - origin_.y;
  struct row {
    float slab;
    int stance;
    bool reaches;
    const char* what;
  };
  const row rows[] = {
      {at_slab, 2, false, "stance 2 meets the slab at its height"},
      {at_slab, 1, true, "a crouched shot (0.8 m) passes over"},
      {at_slab, 0, true, "a standing shot (1.6 m) passes over"},
      {at_slab - 0.12f, 2, true, "a slab 0.12 m lower"},
  };
  // The slab belongs to an object (a rifle lying about), as the world's shapes do: a shot tells
  // what it struck by the owner.
  prop_block block;
  ASSERT_TRUE(
      weapon_create_props_init(&block, origin_ + vector3{5.0f, 0.0f, 0.0f}, matrix33(), weapon_info_find("rifle")));
  object* owner = object_create(w_, object_type_id("weapon"), &block, zone_, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  ASSERT_NE(owner, nullptr);
  for (const row& r : rows) {
    const kit_object_id slab = box({0.0f, r.slab, 1.0f}, {0.5f, 0.04f, 0.05f});
    kit_object_set_property(slab, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(owner));
    EXPECT_EQ(ai_test_fire(aw(shooter_), target_, &start, r.stance), r.reaches) << r.what;
    kit_world_remove_body(physics_world_get(), slab);
    kit_object_remove_reference(slab);
    boxes_.pop_back();
  }
}

// The rifle's muzzle (its own place without a drawn model) `degrees` off the line to the target's
// aim point: within 12 degrees the aim is on target, within 18 while the character turns to face
// its aim (facing mode 2); outside the cone only a squared lateral miss within 0.25 counts.
TEST_F(aim_shots_test, a_hand_weapon_on_a_posed_rig_is_on_target_within_its_muzzle_cone) {
  human_instance* instance = human_instance_of(shooter_);
  ASSERT_NE(instance, nullptr);
  saved_rig_ = instance->rig;
  // The cones apply to a rig's pose only; the rig itself is not read by the test.
  static const int rig_stand_in = 0;
  instance->rig = reinterpret_cast<const rig_instance*>(&rig_stand_in);
  struct row {
    float degrees;
    float distance;
    int facing_mode;
    bool on_target;
    const char* what;
  };
  const row rows[] = {
      {11.0f, 30.0f, 0, true, "within 12 degrees"},
      {15.0f, 30.0f, 0, false, "15 degrees off, 7.8 m aside"},
      {15.0f, 30.0f, 2, true, "15 degrees while turning (18)"},
      {19.0f, 30.0f, 2, false, "19 degrees while turning"},
      {15.0f, 1.5f, 0, true, "15 degrees 1.5 m away: 0.39 m aside"},
      {15.0f, 2.5f, 0, false, "15 degrees 2.5 m away: 0.65 m aside"},
      {-15.0f, 30.0f, 2, true, "to the other side"},
  };
  rifle_->position = shooter_->position + vector3{0.0f, 1.4f, 0.0f};
  for (const row& r : rows) {
    target_->position = shooter_->position + vector3{0.0f, 0.0f, r.distance};
    shooter_->ai_marks.facing_mode = r.facing_mode;
    vector3 point;
    ASSERT_TRUE(ai_aim_point(aw(shooter_), &point, target_, nullptr, nullptr, false));
    rifle_->orientation.forward = turned_about_y(vector3_normalized_safe(point - rifle_->position), r.degrees * DEGREE);
    EXPECT_EQ(ai_aim_on_target_with(aw(shooter_), target_, rifle_, false), r.on_target) << r.what;
  }
  instance->rig = saved_rig_;
  EXPECT_TRUE(ai_aim_on_target_with(aw(shooter_), target_, rifle_, false)) << "no rig: no cone";
}

// The player's line from its rifle's muzzle toward the point it aims at passes a character 15 m
// ahead: 1.9 m beside the character's centre it aims at it, 2.1 m not; and only while an action
// keeps the player busy (its alert timer, re-armed by firing, runs).
TEST_F(aim_shots_test, the_players_aim_line_aims_at_a_character_within_two_metres_of_it_while_busy) {
  player* p = local_player({0.0f, 0.0f, -10.0f});
  ASSERT_NE(p, nullptr);
  weapon* rifle = arm(p, "rifle");
  ASSERT_NE(rifle, nullptr);
  rifle->position = p->position + vector3{0.0f, 1.4f, 0.0f};
  vector3 muzzle;
  matrix33 barrel;
  ASSERT_TRUE(weapon_get_muzzle_transform(rifle, &muzzle, &barrel));
  vector3 centre;
  human_get_center_point(target_, &centre);
  const vector3 centre_above_feet = centre - target_->position;
  const vector3 ahead{0.0f, 0.0f, 1.0f}, across{1.0f, 0.0f, 0.0f};
  p->look_point = muzzle + ahead * 40.0f;
  struct row {
    float aside;
    bool busy, aimed;
  };
  const row rows[] = {{0.0f, true, true},   {1.9f, true, true},   {-1.9f, true, true}, {2.1f, true, false},
                      {-2.1f, true, false}, {0.0f, false, false}, {1.9f, false, false}};
  for (const row& r : rows) {
    human_refresh_alert_timer(p, 0, r.busy);
    ASSERT_EQ(human_action_timer_running(p), r.busy);
    // The character's centre 15 m along the line, `aside` across it.
    target_->position = muzzle + ahead * 15.0f + across * r.aside - centre_above_feet;
    EXPECT_EQ(ai_human_aims_at(p, target_, nullptr), r.aimed) << r.aside << (r.busy ? " busy" : " idle");
    EXPECT_EQ(ai_threatened_by(p, target_), r.aimed) << r.aside << (r.busy ? " busy" : " idle");
  }
  // The timer runs out 1500 ms after the last refresh: the aim no longer counts.
  human_refresh_alert_timer(p, 0, true);
  target_->position = muzzle + ahead * 15.0f - centre_above_feet;
  awareness_testing::advance_ms(1400);
  EXPECT_TRUE(ai_human_aims_at(p, target_, nullptr));
  awareness_testing::advance_ms(200);
  EXPECT_FALSE(ai_human_aims_at(p, target_, nullptr));
}

}  // namespace
}  // namespace aim_shots_cases
