// Alert shouts: who hears them, what they leave behind, the pool of one batch and posts from
// another thread.
#include "ai/alert_shouts.h"

#include <gtest/gtest.h>

#include <thread>

#include "ai/stimulus_reactions.h"
#include "characters/ai_services.h"
#include "tests/ai/awareness_fixture.h"

namespace alert_shouts_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// Each case places characters at chosen distances and teams, posts a shout, runs
// npc_sound_info_pass and then reads the listeners' awareness entries and timers. A post only
// stores the shout and the pass delivers it, so anything a listener should have learned is checked
// after the pass. The posts of one batch share a pool, and disturbance shouts also share one gap
// timer, so an earlier post can cause a later one to be refused.
class alert_shouts_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    // The gap timer belongs to no single NPC, so a gap left running by an earlier case would
    // refuse the first disturbance post of the next.
    alert_shout_disturbance_timer_reset();
    ai_reaction_listeners_fill(&character_ai_services_get());
  }
  // Matches handle and kind together: an entry about the same object under another kind does not
  // count. A null object answers false before its handle is read.
  static bool knows(npc* n, const object* o, int kind) {
    return o && ai_awareness_find_entry(aw(n), o->handle, kind) != nullptr;
  }
};

// The guard stands 4 m from the threatener, as near as the first ally, so only its attitude to
// civilians can keep it from reacting. The far ally differs from the near one only in distance, 7
// m against 4 m.
TEST_F(alert_shouts_test, threaten_is_heard_by_those_unfriendly_to_the_threatened_within_5_m) {
  npc* threatener = thinker({0, 0, 0}, "ally");
  npc* victim = thinker({1, 0, 0}, "civilian");
  npc* near_viz = thinker({4, 0, 0}, "ally");
  npc* far_viz = thinker({7, 0, 0}, "ally");
  npc* near_korid = thinker({0, 0, 4}, "guard");
  ASSERT_TRUE(threatener && victim && near_viz && far_viz && near_korid);
  ASSERT_TRUE(alert_shout_threaten_post(threatener, victim->handle));
  EXPECT_FALSE(timestamp_valid(threatener->ai_marks.threat_timer)) << "nothing happens before the drain";
  npc_sound_info_pass();
  EXPECT_TRUE(knows(near_viz, victim, AI_AW_UNFRIENDLY)) << "VIZ within 5 m";
  EXPECT_FALSE(knows(far_viz, victim, AI_AW_UNFRIENDLY)) << "beyond the 5 m radius";
  EXPECT_FALSE(knows(near_korid, victim, AI_AW_UNFRIENDLY)) << "friendly to civilians";
  EXPECT_NEAR(timestamp_time_left(threatener->ai_marks.threat_timer), ALERT_SHOUT_THREAT_MS, 1);
}

// The range counts from the shouter, not from the enemy: the ally at 20 m learns of a player who
// is about 63 m away from it. The civilian at 5 m is well within range, so only its team excludes
// it.
TEST_F(alert_shouts_test, enemy_shout_reaches_the_shouter_and_its_allies_within_25_m) {
  player* p = local_player({0, 0, 60});
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* ally = thinker({20, 0, 0}, "guard");
  npc* far_ally = thinker({26, 0, 0}, "guard");
  npc* other_team = thinker({5, 0, 0}, "civilian");
  ASSERT_TRUE(p && shouter && ally && far_ally && other_team);
  // Both timers start out running, so finding them invalid after the pass shows that hearing its
  // own shout cleared them.
  timestamp_set(shouter->ai_marks.advance_start, 5000);
  timestamp_set(shouter->ai_marks.last_advance, 5000);
  ASSERT_TRUE(alert_shout_enemy_post(shouter, p->handle));
  npc_sound_info_pass();
  EXPECT_TRUE(knows(shouter, p, AI_AW_ENEMY_EXISTS)) << "the shouter hears itself";
  EXPECT_FALSE(timestamp_valid(shouter->ai_marks.advance_start));
  EXPECT_FALSE(timestamp_valid(shouter->ai_marks.last_advance));
  EXPECT_TRUE(knows(ally, p, AI_AW_ENEMY_EXISTS));
  EXPECT_FALSE(knows(far_ally, p, AI_AW_ENEMY_EXISTS));
  EXPECT_FALSE(knows(other_team, p, AI_AW_ENEMY_EXISTS)) << "not allied with the shouter";
}

// A corpse shout that counts its hearings: the same class kind, so the same 40-byte charge.
int g_heard = 0;
class counted_corpse_shout : public alert_shout_corpse {
 public:
  // Replaces the corpse reaction entirely, so a hearing writes no awareness entry and leaves only
  // the count.
  void react(npc*) override { ++g_heard; }
};

TEST_F(alert_shouts_test, a_batch_holds_256_posts_and_refuses_everything_after_one_failure) {
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* corpse = thinker({2, 0, 0}, "ally");
  npc* suspect = thinker({3, 0, 0}, "ally");
  ASSERT_TRUE(shouter && corpse && suspect);
  g_heard = 0;
  counted_corpse_shout counted;
  // Set before queueing, because the queue stores a copy: later changes to this object would not
  // reach the stored shouts.
  counted.source = shouter->handle;
  for (int i = 0; i < 256; ++i) ASSERT_NE(npc_sound_info_queue_copy(counted), nullptr) << i;
  // 256 posts at 40 bytes each make 10240 bytes.
  EXPECT_EQ(npc_sound_info_pool_used(), 256u * 40u);
  EXPECT_FALSE(alert_shout_corpse_post(shouter, corpse->handle, suspect->handle)) << "the 257th";
  npc_sound_info_footsteps steps;
  steps.source = shouter->handle;
  EXPECT_EQ(npc_sound_info_footsteps_queue(steps), nullptr) << "a smaller copy fails as well";
  npc_sound_info_pass();
  EXPECT_EQ(g_heard, 256) << "every stored shout is heard once, by the shouter itself";
  EXPECT_TRUE(alert_shout_corpse_post(shouter, corpse->handle, suspect->handle)) << "the next batch takes posts";
}

// The row with the missing suspect must run first. Entries learned from a successful shout would
// still be there in the next row and make its lookups succeed.
TEST_F(alert_shouts_test, a_corpse_shout_tells_allies_of_the_corpse_and_suspects_its_killer) {
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* ally = thinker({20, 0, 0}, "guard");
  npc* corpse = thinker({4, 0, 0}, "guard");
  npc* killer = thinker({0, 0, 30}, "ally");
  ASSERT_TRUE(shouter && ally && corpse && killer);
  corpse->hit_points = 0.0f;
  struct row {
    const char* name;
    object_handle suspect;
    bool learned;
  } rows[] = {{"the suspect gone", 0x7fff1234, false}, {"both present", killer->handle, true}};
  for (const row& r : rows) {
    ASSERT_TRUE(alert_shout_corpse_post(shouter, corpse->handle, r.suspect)) << r.name;
    npc_sound_info_pass();
    // A suspect that no longer resolves voids the whole shout: the ally does not even learn of the
    // corpse, which is present in both rows.
    EXPECT_EQ(knows(ally, corpse, AI_AW_CORPSE), r.learned) << r.name;
    const ai_awareness_entry* e = ai_awareness_find_entry(aw(ally), killer->handle, AI_AW_ENEMY_EXISTS);
    EXPECT_EQ(e != nullptr, r.learned) << r.name;
    if (e) {
      EXPECT_TRUE(vector3_nearly_equal(e->position, corpse->position, 1e-4f)) << "suspected at the corpse";
    }
  }
}

TEST_F(alert_shouts_test, a_shout_posted_from_another_thread_is_heard) {
  player* p = local_player({0, 0, 30});
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* ally = thinker({10, 0, 0}, "guard");
  ASSERT_TRUE(p && shouter && ally);
  bool posted = false;
  std::thread poster([&] { posted = alert_shout_enemy_post(shouter, p->handle); });
  // The join comes before posted is read and before the pass runs, so the post is complete by then
  // and the captured locals outlive the thread.
  poster.join();
  ASSERT_TRUE(posted);
  npc_sound_info_pass();
  EXPECT_TRUE(knows(ally, p, AI_AW_ENEMY_EXISTS));
}

TEST_F(alert_shouts_test, disturbance_passes_on_the_fact_once_per_shared_gap) {
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* ally = thinker({10, 0, 0}, "guard");
  npc* noise = thinker({5, 0, 5}, "civilian");
  ASSERT_TRUE(shouter && ally && noise);
  // The near bit is stored together with 0x8, so the copy's flags show that one bit is dropped and
  // the other kept.
  ai_awareness_entry* heard = ai_awareness_note_object_at(aw(shouter), noise, noise->position, AI_AW_MISC_SOUND, 4.0f,
                                                          AI_AW_F_NEAR | 0x8, AI_AW_WRITE);
  ASSERT_NE(heard, nullptr);
  ASSERT_TRUE(alert_shout_disturbance_post(shouter, heard));
  EXPECT_FALSE(alert_shout_disturbance_post(shouter, heard)) << "one shout per gap, for every NPC";
  npc_sound_info_pass();
  EXPECT_EQ(ai_awareness_count(aw(shouter), AI_AW_MISC_SOUND), 1) << "its own shout changes nothing";
  const ai_awareness_entry* copy = ai_awareness_find_entry(aw(ally), noise->handle, AI_AW_MISC_SOUND);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->flags, 0x8u) << "the copy loses the near bit";
  EXPECT_FLOAT_EQ(copy->value, 4.0f);
  // One millisecond past the longest gap, so the timer has run out whatever gap was chosen.
  advance_ms(ALERT_SHOUT_DISTURBANCE_GAP_MAX_MS + 1);
  EXPECT_TRUE(alert_shout_disturbance_post(ally, copy));
  // Drains the last shout so that it does not stay queued beyond this case's scene.
  npc_sound_info_pass();
}

}  // namespace
}  // namespace alert_shouts_cases
