// Aim points on known and believed targets, the classification of what a shot struck, melee reach
// and the facing of an aiming character.
#include "ai/perception/aim_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/perception/look_state.h"
#include "services/audio_services.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/weapons/item_rows.h"

namespace aim_checks_cases {
namespace {

using awareness_testing::awareness_test;

// Drives the aim, shot, melee and facing checks of one character, n_, against a hostile one, t_.
// The aim tests first write facts about t_ into n_'s awareness through locate(), because the aim
// point is worked out from those facts and not from the mere presence of t_. Shots are described
// by hand with an origin, an impact and a struck handle, so their classification is tested without
// firing anything. Melee reach is asked with no fact noted at all.
class aim_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    n_ = thinker();
    t_ = make_npc({0.0f, 0.0f, 30.0f}, "ally");  // VIZ: hostile to the Korid guard
  }
  // The target known where it stands; `known` adds the first contact that makes it a known target.
  void locate(const vector3& believed, bool known) {
    // The believed position may differ from where t_ stands, which lets a test tell whether an
    // answer came from the fact or from the object.
    ai_awareness_note_object_at(aw(n_), t_, believed, AI_AW_ENEMY_LOCATION, 1.0f, 0, AI_AW_WRITE);
    if (known) ai_awareness_note_object(aw(n_), t_, AI_AW_FIRST_CONTACT, 1.0f, 0, AI_AW_WRITE);
  }
  npc* n_ = nullptr;
  npc* t_ = nullptr;
};

TEST_F(aim_test, aim_point_by_stance_and_belief) {
  vector3 p;
  // Starts as the opposite of the expected answer, so a call that never writes it fails the check
  // below.
  bool located = true;
  float leeway = 0.0f;
  EXPECT_FALSE(ai_aim_point(aw(n_), &p, t_, &located, &leeway, false)) << "no fact about the target";
  locate(t_->position, true);
  struct row {
    int posture;
    float raise;
  };
  // The raise depends on posture: 1.425 is three quarters of 1.9, posture 1 uses a third of 1.9
  // (about 0.633), and posture 2 aims at the position itself.
  for (const row& r : {row{0, 1.425f}, row{1, 1.9f / 3.0f}, row{2, 0.0f}}) {
    t_->posture = r.posture;
    ASSERT_TRUE(ai_aim_point(aw(n_), &p, t_, &located, &leeway, false));
    EXPECT_NEAR(p.y - t_->position.y, r.raise, 1e-4f) << r.posture;
    EXPECT_FALSE(located);
    EXPECT_FLOAT_EQ(leeway, 0.25f);
  }
  EXPECT_NEAR(1.9f / 3.0f, 0.633f, 1e-3f);
}

TEST_F(aim_test, a_believed_target_is_aimed_at_its_fact_raised) {
  // Moved 2 m aside and 1 m nearer, so an aim point taken from the real position would fail.
  const vector3 believed = t_->position + vector3{2.0f, 0.0f, -1.0f};
  locate(believed, false);
  vector3 p;
  bool located = false;
  // The leeway output is optional; null is passed for it here.
  ASSERT_TRUE(ai_aim_point(aw(n_), &p, t_, &located, nullptr, false));
  EXPECT_TRUE(located);
  EXPECT_TRUE(vector3_nearly_equal(p, believed + vector3{0.0f, 1.33f, 0.0f}, 1e-4f));
}

TEST_F(aim_test, shot_classification_as_a_table) {
  npc* friend_in_way = make_npc({0.0f, 0.0f, 10.0f}, "guard");
  npc* other_enemy = make_npc({5.0f, 0.0f, 20.0f}, "ally");
  const vector3 origin = n_->position + vector3{0.0f, 1.5f, 0.0f};
  const vector3 at_target = t_->position + vector3{0.0f, 1.0f, 0.0f};
  struct row {
    const char* name;
    vector3 impact;
    object_handle struck;
    int mode;
    int code;
  };
  // With nothing struck, distance decides: a stop at 1.5 m is blocked, at 15 m a miss, and at 28 m
  // of 30 near. The last two rows share one impact, (20, 0, 22) from the muzzle, about 29.7 m out:
  // mode 0 also weighs the direction and calls it a miss, mode 1 only sees that it went nearly far
  // enough.
  const row rows[] = {
      {"the target itself", at_target, t_->handle, 0, AI_SHOT_HIT_TARGET},
      {"another enemy", other_enemy->position, other_enemy->handle, 0, AI_SHOT_HIT_ENEMY},
      {"an allied soldier", friend_in_way->position, friend_in_way->handle, 0, AI_SHOT_BLOCKED},
      {"the world beside the target's box", at_target + vector3{0.8f, 0.0f, 0.0f}, OBJECT_HANDLE_NONE, 0,
       AI_SHOT_HIT_ENEMY},
      {"blocked 1.5 m from the muzzle", origin + vector3{0.0f, 0.0f, 1.5f}, OBJECT_HANDLE_NONE, 0, AI_SHOT_BLOCKED},
      {"blocked halfway", origin + vector3{0.0f, -0.05f, 15.0f}, OBJECT_HANDLE_NONE, 0, AI_SHOT_MISSED},
      {"stopped just short of the target", origin + vector3{0.0f, -0.01f, 28.0f}, OBJECT_HANDLE_NONE, 0, AI_SHOT_NEAR},
      {"aimed far to the side", origin + vector3{20.0f, 0.0f, 22.0f}, OBJECT_HANDLE_NONE, 0, AI_SHOT_MISSED},
      {"a test shot far to the side counts its distance only", origin + vector3{20.0f, 0.0f, 22.0f}, OBJECT_HANDLE_NONE,
       1, AI_SHOT_NEAR},
  };
  for (const row& r : rows) {
    // All rows share n_, so a mark left by the friend's row must not carry into the next ones.
    n_->ai_marks.flags = 0;
    const ai_shot_info shot{origin, r.impact, r.struck, -1};
    EXPECT_EQ(ai_classify_shot(aw(n_), t_, shot, r.mode), r.code) << r.name;
    // Only the friend's row sets the mark; the shot blocked 1.5 m from the muzzle returns the same
    // code without it.
    EXPECT_EQ((n_->ai_marks.flags & HUMAN_AI_SHOT_BLOCKED_BY_FRIEND) != 0, r.struck == friend_in_way->handle) << r.name;
  }
}

TEST_F(aim_test, melee_reach_on_humans_by_gap_and_range) {
  const ai_melee_attack attack{0.5f, 1.5f};
  struct row {
    vector3 offset;
    bool reach;
  };
  // Range is measured flat, with height limited separately. The third offset is 1.41 m away
  // horizontally, within 1.5, and reaches although its full length is 1.85 m; the fourth is only
  // 1.64 m long but fails for its 1.3 m of height.
  const row rows[] = {
      {{0.0f, 0.0f, 1.4f}, true},
      {{0.0f, 0.0f, 1.6f}, false},
      {{1.0f, 1.2f, 1.0f}, true},
      {{0.0f, 1.3f, 1.0f}, false},
  };
  for (const row& r : rows) {
    t_->position = n_->position + r.offset;
    EXPECT_EQ(ai_melee_in_reach(aw(n_), t_, nullptr, attack), r.reach) << r.offset.y << " " << r.offset.z;
  }
}

TEST_F(aim_test, an_aiming_character_faces_its_aim_point) {
  locate(t_->position, true);
  // Moved after the fact was noted: a known target is aimed at where it stands now, giving
  // (0.7071, 0, 0.7071), while the noted place would give (0, 0, 1).
  t_->position = n_->position + vector3{10.0f, 0.0f, 10.0f};
  vector3 d;
  EXPECT_FALSE(ai_npc_aim_direction(n_, &d)) << "not aiming";
  ai_awareness_set_target(aw(n_), t_->handle, AI_AW_ENEMY_LOCATION, AI_LOOK_OBJECT_AIMING, AI_AIM_WEAPON, 0);
  ASSERT_EQ(aw(n_)->look.look_state, AI_LOOK_OBJECT_AIMING);
  ASSERT_TRUE(ai_npc_aim_direction(n_, &d));
  EXPECT_NEAR(d.x, 0.7071f, 1e-3f);
  EXPECT_NEAR(d.z, 0.7071f, 1e-3f);
  // The direction is flattened, so the height of the aim point does not tilt the character.
  EXPECT_EQ(d.y, 0.0f);
}

// Static storage lets the hook below record without capturing anything; the list outlives the
// test, so it is cleared before use.
std::vector<std::string>& voice_lines_asked() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(aim_test, a_shot_into_the_targets_vehicle_hits_and_a_real_one_into_a_friend_calls_out) {
  ASSERT_TRUE(item_rows_load({TEST_ITEM_ROW}));
  prop_block block;
  item_block(&block, TEST_ITEM_ROW, t_->position);
  object* vehicle = object_create(w_, object_type_id("item"), &block, zone_, OBJECT_HANDLE_NONE);
  // Freed ahead of the assertion, which returns from the test on failure and would skip it.
  prop_block_free(&block);
  ASSERT_NE(vehicle, nullptr) << thread_scratch_text();
  // This link makes a hit on the item count as a hit on t_, though the struck handle is not t_'s
  // own.
  t_->vehicle_handle = vehicle->handle;
  npc* friend_in_way = make_npc({0.0f, 0.0f, 10.0f}, "guard");
  voice_lines_asked().clear();
  audio_services_get().voice_line_find = [](const char* name) {
    voice_lines_asked().push_back(name);
    return -1;
  };
  const vector3 origin = n_->position + vector3{0.0f, 1.5f, 0.0f};
  EXPECT_EQ(ai_classify_shot(aw(n_), t_, {origin, vehicle->position, vehicle->handle, -1}, 0), AI_SHOT_HIT_TARGET);
  // The test shot (mode 1) comes before the real one, so the list must still be empty after it;
  // the same shot in mode 0 then adds exactly one request.
  EXPECT_EQ(ai_classify_shot(aw(n_), t_, {origin, friend_in_way->position, friend_in_way->handle, -1}, 1),
            AI_SHOT_BLOCKED);
  EXPECT_TRUE(voice_lines_asked().empty()) << "a test shot says nothing";
  EXPECT_EQ(ai_classify_shot(aw(n_), t_, {origin, friend_in_way->position, friend_in_way->handle, -1}, 0),
            AI_SHOT_BLOCKED);
  ASSERT_EQ(voice_lines_asked().size(), 1u);
  EXPECT_EQ(voice_lines_asked()[0], "com_ally_fire_make_hit");
  t_->vehicle_handle = OBJECT_HANDLE_NONE;
}

}  // namespace
}  // namespace aim_checks_cases
