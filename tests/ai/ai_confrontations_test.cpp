// The confrontation registry: ids that die with their slot, the start delay, the warning after the
// target has stayed out of every restricted area, roles, escalation and the hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/ai_confrontations.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "tests/ai/awareness_fixture.h"
#include "world/level_objects/restricted_area.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace {

using awareness_testing::advance_ms;

class confrontation_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ai_confrontation_clear();
    restricted_areas_world_load();
  }
  void TearDown() override {
    ai_confrontation_clear();
    ai_goal_table_release();
    awareness_test::TearDown();
  }

  // A restricted area: a 20 m square around `at` (offset from the origin).
  object_restricted_area* area(vector3 at) {
    prop_block block;
    const vector3 p = origin_ + at;
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    const float bb[6] = {-10, -5, -10, 10, 5, 10};
    prop_block_set_value(&block, pk_bb.hash, bb, sizeof bb);
    return restricted_area_from_object(
        object_create(w_, object_type_id("object_restricted_area"), &block, zone_, OBJECT_HANDLE_NONE));
  }
  // A soldier who pursues the confront goal (so its participant stays alive).
  npc* soldier(vector3 at) {
    npc* n = thinker(at);
    if (n) n->ai_info->planner.current_goal = ai_goals().goals[ai_goal_row_find("confront_civilian_goal")];
    return n;
  }
  static void run_ms(int ms) {
    for (int t = 0; t < ms; t += 100) {
      advance_ms(100);
      ai_confrontation_update();
    }
  }
};

TEST_F(confrontation_test, an_id_whose_slot_was_reused_no_longer_resolves) {
  npc* a = soldier({0, 0, 0});
  npc* b = soldier({1, 0, 0});
  human* target = make_npc({0, 0, 30}, "guard");
  ASSERT_TRUE(a && b && target);
  const int32_t first = ai_confrontation_join(-1, a, target);
  ASSERT_NE(first, -1);
  const ai_confrontation* c = ai_confrontation_of(first);
  ASSERT_NE(c, nullptr);
  const int32_t confrontation_id = c->id;
  EXPECT_NE(confrontation_id, first) << "both pools draw from one serial";
  // The world load empties the pools; the slots come back with new ids.
  ai_confrontation_clear();
  EXPECT_EQ(ai_confrontation_participant_from_id(first), nullptr);
  const int32_t second = ai_confrontation_join(-1, b, target);
  ASSERT_NE(second, -1);
  EXPECT_EQ(second & AI_CONFRONTATION_SLOT_MASK, first & AI_CONFRONTATION_SLOT_MASK) << "same slot";
  EXPECT_EQ(ai_confrontation_participant_from_id(first), nullptr);
  EXPECT_EQ(ai_confrontation_from_id(confrontation_id), nullptr);
  EXPECT_NE(ai_confrontation_of(second), nullptr);
  // Nothing acts on the stale id.
  EXPECT_EQ(ai_confrontation_role(first), AI_CONFRONTATION_ROLE_NONE);
  ai_confrontation_engage(first);
  EXPECT_FALSE(ai_confrontation_participant_from_id(second)->flags & AI_PARTICIPANT_ENGAGED);
  // A live id of another npc is refused; the same npc reuses its record.
  EXPECT_EQ(ai_confrontation_join(second, a, target), -1);
  EXPECT_EQ(ai_confrontation_join(second, b, target), second);
  EXPECT_EQ(ai_confrontation_participants_used(), 1);
  EXPECT_EQ(ai_confrontations_used(), 1);
}

TEST_F(confrontation_test, pools_refuse_when_full) {
  npc* a = soldier({0, 0, 0});
  ASSERT_NE(a, nullptr);
  std::vector<human*> targets;
  for (int i = 0; i <= AI_CONFRONTATIONS_MAX; ++i) targets.push_back(make_npc({100.0f + 20.0f * i, 0, 0}, "guard"));
  int32_t last = -1;
  for (int i = 0; i < AI_CONFRONTATION_PARTICIPANTS_MAX; ++i) {
    last = ai_confrontation_join(-1, a, targets[static_cast<size_t>(i % AI_CONFRONTATIONS_MAX)]);
    ASSERT_NE(last, -1) << i;
  }
  EXPECT_EQ(ai_confrontation_join(-1, a, targets[0]), -1) << "the participant pool is empty";
  EXPECT_EQ(ai_confrontations_used(), AI_CONFRONTATIONS_MAX);
  // An eleventh target finds no confrontation: the participant stays where it was.
  const int32_t kept = ai_confrontation_of(last)->id;
  ai_confrontation_attach(targets[AI_CONFRONTATIONS_MAX]->handle, last);
  EXPECT_EQ(ai_confrontation_of(last)->id, kept);
  EXPECT_EQ(ai_confrontation_find_by_target(targets[AI_CONFRONTATIONS_MAX]->handle), nullptr);
}

TEST_F(confrontation_test, starts_inactive_then_warns_after_two_seconds_outside_every_area) {
  ASSERT_NE(area({0, 0, 0}), nullptr) << thread_scratch_text();
  npc* a = soldier({0, 0, 2});
  npc* b = soldier({3, 0, 0});
  human* target = make_npc({0, 0, 30}, "guard");
  ASSERT_TRUE(a && b && target);
  const int32_t pa = ai_confrontation_join(-1, a, target);
  const int32_t pb = ai_confrontation_join(-1, b, target);
  ASSERT_NE(pa, -1);
  ASSERT_NE(pb, -1);
  ai_confrontation* c = ai_confrontation_of(pa);
  ASSERT_EQ(c, ai_confrontation_of(pb));
  // The start delay: inactive, level -1, no role for anyone.
  run_ms(2400);
  EXPECT_FALSE(c->flags & AI_CONFRONTATION_ACTIVE);
  EXPECT_EQ(c->level, -1);
  EXPECT_EQ(ai_confrontation_role(pa), AI_CONFRONTATION_ROLE_NONE);
  EXPECT_EQ(ai_confrontation_role(pb), AI_CONFRONTATION_ROLE_NONE);
  // Active at 2500 ms, with the target standing inside: not warned while it stays there.
  target->position = origin_ + vector3{0, 0, 5};
  run_ms(200);
  EXPECT_TRUE(c->flags & AI_CONFRONTATION_ACTIVE);
  EXPECT_EQ(c->level, 0);
  run_ms(3000);
  EXPECT_FALSE(c->flags & AI_CONFRONTATION_WARNED);
  EXPECT_EQ(ai_confrontation_level(pa), -1);
  // Out of the area: warned only after more than 2000 ms.
  target->position = origin_ + vector3{0, 0, 30};
  run_ms(2000);
  EXPECT_FALSE(c->flags & AI_CONFRONTATION_WARNED);
  run_ms(100);
  EXPECT_TRUE(c->flags & AI_CONFRONTATION_WARNED);
  // The first role call assigns: the nearest participant confronts, the next backs it up.
  EXPECT_EQ(ai_confrontation_role(pa), AI_CONFRONTATION_ROLE_CONFRONTER);
  EXPECT_EQ(ai_confrontation_role(pb), AI_CONFRONTATION_ROLE_BACKUP);
  EXPECT_EQ(ai_confrontation_confronter_npc(pb), a);
  EXPECT_EQ(ai_confrontation_confronter_npc(pa), nullptr);
  EXPECT_EQ(ai_confrontation_level(pa), 0);
  // Back in and out again: the confronter gets the target as its reaction request.
  a->ai_info->reaction = ai_reaction_request{};
  target->position = origin_ + vector3{0, 0, 5};
  run_ms(100);
  target->position = origin_ + vector3{0, 0, 30};
  run_ms(2000);
  EXPECT_EQ(a->ai_info->reaction.reasons, 0u);
  run_ms(100);
  EXPECT_EQ(a->ai_info->reaction.object, target->handle);
  EXPECT_EQ(a->ai_info->reaction.reasons, AI_REACTION_CONFRONTATION);
  EXPECT_EQ(b->ai_info->reaction.reasons, 0u);
}

TEST_F(confrontation_test, escalation_raises_the_level_by_one_up_to_three_and_the_backup_takes_over) {
  ASSERT_NE(area({0, 0, 0}), nullptr) << thread_scratch_text();
  npc* a = soldier({0, 0, 2});
  npc* b = soldier({3, 0, 0});
  human* target = make_npc({0, 0, 30}, "guard");
  ASSERT_TRUE(a && b && target);
  const int32_t pa = ai_confrontation_join(-1, a, target);
  const int32_t pb = ai_confrontation_join(-1, b, target);
  run_ms(4700);
  ai_confrontation* c = ai_confrontation_of(pa);
  ASSERT_TRUE(c->flags & AI_CONFRONTATION_WARNED);
  ASSERT_EQ(ai_confrontation_role(pa), AI_CONFRONTATION_ROLE_CONFRONTER);
  // While the target stays out the level-0 timer keeps running: no mark.
  EXPECT_TRUE(ai_confrontation_level_running(pa));
  EXPECT_FALSE(ai_confrontation_mark_escalation(pa));
  // The target steps inside: the timer runs out, the confronter (only it) may mark.
  target->position = origin_ + vector3{0, 0, 5};
  run_ms(600);
  EXPECT_FALSE(ai_confrontation_mark_escalation(pb));
  int expected = 0;
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(ai_confrontation_mark_escalation(pa)) << round;
    EXPECT_FALSE(ai_confrontation_mark_escalation(pa)) << "already marked";
    ai_confrontation_escalate(pb);  // not the confronter: nothing
    EXPECT_TRUE(c->flags & AI_CONFRONTATION_MARKED);
    ai_confrontation_escalate(pa);
    expected = std::min(expected + 1, AI_CONFRONTATION_LEVEL_MAX);
    EXPECT_EQ(c->level, expected) << round;
    EXPECT_FALSE(c->flags & AI_CONFRONTATION_MARKED);
    run_ms(100);
  }
  // At level 3 with its timer run out everyone confronts.
  EXPECT_EQ(ai_confrontation_role(pb), AI_CONFRONTATION_ROLE_CONFRONTER);
  // The hand-over: the backup becomes the confronter, the old one steps back.
  c->backup = pb;
  ai_confrontation_hand_over(pa);
  EXPECT_EQ(c->confronter, pb);
  EXPECT_EQ(c->backup, -1);
  EXPECT_FALSE(timestamp_elapsed(ai_confrontation_participant_from_id(pa)->timer));
  // Engaging as the confronter holds the backup timer 5000 ms.
  ai_confrontation_engage(pb);
  EXPECT_TRUE(ai_participant_holds_post(b, pb));
  EXPECT_EQ(timestamp_time_left(c->backup_timer), AI_CONFRONTATION_BACKUP_HOLD_MS);
}

TEST_F(confrontation_test, participants_and_confrontations_expire) {
  npc* a = thinker({0, 0, 0});
  human* target = make_npc({0, 0, 30}, "guard");
  ASSERT_TRUE(a && target);
  const int32_t pa = ai_confrontation_join(-1, a, target);
  ASSERT_NE(pa, -1);
  // Not pursuing the confront goal: the participant goes after 3000 ms.
  run_ms(2900);
  EXPECT_NE(ai_confrontation_participant_from_id(pa), nullptr);
  run_ms(200);
  EXPECT_EQ(ai_confrontation_participant_from_id(pa), nullptr);
  EXPECT_EQ(ai_confrontations_used(), 1);
  // A dead target ends its confrontation at once.
  target->hit_points = 0.0f;
  run_ms(100);
  EXPECT_EQ(ai_confrontations_used(), 0);
}

}  // namespace
