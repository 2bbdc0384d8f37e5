// Sight of humans, the enemy reports, target preference, upkeep and the building-search queue, and
// the look state with its current target.
#include "ai/perception/target_acquisition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/perception/look_state.h"
#include "characters/character_services.h"
#include "characters/human_look.h"
#include "characters/human_queries.h"
#include "characters/vehicle_services.h"
#include "tests/ai/awareness_fixture.h"
#include "world/inventory_items.h"

namespace target_acquisition_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// The angle is a yaw from +z towards +x: 0 degrees is straight ahead for a character facing +z,
// and 6 m at 30 degrees gives about (3, 0, 5.2).
vector3 at_angle(float distance, float degrees) {
  const float r = degrees * 3.14159265f / 180.0f;
  return {distance * std::sin(r), 0.0f, distance * std::cos(r)};
}

class sight_test : public awareness_test {
 protected:
  // Builds a new view frame on every call, so a change to the look state, the weapon or the target
  // made just before is taken into account.
  bool sees(human* h) {
    ai_view_frame_record frame;
    ai_view_frame(aw(n_), &frame);
    return ai_can_see_human(aw(n_), h, frame);
  }
  // The offset is taken at eye height, so that only the yaw decides the cone.
  bool sees_at(human* h, vector3 offset) {
    vector3 eye;
    // Measured from the viewer's own eye point rather than a fixed height, so the offset stays
    // level with his eyes.
    human_get_eye_point(n_, &eye);
    h->position = n_->position + offset + vector3{0.0f, eye.y - n_->position.y, 0.0f};
    return sees(h);
  }
  void SetUp() override {
    awareness_test::SetUp();
    n_ = thinker();
  }
  npc* n_ = nullptr;
};

TEST_F(sight_test, range_and_fields_of_view_as_a_table) {
  player* p = local_player();
  npc* other = make_npc({}, "ally");
  // Only a non-null address is needed: the scope callback below ignores its argument. Nothing may
  // read fields through this pointer, as it does not point to a real item.
  const inventory_item_info* any_item = reinterpret_cast<const inventory_item_info*>(&any_item);
  inventory_entry scoped;
  scoped.info = any_item;
  struct row {
    const char* name;
    human* target;
    vector3 offset;
    void (*set)(human* t, ai_awareness* a);
    bool scoped;
    bool seen;
  };
  using edit = void (*)(human*, ai_awareness*);
  const edit none = [](human*, ai_awareness*) {};
  const edit crouch = [](human* t, ai_awareness*) { t->posture = 1; };
  const edit impaired = [](human*, ai_awareness* a) { a->look.vision_mode = 1; };
  // Adds a fact instead of changing the target, since the longer range depends on what the viewer
  // knows of that character.
  const edit engage = [](human* t, ai_awareness* a) {
    ai_awareness_note_object(a, t, AI_AW_SHOULD_ENGAGE_ENEMY, 1.0f, 0, AI_AW_WRITE);
  };
  // The distances bracket limits drawn from a low range of 40 m: 24 is 0.6 of it, 19 is under
  // half, and 7.5 and 8.5 lie around 0.2 x 40 = 8. Engaging gives 40 + 75 = 115 m, and a scope 80
  // m. Half a metre at 10 m widens the cone by about 2.9 degrees, so 62 and 64 degrees fit a half
  // field of 60.
  const row rows[] = {
      {"the player standing at 0.6 x the low range", p, at_angle(24.0f, 0.0f), none, false, true},
      {"the player crouching at 0.6 x the low range", p, at_angle(24.0f, 0.0f), crouch, false, false},
      {"the player crouching within half the range", p, at_angle(19.0f, 0.0f), crouch, false, true},
      {"beyond the low range", other, at_angle(41.0f, 0.0f), none, false, false},
      {"impaired: within 0.2 x the range", other, at_angle(7.5f, 0.0f), impaired, false, true},
      {"impaired: beyond 0.2 x the range", other, at_angle(8.5f, 0.0f), impaired, false, false},
      {"impaired: outside 0.4 x the field", other, at_angle(6.0f, 30.0f), impaired, false, false},
      {"normal: the same point", other, at_angle(6.0f, 30.0f), none, false, true},
      {"the cone widened by half a metre at the target", other, at_angle(10.0f, 62.0f), none, false, true},
      {"outside the widened cone", other, at_angle(10.0f, 64.0f), none, false, false},
      {"should engage: 75 m further", other, at_angle(100.0f, 0.0f), engage, false, true},
      {"a scoped weapon doubles the range", other, at_angle(70.0f, 0.0f), none, true, true},
  };
  for (const row& r : rows) {
    ai_awareness* a = aw(n_);
    r.set(r.target, a);
    // Replaced only for rows with a scope; the reset at the end of the row takes it away again.
    if (r.scoped) character_services_get().inventory_item_can_scope = [](const inventory_item_info*) { return true; };
    n_->equipped_entry = r.scoped ? &scoped : nullptr;
    EXPECT_EQ(sees_at(r.target, r.offset), r.seen) << r.name;
    // The rows share one viewer and two targets, so everything a row may have changed is undone
    // here. A leftover crouch or engage fact would alter the next answer.
    r.target->posture = 0;
    a->look.vision_mode = 0;
    ai_awareness_clear_kind(a, AI_AW_SHOULD_ENGAGE_ENEMY);
    character_services_reset();
    n_->equipped_entry = nullptr;
  }
  // The same distance as the scoped row, now refused, which shows that the scope alone made the
  // difference there.
  EXPECT_FALSE(sees_at(other, at_angle(70.0f, 0.0f))) << "without the scope";
}

// A suspicion and a sighting share one "exists" entry, but only the sighting adds a location and
// makes the enemy the target.
TEST_F(awareness_test, a_suspicion_never_locates_an_enemy_and_a_sighting_does) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* enemy = make_npc({0.0f, 0.0f, 12.0f}, "ally");
  ai_awareness_entry* e0 = ai_suspect_enemy(a, enemy, enemy->position, 5.0f, false);
  ASSERT_NE(e0, nullptr);
  EXPECT_FLOAT_EQ(e0->value, 5.0f);
  EXPECT_EQ(ai_awareness_count(a, AI_AW_ENEMY_LOCATION), 0);
  advance_ms(100);
  // The sighting updates the entry the suspicion made instead of adding another, and its value
  // drops from 5 to 1.
  EXPECT_EQ(ai_see_enemy(a, enemy, 1.0f, true), e0);
  EXPECT_FLOAT_EQ(e0->value, 1.0f);
  ai_awareness_entry* e1 = ai_awareness_find_object(a, enemy, AI_AW_ENEMY_LOCATION);
  ASSERT_NE(e1, nullptr);
  // This value is linear in the distance over the 40 m low range: 10 * 12 / 40 = 3.
  EXPECT_FLOAT_EQ(e1->value, 10.0f * 12.0f / 40.0f);
  EXPECT_TRUE(e1->flags & AI_AW_F_REPORTED);
  EXPECT_EQ(n->status.target, enemy->handle);
  EXPECT_TRUE(a->target_changed);
  // Promotion through an engagement writes both contacts.
  ai_engage_enemy(a, enemy);
  EXPECT_NE(ai_awareness_find_object(a, enemy, AI_AW_FIRST_CONTACT), nullptr);
  EXPECT_TRUE(ai_awareness_has_target(a, OBJECT_HANDLE_NONE));
}

TEST_F(awareness_test, a_closer_candidate_must_beat_the_target_by_two_metres_without_a_change) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* t = make_npc({0.0f, 0.0f, 10.0f}, "ally");
  npc* c = make_npc({0.0f, 0.0f, 8.1f}, "ally");
  // Both get the same facts with the same values, so distance alone separates them until the
  // location is removed further down.
  for (npc* h : {t, c}) {
    ai_awareness_note_object(a, h, AI_AW_ENEMY_EXISTS, 1.0f, 0, AI_AW_WRITE);
    ai_awareness_note_object(a, h, AI_AW_ENEMY_LOCATION, 3.0f, 0, AI_AW_WRITE);
  }
  n->status.target = t->handle;
  // The flag lifts the two metre margin, so it must be false for the first two checks to test that
  // margin.
  a->target_changed = false;
  EXPECT_FALSE(ai_prefer_target(a, c)) << "1.9 m closer";
  c->position.z = n->position.z + 7.9f;
  EXPECT_TRUE(ai_prefer_target(a, c)) << "2.1 m closer";
  c->position.z = n->position.z + 9.0f;
  a->target_changed = true;
  EXPECT_TRUE(ai_prefer_target(a, c)) << "1 m closer in a frame that changed the target";
  // A located candidate beats one only known to exist.
  a->target_changed = false;
  // The candidate is now 30 m off against the target's 10 m, yet wins because the target's
  // location has been forgotten.
  c->position.z = n->position.z + 30.0f;
  ai_awareness_remove_handle(a, AI_AW_ENEMY_LOCATION, t->handle);
  EXPECT_TRUE(ai_prefer_target(a, c));
}

TEST_F(awareness_test, a_target_riding_with_another_driver_gives_way_to_the_driver) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* t = make_npc({0.0f, 0.0f, 10.0f}, "ally");
  npc* driver = make_npc({0.0f, 0.0f, 11.0f}, "ally");
  // Static because the callback is a plain function pointer: a lambda that captured a local could
  // not be assigned to it.
  static npc* g_driver = nullptr;
  g_driver = driver;
  character_vehicle_services_get().vehicle_get_driver = [](const object*) -> human* { return g_driver; };
  ai_awareness_note_object(a, t, AI_AW_ENEMY_EXISTS, 1.0f, 0, AI_AW_WRITE);
  n->status.target = t->handle;
  ai_target_upkeep(a);
  EXPECT_EQ(n->status.target, t->handle) << "on foot";
  t->vehicle_handle = driver->handle;  // any object stands for the vehicle here
  ai_target_upkeep(a);
  // The driver becomes the target without an "enemy exists" fact of his own, which is why the next
  // upkeep drops him.
  EXPECT_EQ(n->status.target, driver->handle);
  // A target with no "enemy exists" fact is dropped.
  ai_target_upkeep(a);
  EXPECT_EQ(n->status.target, OBJECT_HANDLE_NONE);
}

TEST_F(awareness_test, the_building_search_queue_holds_sixteen_characters) {
  for (uint32_t i = 0; i < AI_BUILDING_QUEUE_MAX; ++i) EXPECT_TRUE(ai_building_queue_add(0x100 + i));
  // Adding a queued handle again succeeds without a second entry, even when the queue is full;
  // only a new handle is refused.
  EXPECT_TRUE(ai_building_queue_add(0x100)) << "already queued";
  EXPECT_FALSE(ai_building_queue_add(0x200));
  EXPECT_EQ(ai_building_queue_count(), AI_BUILDING_QUEUE_MAX);
  ai_target_building_pass();
  // One pass takes a single character off the queue, so a full queue needs sixteen passes to
  // empty.
  EXPECT_EQ(ai_building_queue_count(), AI_BUILDING_QUEUE_MAX - 1);
}

// Scores run from 0 to 10 up to the near edge and from 10 to 20 between near and far: 100 against
// 20 squared gives 2.5, and 35 between 20 and 50 gives 15. With far at or below near the second
// band has no width, so anything past the near edge is infinite.
TEST(score_bands, equal_bands_answer_infinity_beyond_the_near_edge) {
  EXPECT_FLOAT_EQ(ai_score_distance_sq(100.0f, 20.0f, 20.0f), 2.5f);
  EXPECT_TRUE(std::isinf(ai_score_distance_sq(401.0f, 20.0f, 20.0f)));
  EXPECT_TRUE(std::isinf(ai_score_linear(21.0f, 20.0f, 10.0f)));
  // The first argument is a squared distance while the edges are plain ones: 2500 is 50 m, exactly
  // the far edge, hence 20.
  EXPECT_FLOAT_EQ(ai_score_distance_sq(2500.0f, 20.0f, 50.0f), 20.0f);
  EXPECT_FLOAT_EQ(ai_score_linear(35.0f, 20.0f, 50.0f), 15.0f);
}

// ---- the look state ----

TEST_F(awareness_test, watching_the_target_needs_its_location_and_sets_the_target_first) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* enemy = make_npc({0.0f, 0.0f, 10.0f}, "ally");
  n->status.target = enemy->handle;
  // The call fails for want of a location fact, yet it has already written the target and the aim
  // mode, so a caller cannot take false to mean that nothing changed.
  EXPECT_FALSE(ai_set_look_state(a, AI_LOOK_WATCH_TARGET, AI_AIM_AUTOMATIC, -1));
  EXPECT_EQ(a->look.target_handle, enemy->handle);
  EXPECT_EQ(a->look.target_kind, AI_AW_ENEMY_LOCATION);
  EXPECT_EQ(a->look.aim_mode, AI_AIM_WEAPON) << "the aim mode is applied before the test";
  ai_awareness_note_object(a, enemy, AI_AW_ENEMY_LOCATION, 2.0f, 0, AI_AW_WRITE);
  EXPECT_TRUE(ai_set_look_state(a, AI_LOOK_WATCH_TARGET, AI_AIM_AUTOMATIC, -1));
  EXPECT_EQ(a->look.look_state, AI_LOOK_WATCH_TARGET);
  // 0.4712389 radians is 27 degrees.
  EXPECT_FLOAT_EQ(a->look.sweep_angle, 0.4712389f);
  EXPECT_EQ(ai_awareness_current_entry(a), ai_awareness_find_object(a, enemy, AI_AW_ENEMY_LOCATION));
}

TEST_F(awareness_test, a_sweep_continues_from_the_alert_look_and_restarts_from_the_other_sweep) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  ASSERT_TRUE(ai_set_look_state(a, AI_LOOK_SWEEP_45, AI_AIM_AUTOMATIC, -1));
  // Kept so that the later checks can tell a continued sweep, with the same timer value, from a
  // restarted one.
  const int32_t started = a->look.sweep_timer.value;
  advance_ms(3000);
  ASSERT_TRUE(ai_set_look_state(a, AI_LOOK_ALERT, AI_AIM_LOOK, -1));
  advance_ms(3000);
  // 6000 ms after the first start, with only the alert look in between, so the sweep goes on with
  // its old timer.
  ASSERT_TRUE(ai_set_look_state(a, AI_LOOK_SWEEP_45, AI_AIM_AUTOMATIC, -1));
  EXPECT_EQ(a->look.sweep_timer.value, started) << "continued within 10000 ms";
  ASSERT_TRUE(ai_set_look_state(a, AI_LOOK_SWEEP_90, AI_AIM_AUTOMATIC, -1));
  EXPECT_NE(a->look.sweep_timer.value, started) << "restarted from the other sweep";
  // A quarter turn in radians, matching the 90 degree sweep.
  EXPECT_FLOAT_EQ(a->look.sweep_angle, 1.5707964f);
  EXPECT_EQ(a->look.aim_mode, AI_AIM_LOOK);
  // A restarted sweep begins in phase 3, before it has settled on either side, which are phases 0
  // and 1.
  EXPECT_EQ(a->look.sweep_phase, 3);
}

TEST_F(awareness_test, a_failed_target_falls_back_to_the_alert_look_with_the_weapon_lowered) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  // No fact was noted for this handle, so the aiming look cannot start. The request for the weapon
  // and for vision mode 1 is dropped with it.
  ai_awareness_set_target(a, 0x7777u, AI_AW_ENEMY_LOCATION, AI_LOOK_FACT_AIMING, AI_AIM_WEAPON, 1);
  EXPECT_EQ(a->look.look_state, AI_LOOK_ALERT);
  EXPECT_EQ(a->look.aim_mode, AI_AIM_LOOK);
  EXPECT_EQ(a->look.vision_mode, 0);
  EXPECT_EQ(n->human_flags[1] & HUMAN_F1_AIMING, 0u);
  // The handle stays although the look failed, so a set target_handle does not prove that the
  // target is being looked at.
  EXPECT_EQ(a->look.target_handle, 0x7777u);
  // An object target that exists: looked at and aimed at.
  npc* enemy = make_npc({0.0f, 0.0f, 10.0f}, "ally");
  // No "enemy exists" fact was noted for this character: an object look needs the object itself,
  // where a fact look needs the fact.
  ai_awareness_set_target(a, enemy->handle, AI_AW_ENEMY_EXISTS, AI_LOOK_OBJECT_AIMING, AI_AIM_WEAPON, -1);
  EXPECT_EQ(a->look.look_state, AI_LOOK_OBJECT_AIMING);
  EXPECT_EQ(n->look_target, enemy->handle);
  EXPECT_TRUE(ai_look_aims(a));
}

}  // namespace
}  // namespace target_acquisition_cases
