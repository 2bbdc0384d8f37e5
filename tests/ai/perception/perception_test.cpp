// Perception of the dead (discovery, suspicion and the corpse shout once for all), the hazard fact,
// the collision estimate, the building distance and the small queries.
#include "ai/perception/perception.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai/planner/planner.h"
#include "tests/ai/awareness_fixture.h"
#include "weapons/shot_record.h"

namespace perception_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

class corpse_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    // The shout log is shared by all characters and the tests compare exact counts, so it has to
    // start empty.
    ai_corpse_shouts() = ai_corpse_shout_log{};
    n_ = thinker();
  }
  // A dead character of the type, `distance` metres ahead, killed by `killer` (-1: nobody known).
  npc* corpse(float distance, const char* type, object_handle killer) {
    npc* c = make_npc({0.0f, 0.0f, distance}, type);
    c->hit_points = 0.0f;
    // The scan takes its suspect from this field, so the killer must be set before anyone scans.
    c->status.last_attacker = killer;
    return c;
  }
  npc* n_ = nullptr;
};

// The discovered mark sits on the corpse, not on the finder. That is what lets one friend suspect
// and shout while a later one only remembers the body.
TEST_F(corpse_test, a_friendly_corpse_is_discovered_once_and_its_killer_suspected) {
  npc* killer = make_npc({30.0f, 0.0f, 0.0f}, "ally");  // VIZ: hostile to the Korid guard
  npc* c = corpse(19.0f, "guard", killer->handle);
  ai_scan_corpses(aw(n_));
  const ai_awareness_entry* e = ai_awareness_find_entry(aw(n_), c->handle, AI_AW_CORPSE);
  ASSERT_NE(e, nullptr);
  // The value grows with the square of the distance against a 20 m range: 19 m gives 10 * 361 /
  // 400 = 9.025.
  EXPECT_NEAR(e->value, 10.0f * 361.0f / 400.0f, 1e-4f);
  EXPECT_TRUE(e->flags & AI_AW_F_NEAR);
  EXPECT_TRUE(c->ai_marks.flags & HUMAN_AI_CORPSE_DISCOVERED);
  const ai_awareness_entry* suspect = ai_awareness_find_entry(aw(n_), killer->handle, AI_AW_ENEMY_EXISTS);
  ASSERT_NE(suspect, nullptr);
  EXPECT_FLOAT_EQ(suspect->value, 5.0f);
  // The suspect is placed at the corpse, not at his true position 30 m to the side, which the
  // finder has not seen.
  EXPECT_TRUE(vector3_nearly_equal(suspect->position, c->position, 1e-4f));
  EXPECT_EQ(ai_corpse_shouts().posts, 1);
  EXPECT_EQ(ai_corpse_shouts().last_suspect, killer->handle);

  // A second friend only records the fact; the first one scanning again shouts no more.
  npc* second = thinker({1.0f, 0.0f, 0.0f});
  ai_scan_corpses(aw(second));
  ai_scan_corpses(aw(n_));
  EXPECT_NE(ai_awareness_find_entry(aw(second), c->handle, AI_AW_CORPSE), nullptr);
  // The second friend knows of the corpse but gets no suspect from it, as the first scan had
  // already marked it discovered.
  EXPECT_EQ(ai_awareness_find_entry(aw(second), killer->handle, AI_AW_ENEMY_EXISTS), nullptr);
  EXPECT_EQ(ai_corpse_shouts().posts, 1);
}

// With no last attacker on the corpse, the scan takes the local player for both the suspicion and
// the shout.
TEST_F(corpse_test, an_unknown_killer_is_the_local_player) {
  player* p = local_player({40.0f, 0.0f, 0.0f});
  corpse(10.0f, "guard", OBJECT_HANDLE_NONE);
  ai_scan_corpses(aw(n_));
  EXPECT_NE(ai_awareness_find_entry(aw(n_), p->handle, AI_AW_ENEMY_EXISTS), nullptr);
  EXPECT_EQ(ai_corpse_shouts().last_suspect, p->handle);
}

// The scan sorts corpses by side and by distance: the hostile one at 8 m gets a mark but no fact,
// and the friendly one at 20.5 m lies just past the 20 m range.
TEST_F(corpse_test, an_enemy_corpse_is_only_marked_seen_and_far_ones_are_ignored) {
  npc* enemy = corpse(8.0f, "ally", OBJECT_HANDLE_NONE);
  npc* far = corpse(20.5f, "guard", OBJECT_HANDLE_NONE);
  ai_scan_corpses(aw(n_));
  EXPECT_EQ(ai_awareness_count(aw(n_), AI_AW_CORPSE), 0);
  EXPECT_TRUE(enemy->ai_marks.flags & HUMAN_AI_CORPSE_SEEN_BY_ENEMY);
  EXPECT_FALSE(far->ai_marks.flags & HUMAN_AI_CORPSE_DISCOVERED);
  // Asking directly about the far corpse fails too, so the answer does not depend on going through
  // the scan.
  EXPECT_FALSE(ai_notice_corpse(aw(n_), far));
  EXPECT_EQ(ai_corpse_shouts().posts, 0);
}

TEST_F(corpse_test, a_heard_corpse_shout_records_the_corpse_and_the_suspect) {
  npc* killer = make_npc({30.0f, 0.0f, 0.0f}, "ally");
  npc* c = corpse(15.0f, "guard", killer->handle);
  // The hearer has not scanned, so both facts come from the shout alone.
  ai_react_corpse_shout(aw(n_), c, killer);
  EXPECT_NE(ai_awareness_find_entry(aw(n_), c->handle, AI_AW_CORPSE), nullptr);
  EXPECT_NE(ai_awareness_find_entry(aw(n_), killer->handle, AI_AW_ENEMY_EXISTS), nullptr);
  ai_react_corpse_shout(aw(n_), c, nullptr);  // nothing without a suspect
}

// A lower value is more urgent, and a replan is asked only when the new value is at least about 1
// below the head of the list.
TEST_F(corpse_test, hazards_ask_a_replan_only_when_more_urgent_by_a_margin) {
  npc* a = make_npc({3.0f, 0.0f, 0.0f}, "civilian");
  npc* b = make_npc({4.0f, 0.0f, 0.0f}, "civilian");
  ai_planner_state& planner = aw(n_)->owner->planner;
  ASSERT_NE(ai_note_hazard(aw(n_), a, 5.0f), nullptr);
  EXPECT_TRUE(planner.flags & AI_PLANNER_REPLAN);
  // Cleared by hand after each request, so that the next check sees only a newly raised flag.
  planner.flags = 0;
  ai_note_hazard(aw(n_), b, 4.5f);  // not 1 below the head
  EXPECT_FALSE(planner.flags & AI_PLANNER_REPLAN);
  ai_note_hazard(aw(n_), a, 3.6f);  // the head is now at 4.5
  // Raising a's urgency to 3.6 puts it 0.9 below b's 4.5, still inside the margin, though a now
  // leads the list.
  EXPECT_FALSE(planner.flags & AI_PLANNER_REPLAN);
  ai_note_hazard(aw(n_), b, 2.5f);
  // 2.5 is 1.1 below a's 3.6, enough for a replan, and b becomes the head.
  EXPECT_TRUE(planner.flags & AI_PLANNER_REPLAN);
  EXPECT_EQ(ai_awareness_head(aw(n_), AI_AW_HAZARD)->handle, b->handle);
}

TEST_F(corpse_test, collision_estimate_of_a_moving_character) {
  npc* runner = make_npc({0.0f, 0.0f, 10.0f}, "civilian");
  ai_threat_estimate e;
  struct row {
    vector3 velocity;
    bool will_hit;
    bool moving;
  };
  // The third runner comes closest after about 0.33 s, when he is still some 9.95 m away, so
  // approaching alone does not count as a hit.
  const row rows[] = {
      {{0.0f, 0.0f, -5.0f}, true, true},     // straight at the centre
      {{0.0f, 0.0f, 5.0f}, false, true},     // away: no closest approach ahead
      {{3.0f, 0.0f, -0.3f}, false, true},    // passing far to the side
      {{0.0f, 0.0f, -0.05f}, false, false},  // too slow for an estimate
  };
  for (const row& r : rows) {
    runner->velocity = r.velocity;
    // The call succeeds even for a runner too slow to judge; callers have to look at moving, and a
    // time of -1 then means there is no estimate.
    ASSERT_TRUE(threat_estimate(runner, n_, &e));
    EXPECT_EQ(e.will_hit, r.will_hit) << r.velocity.x << " " << r.velocity.z;
    EXPECT_EQ(e.moving, r.moving);
    if (!r.moving) {
      EXPECT_EQ(e.time, -1.0f);
    }
  }
  runner->velocity = {0.0f, 0.0f, -5.0f};
  threat_estimate(runner, n_, &e);
  // 10 m at 5 m/s gives 2 s; the tolerance leaves room for small differences in how the approach
  // is measured.
  EXPECT_NEAR(e.time, 2.0f, 0.1f);
  EXPECT_LT(e.miss, 1.0f);
}

TEST_F(corpse_test, goal_age_and_fire_request) {
  ai_planner_state& planner = aw(n_)->owner->planner;
  planner.goal_start = timestamp{};
  // A goal start that was never set gives -1, which cannot be mistaken for an age of 0 ms.
  EXPECT_EQ(ai_goal_age(&planner), -1);
  timestamp_set(planner.goal_start, 0);
  advance_ms(250);
  EXPECT_EQ(ai_goal_age(&planner), 250);
  shot_record shot;
  shot.hit_object = 42;
  shot.bone = 7;
  fire_request_init(&shot, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, nullptr);
  // A stale hit from an earlier use of the record would otherwise read as a hit of this shot, so
  // the handle is cleared while the bone stays.
  EXPECT_EQ(shot.hit_object, OBJECT_HANDLE_NONE);
  EXPECT_EQ(shot.bone, 7);  // nothing else is touched
  // The end lies SHOT_LENGTH along the direction from the start, so with a +z direction only z
  // grows from 3.
  EXPECT_FLOAT_EQ(shot.end.z, 3.0f + SHOT_LENGTH);
  // The answer is -1 here, a value no real distance can have.
  EXPECT_EQ(ai_building_distance_at(aw(n_), n_->position, nullptr), -1.0f);
}

}  // namespace
}  // namespace perception_cases
