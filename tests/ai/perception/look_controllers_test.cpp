// The look controllers: object and fact looks with their fall-backs, the sweep's alternation of
// open sides, the recent looks, the civilian's look away from a corpse, and the alert look of a
// civilian who keeps his eyes down before a near soldier where the district's morale is low.
#include "ai/perception/look_controllers.h"

#include <gtest/gtest.h>

#include "ai/perception/look_state.h"
#include "characters/human_look.h"
#include "tests/ai/awareness_fixture.h"
#include "world/districts.h"
#include "world/territories.h"
#include "world/world.h"

namespace look_controllers_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// The base SetUp has to run before thinker(), so that the character under test is made in a
// prepared fixture.
class look_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    n_ = thinker();
  }
  // Reads the flag the controllers leave on the character, not the aim mode kept in the look
  // state, so a test sees the effect and not the request.
  bool aiming() const { return (n_->human_flags[1] & HUMAN_F1_AIM_AT_LOOK_TARGET) != 0; }
  npc* n_ = nullptr;
};

// Each object state goes through three runs: one with a living target, one with a vanished target
// that only switches to the matching fact state, and one in which the fact state moves the look
// point.
TEST_F(look_test, object_states_aim_or_look_and_fall_back_to_facts) {
  npc* t = make_npc({0.0f, 0.0f, 12.0f}, "ally");
  ai_awareness* a = aw(n_);
  ai_awareness_note_object(a, t, AI_AW_ENEMY_LOCATION, 1.0f, 0, AI_AW_WRITE);
  // Targets that vanish: characters known where they were last seen, then destroyed.
  const vector3 offsets[2] = {{3.0f, 0.0f, 9.0f}, {-3.0f, 0.0f, 9.0f}};
  vector3 last_seen[2];
  object_handle gone[2];
  for (int i = 0; i < 2; ++i) {
    npc* g = make_npc(offsets[i], "ally");
    // The position is copied now because g must not be read once the object has been destroyed.
    last_seen[i] = g->position;
    gone[i] = g->handle;
    ASSERT_NE(ai_awareness_note_object(a, g, AI_AW_ENEMY_LOCATION, 2.0f, 0, AI_AW_WRITE), nullptr);
    ASSERT_TRUE(object_destroy(g, w_, false));
    world_run_pending(w_, PENDING_DELETE);
    // The handle must resolve to null here, or the controllers would still find the object and
    // never reach the fall-back.
    ASSERT_EQ(object_from_handle(gone[i]), nullptr);
  }
  // Gives each row its own vanished character: the aiming row uses gone[0], the plain look
  // gone[1].
  int next = 0;
  struct row {
    int state;
    bool aims;
    int fallback;
  };
  for (const row& r :
       {row{AI_LOOK_OBJECT_AIMING, true, AI_LOOK_FACT_AIMING}, row{AI_LOOK_OBJECT, false, AI_LOOK_FACT}}) {
    // Also brings the second row back to the living target, since the first row ended in a fact
    // state on gone[0].
    ai_awareness_set_target(a, t->handle, AI_AW_ENEMY_LOCATION, r.state, r.aims ? AI_AIM_WEAPON : AI_AIM_LOOK, 0);
    ASSERT_EQ(a->look.look_state, r.state);
    ai_look_controllers_run(a);
    EXPECT_EQ(n_->look_target, t->handle) << r.state;
    EXPECT_EQ(aiming(), r.aims) << r.state;

    const int i = next++;
    // Only the handle is swapped; look_state stays on the object state, so the controller itself
    // has to find that the object is missing.
    a->look.target_handle = gone[i];
    ai_look_controllers_run(a);
    EXPECT_EQ(a->look.look_state, r.fallback);
    ai_look_controllers_run(a);  // the fact state looks at the fact, raised for a human
    EXPECT_TRUE(vector3_nearly_equal(n_->look_point, last_seen[i] + vector3{0.0f, 1.33f, 0.0f}, 1e-4f));
    EXPECT_EQ(aiming(), r.aims);
  }
  // Without the fact either, the fact state ends in state 0.
  ai_awareness_remove_handle(a, AI_AW_ENEMY_LOCATION, gone[1]);
  // The second row left target_handle at gone[1], so with that fact removed there is neither an
  // object nor a remembered place.
  ai_look_controllers_run(a);
  EXPECT_EQ(a->look.look_state, AI_LOOK_NOTHING);
}

TEST_F(look_test, a_sweep_with_both_sides_open_alternates_and_holds_each_side) {
  ai_awareness* a = aw(n_);
  ASSERT_TRUE(ai_set_look_state(a, AI_LOOK_SWEEP_90, AI_AIM_AUTOMATIC, -1));
  int phase = a->look.sweep_phase;
  int32_t changed_at = 0;
  int side_changes = 0;
  for (int32_t ms = 0; ms < 20000; ms += 50) {
    ai_look_controllers_run(a);
    const int now = a->look.sweep_phase;
    if (now != phase) {
      // Only moves between phases 0 and 1 count as side changes; reaching the first side from
      // another phase just restarts the hold time.
      if (phase <= 1 && now <= 1) {
        ++side_changes;
        EXPECT_GE(ms - changed_at, 2500) << "a side held too briefly";
      }
      EXPECT_NE(now, 2) << "nothing is chosen";
      phase = now;
      changed_at = ms;
    }
    advance_ms(50);
  }
  // With at least 2500 ms a side and a last run at 19950 ms, at most seven changes fit; four show
  // that the sweep keeps alternating.
  EXPECT_GE(side_changes, 4);
  EXPECT_LE(phase, 1) << "both sides open: the sweep stays on the sides";
}

TEST_F(look_test, recent_looks_fill_both_slots_then_replace_the_older) {
  ai_awareness* a = aw(n_);
  const object_handle pushes[] = {11, 12, 13, 14};
  // Row i holds both slots after push i: 13 replaces 11, the older look, and 14 then replaces 12.
  // The first row also needs both slots to start empty.
  const object_handle expect[][2] = {{11, OBJECT_HANDLE_NONE}, {11, 12}, {13, 12}, {13, 14}};
  for (int i = 0; i < 4; ++i) {
    ai_look_push_recent(a, pushes[i]);
    EXPECT_EQ(a->look.recent_looks[0], expect[i][0]) << i;
    EXPECT_EQ(a->look.recent_looks[1], expect[i][1]) << i;
    // The index names the slot written last, so the other slot is the next to be replaced.
    EXPECT_EQ(a->look.recent_looks[a->look.recent_index], pushes[i]);
  }
}

TEST_F(look_test, a_civilian_looks_away_from_a_near_corpse) {
  npc* c = make_npc({0.0f, 0.0f, 0.0f}, "civilian");
  c->human_flags[1] |= HUMAN_F1_ACTIVE;
  ai_awareness* a = aw(c);
  npc* body = make_npc({4.9f, 0.0f, 0.0f}, "guard");
  body->hit_points = 0.0f;
  ai_awareness_note_object(a, body, AI_AW_CORPSE, 5.0f, 0, AI_AW_WRITE);
  ai_awareness_set_target(a, body->handle, AI_AW_CORPSE, AI_LOOK_FACT, AI_AIM_LOOK, 0);
  ai_look_away_from_corpse(a);
  EXPECT_EQ(a->look.look_state, AI_LOOK_NOTHING);
  EXPECT_EQ(a->look.target_handle, OBJECT_HANDLE_NONE);
  const matrix33& m = c->orientation;
  // One unit to his left, one ahead and 0.9 up. With right along +x and forward along +z this is
  // (-1, 0.9, 1), on the far side from the body at +x.
  const vector3 expected = c->position - m.right + m.forward + vector3{0.0f, 0.9f, 0.0f};
  EXPECT_TRUE(vector3_nearly_equal(c->look_point, expected, 1e-4f));
  EXPECT_FLOAT_EQ(c->ai_marks.look_hold_time, -1.0f);

  // 5.1 m away, or a soldier: nothing changes.
  body->position = c->position + vector3{5.1f, 0.0f, 0.0f};
  ai_awareness_note_object(a, body, AI_AW_CORPSE, 5.0f, 0, AI_AW_WRITE);
  // Zeroed so that a point left by the first call cannot be taken for a new write.
  c->look_point = vector3{};
  ai_look_away_from_corpse(a);
  EXPECT_TRUE(vector3_is_zero(c->look_point));
}

TEST_F(look_test, a_civilian_looks_down_before_a_soldier_only_where_morale_is_low) {
  constexpr uint32_t TOWN = 0x601;
  // Clears first as well as last, because a failed ASSERT returns early and would skip the clear
  // at the end.
  district_stand_in_clear();
  ASSERT_TRUE(district_stand_in_add(TOWN, "town", true));
  npc* c = make_npc({0.0f, 0.0f, 0.0f}, "civilian");
  ai_awareness* a = aw(c);
  npc* soldier = make_npc({0.0f, 0.0f, 10.0f}, "guard");
  // Morale at or under a fifth of the most puts the civilian's eyes 4 m ahead; above, he looks on.
  const struct {
    float morale;
    bool looks_down;
  } cases[] = {{200.0f, true}, {0.0f, true}, {201.0f, false}, {900.0f, false}};
  for (const auto& k : cases) {
    district_record(TOWN)->morale = k.morale;
    ai_awareness_note_object(a, soldier, AI_AW_UNFRIENDLY, 5.0f, 0, AI_AW_WRITE);
    // Without this reset the point from the 0 morale row would remain and make the 201 row look
    // like lowered eyes.
    c->look_point = vector3{};
    ai_look_alert(a);
    const vector3 ahead = c->position + c->orientation.forward * 4.0f;
    // For the rows above the limit this only asks that the point is not the one 4 m ahead; where
    // he looks instead is left open.
    EXPECT_EQ(vector3_nearly_equal(c->look_point, ahead, 1e-4f), k.looks_down) << k.morale;
  }
  district_stand_in_clear();
}

}  // namespace
}  // namespace look_controllers_cases
