// Footsteps and the pain and death broadcast: step sounds and effects near the local player, the
// footstep noise of a running player, the silent kill and the pain stimulus window.
#include "characters/human_footsteps.h"

#include <gtest/gtest.h>

#include <vector>

#include "characters/footsteps.h"
#include "characters/player.h"
#include "services/audio_services.h"
#include "tests/characters/damage_fixture.h"

namespace {

using damage_testing::advance_ms;
using damage_testing::damage_world_test;

// The hook lambdas capture nothing, so they count into these globals. SetUp zeroes them, and a
// test that makes several steps zeroes them again itself.
int g_sounds = 0;
int g_effects = 0;
int g_lines = 0;

// Takes everything out of the queue, so each call reports just the kinds raised since the previous
// call, in the order the queue hands them out.
std::vector<int> queued_kinds() {
  std::vector<int> kinds;
  while (npc_sound_info* s = npc_sound_info_queue_take()) kinds.push_back(s->kind);
  npc_sound_info_queue_clear();
  return kinds;
}

class footsteps_broadcast : public damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    g_sounds = g_effects = g_lines = 0;
    footstep_hooks& f = footstep_hooks_get();
    audio_services_get().foley_play_at = [](int, const human*) { ++g_sounds; };
    f.effect_create_owned = [](int32_t, human*) { ++g_effects; };
    // Material 0 fits the single table that set_ announces through material_count.
    f.ground_material = [](const human*) { return 0; };
    // Counts the lookups of a voice line. The answer is -1 each time, so g_lines says how often a
    // line was asked for, not how often one was heard.
    audio_services_get().voice_line_find = [](const char*) {
      ++g_lines;
      return -1;
    };
    // All slots hold the same value, so the result does not depend on which slot a step picks.
    for (int32_t& e : step_table_) e = 7;
    step_tables_[0] = step_table_;
    set_.walk_foley = 11;
    set_.run_foley = 12;
    set_.step_tables = step_tables_;
    set_.material_count = 1;
  }
  // The human steps with the test's footstep set.
  void give_steps(human* h) {
    // Works on a copy so that the human's original info record keeps its own footstep set. All
    // humans passed here share the one info_, and the last call decides its contents; their
    // pointers are good only while the fixture lives.
    info_ = *h->info;
    info_.footsteps = &set_;
    h->info = &info_;
  }

  int32_t step_table_[FOOTSTEP_STEP_SLOTS];
  int32_t* step_tables_[1] = {};
  footstep_set set_;
  character_info info_;
};

TEST_F(footsteps_broadcast, a_step_is_heard_and_seen_only_within_10_m_of_the_local_player) {
  make_player();
  struct step_case {
    float distance;
    int sounds;
  };
  // The limit itself still counts: 10.0 m is heard and 10.5 m is not.
  const step_case cases[] = {{9.5f, 1}, {10.0f, 1}, {10.5f, 0}};
  for (const step_case& c : cases) {
    npc* walker = make_npc({c.distance, 0.0f, 0.0f});
    ASSERT_NE(walker, nullptr);
    give_steps(walker);
    // Cleared for each walker, so the counts belong to this one step.
    g_sounds = g_effects = 0;
    human_step_foot(walker, 0);
    EXPECT_EQ(g_sounds, c.sounds) << c.distance;
    EXPECT_EQ(g_effects, c.sounds) << c.distance;
  }
}

TEST_F(footsteps_broadcast, a_running_player_makes_noise_at_most_every_500_ms_and_a_crouched_one_never) {
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  int noises = 0;
  // The clock moves after the call, so the eleven calls fall at 0, 100 and so on to 1000 ms.
  for (int ms = 0; ms <= 1000; ms += 100) {
    human_footstep_noise(p);
    for (int kind : queued_kinds()) noises += kind == NPC_SOUND_FOOTSTEPS;
    advance_ms(100);
  }
  EXPECT_EQ(noises, 3) << "at 0, 500 and 1000 ms";
  p->posture = 1;
  // The last noise was at 1000 ms and the clock now stands at 2100, so the interval has run out
  // and the posture alone explains the silence.
  advance_ms(1000);
  human_footstep_noise(p);
  EXPECT_TRUE(queued_kinds().empty());
  // A non-player makes none.
  p->posture = 0;
  npc* walker = make_npc({1.0f, 0.0f, 0.0f});
  human_footstep_noise(walker);
  EXPECT_TRUE(queued_kinds().empty());
}

TEST_F(footsteps_broadcast, the_markers_plant_the_feet_in_turn) {
  make_player();
  npc* walker = make_npc({1.0f, 0.0f, 0.0f});
  ASSERT_NE(walker, nullptr);
  give_steps(walker);
  human_foot_markers m;
  m.left_down = 5.0f;
  m.left_release = 12.0f;
  m.right_down = 15.0f;
  // The right foot's span wraps round the 20-frame cycle: down at 15, released at 2 of the next
  // cycle.
  m.right_release = 2.0f;
  m.cycle_frames = 20.0f;
  m.sub_state = 1;
  // Frame 1 comes after the wrap but before the release at 2, so the right foot is still down
  // there. Frame 0 lies in the same span, yet starting from FOOT_BETWEEN_STEPS it plants nothing.
  const float frames[] = {0.0f, 6.0f, 10.0f, 16.0f, 18.0f, 1.0f, 6.0f};
  const int32_t states[] = {FOOT_BETWEEN_STEPS, FOOT_LEFT_DOWN,  FOOT_LEFT_DOWN, FOOT_RIGHT_DOWN,
                            FOOT_RIGHT_DOWN,    FOOT_RIGHT_DOWN, FOOT_LEFT_DOWN};
  walker->footsteps.foot_state = FOOT_BETWEEN_STEPS;
  for (size_t i = 0; i < sizeof frames / sizeof *frames; ++i) {
    m.frame = frames[i];
    human_footsteps_from_markers(walker, m);
    EXPECT_EQ(walker->footsteps.foot_state, states[i]) << frames[i];
  }
  // One sound per plant: left at 6, right at 16, left again at the second 6. The frames in
  // between, with a foot already down, add none.
  EXPECT_EQ(g_sounds, 3);
  m.sub_state = 0;
  human_footsteps_from_markers(walker, m);
  EXPECT_EQ(walker->footsteps.foot_state, FOOT_NOT_STEPPING) << "standing still";
}

TEST_F(footsteps_broadcast, a_silent_kill_raises_only_the_silent_death_stimulus) {
  player* p = make_player();
  npc* guard = make_npc({2.0f, 0.0f, 0.0f});
  ASSERT_TRUE(p && guard);
  human_apply_damage(guard, p, -1.0f, HUMAN_HIT_MELEE, nullptr, nullptr, true, true);
  EXPECT_TRUE(guard->is_dead());
  // Comparing the whole list also shows that no ordinary death or pain stimulus was queued beside
  // it.
  EXPECT_EQ(queued_kinds(), std::vector<int>{NPC_SOUND_SILENT_DEATH});
  EXPECT_EQ(g_lines, 0) << "no voice line";
  // A loud kill says its death line and raises the death stimulus.
  npc* other = make_npc({3.0f, 0.0f, 0.0f});
  human_apply_damage(other, p, -1.0f, HUMAN_HIT_BULLET, nullptr, nullptr, true, false);
  EXPECT_EQ(queued_kinds(), std::vector<int>{NPC_SOUND_DEATH});
  // The counter was not cleared after the silent kill, so 1 is the total of both kills.
  EXPECT_EQ(g_lines, 1);
}

TEST_F(footsteps_broadcast, two_hits_within_2_s_raise_one_pain_stimulus) {
  player* p = make_player();
  npc* guard = make_npc({2.0f, 0.0f, 0.0f});
  ASSERT_TRUE(p && guard);
  human_apply_damage(guard, p, 5.0f, HUMAN_HIT_BULLET, nullptr, nullptr, true, false);
  advance_ms(1999);
  human_apply_damage(guard, p, 5.0f, HUMAN_HIT_BULLET, nullptr, nullptr, true, false);
  // The window runs from the hit that raised the stimulus. The muted hit at 1999 ms does not
  // restart it, or the third hit at 2000 ms would be silent too.
  EXPECT_EQ(queued_kinds(), std::vector<int>{NPC_SOUND_PAIN});
  advance_ms(1);
  human_apply_damage(guard, p, 5.0f, HUMAN_HIT_BULLET, nullptr, nullptr, true, false);
  EXPECT_EQ(queued_kinds(), std::vector<int>{NPC_SOUND_PAIN});
  // Without an attacker there is no one to hear about.
  advance_ms(3000);
  // The 3000 ms put this hit outside the window, so only the null attacker can keep the queue
  // empty.
  human_apply_damage(guard, nullptr, 5.0f, HUMAN_HIT_GENERIC, nullptr, nullptr, true, false);
  EXPECT_TRUE(queued_kinds().empty());
}

}  // namespace
