// Alert shouts: who hears them, what they leave behind, the pool of one batch and posts from
// another thread.
#include "ai/perception/alert_shouts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "ai/perception/ai_tweaks.h"
#include "ai/reactions/stimulus_reactions.h"
#include "characters/ai_services.h"
#include "tests/ai/awareness_fixture.h"

namespace alert_shouts_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// Cases share one shape: place thinkers, post a shout, drain the queue with npc_sound_info_pass,
// then look the subject up in each listener's awareness record. Posting alone tells nobody
// anything, so an expectation about what a listener knows must come after a pass.
class alert_shouts_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    // The disturbance gap is shared by all NPCs, so a gap still running from an earlier case would
    // refuse the first disturbance post of the next one.
    alert_shout_disturbance_timer_reset();
    ai_reaction_listeners_fill(&character_ai_services_get());
  }
  // Looks up by handle and kind only, leaving value, flags and position unchecked. A null object
  // counts as not known, so a case asserts its actors exist before it relies on a false result.
  static bool knows(npc* n, const object* o, int kind) {
    return o && ai_awareness_find_entry(aw(n), o->handle, kind) != nullptr;
  }
};

TEST_F(alert_shouts_test, threaten_is_heard_by_those_unfriendly_to_the_soldier_within_5_m) {
  npc* soldier = thinker({0, 0, 0}, "ally");
  npc* victim = thinker({1, 0, 0}, "civilian");
  npc* near_civilian = thinker({4, 0, 0}, "civilian");
  npc* far_civilian = thinker({7, 0, 0}, "civilian");
  // Stands about 4.1 m from the victim and 4 m from the soldier, inside the radius by either
  // measure, so only its attitude to the soldier can keep it from hearing.
  npc* near_viz = thinker({0, 0, 4}, "ally");
  ASSERT_TRUE(soldier && victim && near_civilian && far_civilian && near_viz);
  // The victim is the source of the shout and the soldier its subject, passed as a handle.
  ASSERT_TRUE(alert_shout_threaten_post(victim, soldier->handle));
  EXPECT_FALSE(timestamp_valid(victim->ai_marks.threat_timer)) << "nothing happens before the drain";
  npc_sound_info_pass();
  EXPECT_TRUE(knows(victim, soldier, AI_AW_UNFRIENDLY)) << "the threatened civilian hears its own shout";
  EXPECT_TRUE(knows(near_civilian, soldier, AI_AW_UNFRIENDLY)) << "a civilian within 5 m";
  EXPECT_FALSE(knows(far_civilian, soldier, AI_AW_UNFRIENDLY)) << "beyond the 5 m radius";
  EXPECT_FALSE(knows(near_viz, soldier, AI_AW_UNFRIENDLY)) << "the army is not unfriendly to its soldier";
  EXPECT_NEAR(timestamp_time_left(victim->ai_marks.threat_timer), ALERT_SHOUT_THREAT_MS, 1) << "the broadcast's";
  // The two timers get different lengths: the victim's runs for ALERT_SHOUT_THREAT_MS, a mere
  // listener's for 15 s. The 1 ms tolerance absorbs rounding of the clock.
  EXPECT_NEAR(timestamp_time_left(near_civilian->ai_marks.threat_timer), 15000, 1) << "the listener's";
  EXPECT_FALSE(timestamp_valid(near_viz->ai_marks.threat_timer));
  EXPECT_TRUE(near_civilian->ai_info->planner.flags & AI_PLANNER_REPLAN) << "no first contact: a new plan";
}

TEST_F(alert_shouts_test, shouts_with_a_source_or_soldier_that_is_no_npc_are_heard_by_nobody) {
  player* p = local_player({0, 0, 2});
  npc* soldier = thinker({0, 0, 0}, "ally");
  npc* ally = thinker({3, 0, 0}, "ally");
  npc* civilian = thinker({0, 0, 3}, "civilian");
  ASSERT_TRUE(p && soldier && ally && civilian);
  struct row {
    const char* name;
    // Lambdas without captures convert to a plain function pointer, so every actor a row may need
    // comes in as a parameter.
    bool (*post)(npc* soldier, player* p, npc* civilian);
    npc* listener;
    object* about;
    int kind;
    bool heard;
  } rows[] = {
      {"unfriendly from the soldier", [](npc* s, player*, npc* c) { return alert_shout_unfriendly_post(s, c->handle); },
       ally, civilian, AI_AW_UNFRIENDLY, true},
      {"enemy from the soldier", [](npc* s, player*, npc* c) { return alert_shout_enemy_post(s, c->handle); }, ally,
       civilian, AI_AW_ENEMY_EXISTS, true},
      {"unfriendly from the player",
       [](npc*, player* pl, npc* c) {
         // The other rows post through a helper with an NPC as the source. Here the shout is
         // filled in by hand and queued directly, so that its source can be the player's handle.
         alert_shout_unfriendly s;
         s.source = pl->handle;
         s.unfriendly = c->handle;
         return npc_sound_info_queue_copy(s) != nullptr;
       },
       ally, civilian, AI_AW_UNFRIENDLY, false},
      {"threaten about the player", [](npc*, player* pl, npc* c) { return alert_shout_threaten_post(c, pl->handle); },
       civilian, p, AI_AW_UNFRIENDLY, false},
      {"unfriendly heard by no civilian",
       [](npc* s, player*, npc* c) { return alert_shout_unfriendly_post(s, c->handle); }, civilian, civilian,
       AI_AW_UNFRIENDLY, false},
  };
  for (const row& r : rows) {
    // The first and third rows share listener, subject and kind. Without this removal the fact
    // learned in the first row would still be found in the third and look like a heard shout.
    ai_awareness_remove_handle(aw(r.listener), r.kind, r.about->handle);
    // The post must succeed even in rows that expect silence: refusal happens at the hearing, not
    // at the queue, and a failed post would let those rows pass for the wrong reason.
    ASSERT_TRUE(r.post(soldier, p, civilian)) << r.name;
    npc_sound_info_pass();
    EXPECT_EQ(knows(r.listener, r.about, r.kind), r.heard) << r.name;
  }
}

TEST_F(alert_shouts_test, a_listener_beyond_the_low_view_length_is_far_and_a_zero_length_divides_nothing) {
  npc* soldier = thinker({0, 0, 0}, "ally");
  npc* victim = thinker({0.5f, 0, 0}, "civilian");
  ASSERT_TRUE(soldier && victim);
  // The tweaks are shared state that this case writes to, so the old length is kept and put back
  // after the last row.
  const float saved = ai_tweaks_get().ai_fov_length_low;
  // 0.5 m away: value 10 x 0.5 / length; near up to 10.
  const struct {
    // Length 10 gives value 0.5 and length 0.5 gives exactly 10, which still counts as near; 0.4
    // gives 12.5, which is far. Zero and negative lengths must come out far too, although plain
    // division by -1 would give -5, below the limit.
    float length;
    bool near;
  } rows[] = {{10.0f, true}, {0.5f, true}, {0.4f, false}, {0.0f, false}, {-1.0f, false}};
  for (const auto& r : rows) {
    ai_tweaks_get().ai_fov_length_low = r.length;
    // Drops the previous row's fact, so the entry read below holds only what this row's shout
    // wrote.
    ai_awareness_remove_handle(aw(victim), AI_AW_UNFRIENDLY, soldier->handle);
    ASSERT_TRUE(alert_shout_threaten_post(victim, soldier->handle));
    npc_sound_info_pass();
    const ai_awareness_entry* e = ai_awareness_find_entry(aw(victim), soldier->handle, AI_AW_UNFRIENDLY);
    ASSERT_NE(e, nullptr) << r.length;
    // A division by a zero length would give infinity here, so the value is checked apart from the
    // near bit.
    EXPECT_TRUE(std::isfinite(e->value)) << r.length;
    EXPECT_EQ((e->flags & AI_AW_F_NEAR) != 0, r.near) << r.length;
  }
  ai_tweaks_get().ai_fov_length_low = saved;
}

TEST_F(alert_shouts_test, enemy_shout_reaches_the_shouter_and_its_allies_within_25_m) {
  player* p = local_player({0, 0, 60});
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* ally = thinker({20, 0, 0}, "guard");
  npc* far_ally = thinker({26, 0, 0}, "guard");
  // At 5 m it is well inside the 25 m radius, so its team alone decides. The two guards at 20 m
  // and 26 m test the distance instead.
  npc* other_team = thinker({5, 0, 0}, "civilian");
  ASSERT_TRUE(p && shouter && ally && far_ally && other_team);
  // Both timers are set running first; otherwise the checks that they are invalid after the pass
  // would hold without the shout having cleared anything.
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
  // Replaces the corpse reaction, so a hearing only counts and writes no awareness. It runs inside
  // npc_sound_info_pass, on the thread that drains.
  void react(npc*) override { ++g_heard; }
};

TEST_F(alert_shouts_test, a_batch_holds_256_posts_and_refuses_everything_after_one_failure) {
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* corpse = thinker({2, 0, 0}, "ally");
  npc* suspect = thinker({3, 0, 0}, "ally");
  ASSERT_TRUE(shouter && corpse && suspect);
  // The counter is shared by the cases in this file, so each one that reads it starts from zero.
  g_heard = 0;
  counted_corpse_shout counted;
  counted.source = shouter->handle;
  // The queue stores a copy each time, so one object can be posted 256 times. The copies keep the
  // derived class, or g_heard would stay at zero.
  for (int i = 0; i < 256; ++i) ASSERT_NE(npc_sound_info_queue_copy(counted), nullptr) << i;
  // 256 copies of 40 bytes fill 10240 bytes.
  EXPECT_EQ(npc_sound_info_pool_used(), 256u * 40u);
  EXPECT_FALSE(alert_shout_corpse_post(shouter, corpse->handle, suspect->handle)) << "the 257th";
  npc_sound_info_footsteps steps;
  steps.source = shouter->handle;
  // After the first refusal the batch stays closed to every size of post until the next pass.
  EXPECT_EQ(npc_sound_info_footsteps_queue(steps), nullptr) << "a smaller copy fails as well";
  npc_sound_info_pass();
  // The two VIZ thinkers stand within 3 m but are not counted; one hearing for each shout gives
  // 256.
  EXPECT_EQ(g_heard, 256) << "every stored shout is heard once, by the shouter itself";
  EXPECT_TRUE(alert_shout_corpse_post(shouter, corpse->handle, suspect->handle)) << "the next batch takes posts";
}

TEST_F(alert_shouts_test, a_corpse_shout_tells_allies_of_the_corpse_and_suspects_its_killer) {
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* ally = thinker({20, 0, 0}, "guard");
  npc* corpse = thinker({4, 0, 0}, "guard");
  npc* killer = thinker({0, 0, 30}, "ally");
  ASSERT_TRUE(shouter && ally && corpse && killer);
  // Without hit points the guard is a corpse, though its object is still there to be found by
  // handle.
  corpse->hit_points = 0.0f;
  struct row {
    const char* name;
    object_handle suspect;
    // The row with the missing suspect must come first, because nothing removes facts between
    // rows: in the other order the ally would still know the corpse from the earlier shout.
    bool learned;
  } rows[] = {{"the suspect gone", 0x7fff1234, false}, {"both present", killer->handle, true}};
  for (const row& r : rows) {
    ASSERT_TRUE(alert_shout_corpse_post(shouter, corpse->handle, r.suspect)) << r.name;
    npc_sound_info_pass();
    // A missing suspect silences the whole shout, so the ally does not learn of the corpse either,
    // although the corpse itself is present.
    EXPECT_EQ(knows(ally, corpse, AI_AW_CORPSE), r.learned) << r.name;
    const ai_awareness_entry* e = ai_awareness_find_entry(aw(ally), killer->handle, AI_AW_ENEMY_EXISTS);
    EXPECT_EQ(e != nullptr, r.learned) << r.name;
    if (e) {
      // The killer stands 30 m away, yet the entry places it at the corpse, 4 m from the shouter.
      EXPECT_TRUE(vector3_nearly_equal(e->position, corpse->position, 1e-4f)) << "suspected at the corpse";
    }
  }
}

TEST_F(alert_shouts_test, a_shout_posted_from_another_thread_is_heard) {
  player* p = local_player({0, 0, 30});
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* ally = thinker({10, 0, 0}, "guard");
  ASSERT_TRUE(p && shouter && ally);
  // A plain bool is enough: join makes the poster's write visible before it is read here.
  bool posted = false;
  std::thread poster([&] { posted = alert_shout_enemy_post(shouter, p->handle); });
  poster.join();
  ASSERT_TRUE(posted);
  npc_sound_info_pass();
  EXPECT_TRUE(knows(ally, p, AI_AW_ENEMY_EXISTS));
}

TEST_F(alert_shouts_test, posts_from_another_thread_during_drains_are_each_heard_once) {
  npc* shouter = thinker({0, 0, 0}, "guard");
  ASSERT_TRUE(shouter);
  g_heard = 0;
  // More than three full batches of 256 hold (768), so the posts need at least four drains and the
  // poster is bound to rely on the other thread emptying the pool.
  constexpr int POSTS = 1000;
  std::atomic<bool> done{false};
  std::thread poster([&] {
    counted_corpse_shout counted;
    // Reading the handle here is fine only while the shouter lives; the case joins the thread
    // before its actors are torn down.
    counted.source = shouter->handle;
    for (int i = 0; i < POSTS; ++i)
      while (!npc_sound_info_queue_copy(counted)) std::this_thread::yield();  // a full batch: wait for the drain
    // Set only after the last post is stored, so once the main thread sees it, no more posts can
    // arrive.
    done = true;
  });
  while (!done) npc_sound_info_pass();
  poster.join();
  // Posts may have arrived between the loop's last drain and the moment it saw done, so one more
  // pass collects them.
  npc_sound_info_pass();
  // The count needs no atomic, as react runs only in the passes on this thread.
  EXPECT_EQ(g_heard, POSTS);
  npc_sound_info_pass();
  EXPECT_EQ(g_heard, POSTS) << "nothing is heard twice";
}

TEST_F(alert_shouts_test, disturbance_passes_on_the_fact_once_per_shared_gap) {
  npc* shouter = thinker({0, 0, 0}, "guard");
  npc* ally = thinker({10, 0, 0}, "guard");
  npc* noise = thinker({5, 0, 5}, "civilian");
  ASSERT_TRUE(shouter && ally && noise);
  // The near bit and 0x8 are both set so that the copy can show which one is passed on.
  ai_awareness_entry* heard = ai_awareness_note_object_at(aw(shouter), noise, noise->position, AI_AW_MISC_SOUND, 4.0f,
                                                          AI_AW_F_NEAR | 0x8, AI_AW_WRITE);
  ASSERT_NE(heard, nullptr);
  ASSERT_TRUE(alert_shout_disturbance_post(shouter, heard));
  EXPECT_FALSE(alert_shout_disturbance_post(shouter, heard)) << "one shout per gap, for every NPC";
  npc_sound_info_pass();
  // The shouter already holds this fact, and its own shout must not add a second entry for the
  // same noise.
  EXPECT_EQ(ai_awareness_count(aw(shouter), AI_AW_MISC_SOUND), 1) << "its own shout changes nothing";
  const ai_awareness_entry* copy = ai_awareness_find_entry(aw(ally), noise->handle, AI_AW_MISC_SOUND);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->flags, 0x8u) << "the copy loses the near bit";
  EXPECT_FLOAT_EQ(copy->value, 4.0f);
  // One millisecond past the longest gap, so the timer has run out whatever length it was given.
  advance_ms(ALERT_SHOUT_DISTURBANCE_GAP_MAX_MS + 1);
  // The ally posts this time, from its copied entry: the gap applies to it as well, and a fact
  // learned from a shout can be shouted on.
  EXPECT_TRUE(alert_shout_disturbance_post(ally, copy));
  // Drains the last post, so none stays queued for the next case.
  npc_sound_info_pass();
}

}  // namespace
}  // namespace alert_shouts_cases
