// The vehicle scan's note of a turret: armed turrets on the ground within 50 m, marked by who
// operates them; mounted, empty and far ones are passed over. Whether a turret's operator aims at
// a character, from the barrel's line. Real turrets of the game's class on their rigs in a physics
// world.
#include <gtest/gtest.h>

#include "ai/perception/aim_checks.h"
#include "ai/perception/perception.h"
#include "base/math_scalar.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_services.h"
#include "physics/physics_world.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/weapons/turret_rows.h"
#include "weapons/turret.h"
#include "weapons/turret_fire.h"
#include "weapons/turret_table.h"
#include "weapons/weapon.h"
#include "world/object_stream.h"

namespace perception_turrets_cases {
namespace {

using awareness_testing::awareness_test;

class turret_perception_test : public awareness_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(turret_parts_load()) << thread_scratch_text();
    ASSERT_TRUE(turret_rows_read(turret_row("mg", "")));
    turret_services_get().weapons_streamed_in = turret_install_weapon_hooks;
    n_ = thinker();
  }
  void TearDown() override {
    turret_services_reset();
    awareness_test::TearDown();
    physics_entity_remove_flush();
    turret_table_reset();
    weapon_table_main_clear();
    mesh_libraries_clear();
  }
  // A streamed-in turret straight ahead of the character (+z).
  turret* make(float ahead) {
    turret* t = turret_make(w_, zone_, "mg", n_->position + vector3{0.0f, 0.0f, ahead});
    EXPECT_NE(t, nullptr) << thread_scratch_text();
    return t;
  }
  npc* n_ = nullptr;
};

TEST_F(turret_perception_test, turret_facts_by_place_state_and_operator_as_a_table) {
  npc* hostile = make_npc({2.0f, 0.0f, 0.0f}, "ally");  // VIZ
  using edit = void (*)(turret * t, npc * self, npc * other);
  const edit none = [](turret*, npc*, npc*) {};
  struct row {
    const char* name;
    float ahead;
    edit set;
    bool noted;
    uint32_t flags;  // bits that must be set
  };
  const row rows[] = {
      {"an armed turret 20 m away", 20.0f, none, true, 0},
      {"an armed turret 49 m away", 49.0f, none, true, 0},
      {"an armed turret 51 m away", 51.0f, none, false, 0},
      {"a turret on a vehicle", 20.0f, [](turret* t, npc*, npc*) { t->flags |= TURRET_F_ON_VEHICLE; }, false, 0},
      {"an empty turret", 20.0f,
       [](turret* t, npc*, npc*) {
         weapon* w = weapon_from_handle(t->primary_weapon);
         w->magazine_rounds = w->reserve_rounds = 0;
       },
       false, 0},
      {"operated by the character itself", 5.0f, [](turret* t, npc* self, npc*) { t->operator_handle = self->handle; },
       true, AI_PF_OWN | AI_AW_F_NEAR},
      {"operated by an enemy", 5.0f, [](turret* t, npc*, npc* other) { t->operator_handle = other->handle; }, true,
       AI_PF_HOSTILE},
  };
  for (const row& r : rows) {
    turret* t = make(r.ahead);
    ASSERT_NE(t, nullptr) << r.name;
    ASSERT_TRUE(turret_is_usable(t, false)) << r.name << ": armed as made";
    r.set(t, n_, hostile);
    EXPECT_EQ(ai_note_turret(aw(n_), t), r.noted) << r.name;
    const ai_awareness_entry* e = ai_awareness_find_entry(aw(n_), t->handle, AI_AW_TURRET);
    EXPECT_EQ(e != nullptr, r.noted) << r.name;
    if (e) {
      EXPECT_EQ(e->flags & r.flags, r.flags) << r.name;
    }
    t->operator_handle = OBJECT_HANDLE_NONE;
    object_destroy(t, w_, false);
    ai_awareness_clear_kind(aw(n_), AI_AW_TURRET);
  }
}

// A turret operated by the character, as the game hands its view to the characters (here only who
// operates it; the hooks are put back after the test).
class turret_operator_test : public turret_perception_test {
 protected:
  void SetUp() override {
    turret_perception_test::SetUp();
    saved_ = human_turret_hooks_get();
    human_turret_hooks_get().view = [](object* o, human_turret_view* out) {
      turret* seen = turret_from_object(o);
      if (!seen) return false;
      *out = {};
      out->operator_handle = seen->operator_handle;
      return true;
    };
  }
  void TearDown() override {
    if (gun_) {
      gun_->operator_handle = OBJECT_HANDLE_NONE;
      object_destroy(gun_, w_, false);
    }
    human_turret_hooks_get() = saved_;
    turret_perception_test::TearDown();
  }
  // The character takes a turret 4 m ahead; its muzzle and barrel go to the arguments.
  bool operate(npc* gunner, vector3* muzzle, matrix33* barrel) {
    gun_ = make(4.0f);
    if (!gun_) return false;
    gun_->operator_handle = gunner->handle;
    gunner->status.turret = gun_->handle;
    weapon* w = weapon_from_handle(gun_->primary_weapon);
    return human_get_operated_turret(gunner) == gun_ && w && weapon_get_muzzle_transform(w, muzzle, barrel);
  }
  human_turret_hooks saved_{};
  turret* gun_ = nullptr;
};

// The operator aims at a character whose centre lies within 2 m across the barrel's line (and 1.45 m
// up or down): 1.9 m beside the line counts, 2.1 m does not.
TEST_F(turret_operator_test, an_operator_aims_at_a_character_within_two_metres_of_the_barrel_line) {
  npc* gunner = make_npc(n_->position + vector3{0.0f, 0.0f, 3.0f}, "guard");
  vector3 muzzle;
  matrix33 barrel;
  ASSERT_TRUE(operate(gunner, &muzzle, &barrel));
  vector3 across = vector3_cross(vector3{0.0f, 1.0f, 0.0f}, barrel.forward);
  ASSERT_GT(vector3_normalize_xz_safe_length(across), 0.0f);
  npc* target = make_npc({}, "ally");
  vector3 centre;
  human_get_center_point(target, &centre);
  const vector3 centre_above_feet = centre - target->position;
  struct row {
    float aside;
    bool aimed;
  };
  for (const row& r : {row{0.0f, true}, row{1.9f, true}, row{2.1f, false}, row{-1.9f, true}, row{-2.1f, false}}) {
    // The target's centre 15 m down the barrel, `aside` across it.
    target->position = muzzle + barrel.forward * 15.0f + across * r.aside - centre_above_feet;
    EXPECT_EQ(ai_human_aims_at(gunner, target, nullptr), r.aimed) << r.aside;
  }
}

// A turret's weapon points at a known target inside a cone of 20 degrees about the barrel; outside
// it only a lateral miss within the target's leeway (0.5 m) still counts.
TEST_F(turret_operator_test, a_turret_is_on_target_within_twenty_degrees_of_its_barrel) {
  vector3 muzzle;
  matrix33 barrel;
  ASSERT_TRUE(operate(n_, &muzzle, &barrel));
  npc* target = make_npc({}, "ally");
  ai_awareness_note_object_at(aw(n_), target, target->position, AI_AW_ENEMY_LOCATION, 1.0f, 0, AI_AW_WRITE);
  ai_awareness_note_object(aw(n_), target, AI_AW_FIRST_CONTACT, 1.0f, 0, AI_AW_WRITE);
  struct row {
    float degrees;
    float distance;
    bool on_target;
  };
  for (const row& r : {row{0.0f, 30.0f, true}, row{19.0f, 30.0f, true}, row{21.0f, 30.0f, false},
                       row{21.0f, 1.2f, true}, row{-19.0f, 30.0f, true}, row{-21.0f, 30.0f, false}}) {
    // The standing target's aim point (1.425 m above its feet) `degrees` off the barrel, about the
    // vertical through the muzzle.
    vector3 line = barrel.forward;
    vector3_rotate_y(line, r.degrees * DEG_TO_RAD);
    target->position = muzzle + line * r.distance - vector3{0.0f, 1.425f, 0.0f};
    ai_awareness_note_object_at(aw(n_), target, target->position, AI_AW_ENEMY_LOCATION, 1.0f, 0, AI_AW_WRITE);
    EXPECT_EQ(ai_aim_on_target(aw(n_), target, false), r.on_target) << r.degrees << " degrees at " << r.distance;
  }
}

}  // namespace
}  // namespace perception_turrets_cases
