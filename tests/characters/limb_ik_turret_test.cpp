// The turret grip of limb IK: the hands of a human operating a turret with a weapon in its hands
// reach for the turret's handles only while it rides a vehicle or stands in the turret action
// state; feet never do. Reading a handle's place must not crash on the tag transform.
#include <gtest/gtest.h>

#include "characters/human_cover_turrets.h"
#include "characters/human_movement.h"
#include "characters/limb_ik.h"
#include "tests/characters/equipment_fixture.h"

namespace {

object_handle g_grip_operator = OBJECT_HANDLE_NONE;

class limb_ik_turret : public equipment_test {
 protected:
  void SetUp() override {
    equipment_test::SetUp();
    human_turret_hooks_reset();
    human_turret_hooks_get().view = [](object*, human_turret_view* out) {
      *out = human_turret_view{};
      out->operator_handle = g_grip_operator;
      out->usable = out->has_rounds = out->has_weapon = true;
      return true;
    };
  }
  void TearDown() override {
    human_turret_hooks_reset();
    g_grip_operator = OBJECT_HANDLE_NONE;
    equipment_test::TearDown();
  }
};

TEST_F(limb_ik_turret, the_grip_is_solved_only_for_a_rider_or_in_the_turret_state) {
  human* h = make_npc();
  ASSERT_NE(h, nullptr);
  object* turret = make_object("turret", fakes_.origin + vector3{0.0f, 0.0f, 1.0f});
  ASSERT_NE(turret, nullptr) << thread_scratch_text();
  ASSERT_EQ(turret->type, HUMAN_TURRET_OBJECT_TYPE);
  g_grip_operator = h->handle;
  h->status.turret = turret->handle;
  inventory_entry weapon;
  h->equipped_entry = &weapon;
  h->weapon_held = true;
  struct grip_case {
    int location;
    object_handle vehicle;
    int state;
    bool solved;
  } cases[] = {
      {LIMB_LEFT_HAND, OBJECT_HANDLE_NONE, HUMAN_ACTION_ON_FOOT, false},
      {LIMB_RIGHT_HAND, OBJECT_HANDLE_NONE, HUMAN_ACTION_ON_FOOT, false},
      {LIMB_LEFT_HAND, turret->handle, HUMAN_ACTION_ON_FOOT, true},
      {LIMB_RIGHT_HAND, OBJECT_HANDLE_NONE, HUMAN_ACTION_TURRET, true},
      {LIMB_LEFT_FOOT, turret->handle, HUMAN_ACTION_TURRET, false},
  };
  for (const grip_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limb " << c.location << " state " << c.state);
    human_limb limb;
    limb.location = c.location;
    h->vehicle_handle = c.vehicle;
    h->movement_state = c.state;
    EXPECT_EQ(human_limb_ik_update(&limb, h), c.solved);
    if (c.solved) {
      EXPECT_FLOAT_EQ(limb.ik_weight, 1.0f) << "held fully without an IK entry";
      // The handle in the human's frame (a plain object's tags lie at its own place).
      const vector3 handle = vector3_unrotated(turret->position - h->position, h->orientation);
      EXPECT_LT(vector3_length(limb.work_point - handle), 1e-4f);
    }
  }
  // Nobody's turret: no grip.
  g_grip_operator = OBJECT_HANDLE_NONE;
  human_limb hand;
  hand.location = LIMB_LEFT_HAND;
  EXPECT_FALSE(human_limb_ik_update(&hand, h));
  h->equipped_entry = nullptr;
  h->weapon_held = false;
  h->vehicle_handle = OBJECT_HANDLE_NONE;
  h->status.turret = OBJECT_HANDLE_NONE;
}

}  // namespace
