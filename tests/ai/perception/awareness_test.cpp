// The awareness record: facts in their sorted, capped lists, the update modes, single slots,
// deferred removal, expiry, the friendly-fire tally and the target track.
#include "ai/perception/awareness.h"

#include <gtest/gtest.h>

#include "ai/planner/planner_types.h"
#include "tests/ai/awareness_fixture.h"

namespace awareness_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// The entry's lifetime in whole seconds, probed at a few points around the expected one.
bool expired_after(ai_awareness* a, ai_awareness_entry* e, int ms) {
  // The clock moves for good, so calls add up: a probe at 299990 ms followed by one of 10 ms asks
  // at exactly 300000 ms.
  advance_ms(ms);
  return ai_awareness_is_expired(a, e);
}

TEST_F(awareness_test, a_full_kind_evicts_its_largest_value_or_refuses_the_new_fact) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  std::vector<npc*> enemies;
  // One more enemy than the kind has room for; the sixteenth is kept back for the two writes
  // below.
  for (int i = 0; i < 16; ++i) enemies.push_back(make_npc({float(i), 0.0f, 5.0f}));
  // Values run from 2.0 to 16.0, so enemies[14] holds the largest and is the one to be evicted.
  for (int i = 0; i < 15; ++i)
    ASSERT_NE(ai_awareness_note_object(a, enemies[i], AI_AW_ENEMY_EXISTS, 2.0f + i, 0, AI_AW_WRITE), nullptr);
  EXPECT_EQ(ai_awareness_count(a, AI_AW_ENEMY_EXISTS), 15);
  const int free_before = ai_awareness_pool_free_count();
  // Equal to the largest (16.0): refused, its entry straight back to the pool.
  EXPECT_EQ(ai_awareness_note_object(a, enemies[15], AI_AW_ENEMY_EXISTS, 16.0f, 0, AI_AW_WRITE), nullptr);
  EXPECT_EQ(ai_awareness_pool_free_count(), free_before);
  EXPECT_EQ(ai_awareness_find_object(a, enemies[15], AI_AW_ENEMY_EXISTS), nullptr);
  // Smaller: the largest goes (into the pending list), the new one heads the list.
  ai_awareness_entry* e = ai_awareness_note_object(a, enemies[15], AI_AW_ENEMY_EXISTS, 0.5f, 0, AI_AW_WRITE);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ai_awareness_head(a, AI_AW_ENEMY_EXISTS), e);
  EXPECT_EQ(ai_awareness_count(a, AI_AW_ENEMY_EXISTS), 15);
  // This one held 16.0, the largest value.
  EXPECT_EQ(ai_awareness_find_object(a, enemies[14], AI_AW_ENEMY_EXISTS), nullptr);
  float last = -1.0f;
  // Walks from the head to prove the list is still in ascending order after the eviction; the
  // start of -1 lies below every value in it.
  for (ai_awareness_entry* it = ai_awareness_head(a, AI_AW_ENEMY_EXISTS); it; it = ai_awareness_next_entry(a, it)) {
    EXPECT_GE(it->value, last);
    last = it->value;
  }
}

TEST_F(awareness_test, a_single_slot_written_for_another_object_names_it_and_keeps_the_sticky_bits) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* first = make_npc({1.0f, 0.0f, 0.0f});
  npc* second = make_npc({2.0f, 0.0f, 0.0f});
  // Three bits go in, to see which of them survive a write about another object.
  ai_awareness_note_object(a, first, AI_AW_SHOT_AT, 3.0f, 0x1 | 0x8 | 0x100, AI_AW_WRITE);
  ai_awareness_entry* e = ai_awareness_note_object(a, second, AI_AW_SHOT_AT, 4.0f, 0x40, AI_AW_WRITE);
  ASSERT_NE(e, nullptr);
  // This kind has one slot, so the second write reuses it instead of adding an entry.
  EXPECT_EQ(ai_awareness_count(a, AI_AW_SHOT_AT), 1);
  EXPECT_EQ(e->handle, second->handle);
  // From 0x109 the bits 0x1 and 0x8 stay and 0x100 is dropped; the new 0x40 joins them, which
  // makes 0x49.
  EXPECT_EQ(e->flags, 0x1u | 0x8u | 0x40u);
  EXPECT_FLOAT_EQ(e->value, 4.0f);
}

TEST_F(awareness_test, the_update_modes_refuse_early_or_larger_writes) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* other = make_npc({3.0f, 0.0f, 0.0f});
  ai_awareness_entry* e = ai_awareness_note_object(a, other, AI_AW_UNFRIENDLY, 5.0f, 0, AI_AW_WRITE);
  ASSERT_NE(e, nullptr);
  // AI_AW_WRITE_AFTER accepts a write once 50 ms have passed since the last one: 49 is refused, 50
  // accepted.
  advance_ms(49);
  EXPECT_EQ(ai_awareness_note_object(a, other, AI_AW_UNFRIENDLY, 6.0f, 0, AI_AW_WRITE_AFTER), nullptr);
  advance_ms(1);
  // The refused attempt 1 ms ago must not have restarted the wait. The same entry comes back,
  // rewritten in place.
  EXPECT_EQ(ai_awareness_note_object(a, other, AI_AW_UNFRIENDLY, 6.0f, 0, AI_AW_WRITE_AFTER), e);
  EXPECT_FLOAT_EQ(e->value, 6.0f);
  // An equal value is not lower, so 6.0 over 6.0 is refused. The 5.5 below is taken at once, with
  // no 50 ms wait in this mode.
  EXPECT_EQ(ai_awareness_note_object(a, other, AI_AW_UNFRIENDLY, 6.0f, 0, AI_AW_WRITE_LOWER), nullptr);
  EXPECT_EQ(ai_awareness_note_object(a, other, AI_AW_UNFRIENDLY, 5.5f, 0, AI_AW_WRITE_LOWER), e);
}

TEST_F(awareness_test, refused_subjects_and_removed_entries_readable_until_the_next_update) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* other = make_npc({3.0f, 0.0f, 0.0f});
  // An NPC keeps no fact about itself.
  EXPECT_EQ(ai_awareness_note_object(a, n, AI_AW_ENEMY_EXISTS, 1.0f, 0, AI_AW_WRITE), nullptr);
  other->ai_marks.flags |= HUMAN_AI_NOT_REMEMBERED;
  EXPECT_EQ(ai_awareness_note_object(a, other, AI_AW_ENEMY_EXISTS, 1.0f, 0, AI_AW_WRITE), nullptr);
  // Clears the mark again, so the same object is accepted and the refusal above is shown to come
  // from the flag alone.
  other->ai_marks.flags = 0;
  ai_awareness_entry* e = ai_awareness_note_object(a, other, AI_AW_ENEMY_EXISTS, 1.0f, 0, AI_AW_WRITE);
  ASSERT_NE(e, nullptr);
  // Counted while the entry is in use, so the removal and the later update can be told apart in
  // the pool.
  const int free_before = ai_awareness_pool_free_count();
  ai_awareness_remove_entry(a, e);
  EXPECT_EQ(ai_awareness_count(a, AI_AW_ENEMY_EXISTS), 0);
  // Removal takes the entry off its list at once but leaves its handle readable, so code still
  // holding the pointer can finish. The value -1 marks it as removed.
  EXPECT_EQ(e->handle, other->handle);
  EXPECT_FLOAT_EQ(e->value, -1.0f);
  EXPECT_EQ(ai_awareness_pool_free_count(), free_before);
  // Only the update hands removed entries back to the pool; after it the pointer must not be used.
  ai_awareness_update(a);
  EXPECT_EQ(ai_awareness_pool_free_count(), free_before + 1);
}

TEST_F(awareness_test, an_enemy_fact_about_a_forgettable_human_lasts_by_its_value) {
  npc* n = thinker({}, "ally");  // VIZ: not on alert without an alert level
  ai_awareness* a = aw(n);
  npc* subject = make_npc({4.0f, 0.0f, 0.0f});  // Korid, its hit timer run out
  // A timer set to 0 ms and a clock moved by 1 ms make it set and run out, which differs from a
  // timer never set.
  timestamp_set(subject->status.hit_timer, 0);
  advance_ms(1);
  ASSERT_TRUE(subject->hit_timer_expired());
  struct row {
    float value;
    int lasts_ms;
  };
  // A larger value means a shorter life: value 1 lasts 300 s and value 20 lasts 30 s. The fact is
  // expired at the limit itself, not one step after.
  for (const row& r : {row{1.0f, 300000}, row{20.0f, 30000}}) {
    ai_awareness_entry* e = ai_awareness_note_object(a, subject, AI_AW_ENEMY_EXISTS, r.value, 0, AI_AW_WRITE);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(expired_after(a, e, r.lasts_ms - 10)) << r.value;
    EXPECT_TRUE(expired_after(a, e, 10)) << r.value;
    // Both calls are needed for a clean next row: the first unlists the entry, the second frees
    // it, so the next write starts a new lifetime.
    ai_awareness_remove_entry(a, e);
    ai_awareness_update(a);
  }
  // At value 25 the fact does not outlive a single second, and here the update itself drops it,
  // without a direct expiry question.
  ai_awareness_note_object(a, subject, AI_AW_ENEMY_EXISTS, 25.0f, 0, AI_AW_WRITE);
  advance_ms(1000);
  ai_awareness_update(a);
  EXPECT_EQ(ai_awareness_count(a, AI_AW_ENEMY_EXISTS), 0);
  // Not forgettable: no time limit at all.
  subject->status.hit_timer = timestamp{};
  ai_awareness_entry* kept = ai_awareness_note_object(a, subject, AI_AW_ENEMY_EXISTS, 25.0f, 0, AI_AW_WRITE);
  // Ten minutes is twice the longest limit above, with the same value that was just dropped within
  // a second.
  EXPECT_FALSE(expired_after(a, kept, 600000));
}

TEST_F(awareness_test, vehicle_hazard_and_confront_target_facts_expire_by_their_rules) {
  npc* n = thinker({}, "ally");
  ai_awareness* a = aw(n);
  npc* other = make_npc({4.0f, 0.0f, 0.0f});
  ai_awareness_entry* vehicle = ai_awareness_note_object(a, other, AI_AW_VEHICLE, 5.0f, 0, AI_AW_WRITE);
  // Made from a bare handle and a position, so the hazard needs no object behind it.
  ai_awareness_entry* hazard =
      ai_awareness_new_entry(a, 0x12345678u, AI_AW_HAZARD, -1, vector3{1.0f, 0.0f, 1.0f}, 5.0f, 0);
  ASSERT_TRUE(vehicle && hazard);
  // At exactly 1000 ms the fact still stands and 1 ms later it is gone, unlike the enemy fact,
  // which ends at its limit.
  EXPECT_FALSE(expired_after(a, vehicle, 1000));
  // Asks without moving the clock again, as the call above has already done so for both entries.
  EXPECT_FALSE(ai_awareness_is_expired(a, hazard));
  EXPECT_TRUE(expired_after(a, vehicle, 1));
  EXPECT_TRUE(ai_awareness_is_expired(a, hazard));

  class confront_goal : public ai_goal {
   public:
    // The class is local to this case, so the goal can be told apart only by what it hands to its
    // base: the name and an empty world state.
    confront_goal() : ai_goal("confront civilian", ai_world_state{}) {}
    int evaluate(npc*, const ai_world_state&) override { return 0; }
  } goal;
  ai_awareness_entry* u = ai_awareness_note_object(a, other, AI_AW_UNFRIENDLY, 5.0f, 0, AI_AW_WRITE);
  ASSERT_NE(u, nullptr);
  // The longer life is tested with both conditions in place: the subject is the current look
  // target and the confront goal is running.
  a->look.target_handle = other->handle;
  n->ai_info->planner.current_goal = &goal;
  EXPECT_FALSE(expired_after(a, u, 8500));  // past the kind's 8 s
  // 8500 + 11500 ms is exactly 20 s and still valid; the next millisecond ends it.
  EXPECT_FALSE(expired_after(a, u, 11500));
  EXPECT_TRUE(expired_after(a, u, 1));
  // The goal lives on this function's stack, so the planner must let go of it before the case
  // returns.
  n->ai_info->planner.current_goal = nullptr;
}

TEST_F(awareness_test, the_friendly_fire_tally_reaches_its_threshold_and_clears) {
  npc* n = thinker({}, "guard");
  ai_awareness* a = aw(n);
  player* p = local_player({5.0f, 0.0f, 0.0f});
  ai_tweaks_get().player_friendly_fire_threshold = 30.0f;
  ai_tweaks_get().player_friendly_fire_expire_time = 4;
  a->ff_enabled = true;
  // Each hit of 100 damage adds 10 to the tally, so the third one brings it to the threshold of
  // 30. Reaching it is enough, it need not be passed.
  EXPECT_FALSE(ai_awareness_ff_add(a, n, p, 100.0f));
  EXPECT_FLOAT_EQ(a->ff_total, 10.0f);
  EXPECT_FALSE(ai_awareness_ff_add(a, n, p, 100.0f));
  EXPECT_TRUE(ai_awareness_ff_add(a, n, p, 100.0f));
  EXPECT_TRUE(ai_awareness_ff_reached(a));
  // A reached tally makes the NPC regard the player as hostile.
  EXPECT_EQ(ai_relation_to(a, p, true), ATTITUDE_HOSTILE);
  // The expire time of 4 counts seconds: at 3999 ms the total is whole, at 4000 ms the update
  // clears all of it at once.
  advance_ms(3999);
  ai_awareness_update(a);
  EXPECT_FLOAT_EQ(a->ff_total, 30.0f);
  advance_ms(1);
  ai_awareness_update(a);
  EXPECT_FLOAT_EQ(a->ff_total, 0.0f);
  EXPECT_FALSE(ai_awareness_ff_reached(a));
}

TEST_F(awareness_test, the_track_refuses_close_samples_and_restarts_after_a_long_gap) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* target = make_npc({0.0f, 0.0f, 10.0f}, "ally");
  ai_track_record(a, target, false);
  advance_ms(500);
  target->position.x += 1.0f;
  ai_track_record(a, target, false);
  ASSERT_EQ(a->track_count, 2);
  // 1 m in 0.5 s gives 2 m/s.
  EXPECT_NEAR(ai_track_sample_at(a, 0)->velocity.x, 2.0f, 1e-4f);
  // 200 ms after the last stored sample the record is refused, where 500 ms was enough above.
  advance_ms(200);
  ai_track_record(a, target, false);
  EXPECT_EQ(a->track_count, 2);
  // 6.2 s after the last stored sample the old track is dropped, so the new sample stands alone
  // and index 1 has none.
  advance_ms(6000);
  ai_track_record(a, target, true);
  EXPECT_EQ(a->track_count, 1);
  EXPECT_EQ(ai_track_sample_at(a, 1), nullptr);
}

TEST_F(awareness_test, queries_filter_by_kind_handle_age_and_flags) {
  npc* n = thinker();
  ai_awareness* a = aw(n);
  npc* x = make_npc({1.0f, 0.0f, 0.0f});
  npc* y = make_npc({2.0f, 0.0f, 0.0f});
  ai_awareness_note_object(a, x, AI_AW_DAMAGE_TAKEN, 1.0f, 0x2, AI_AW_WRITE);
  advance_ms(2000);
  ai_awareness_note_object(a, y, AI_AW_DAMAGE_TAKEN, 2.0f, 0x6, AI_AW_WRITE);
  // The third field is the greatest age in ms: x was noted 2000 ms ago and falls out, y is fresh.
  const ai_awareness_query young{AI_AW_DAMAGE_TAKEN, OBJECT_HANDLE_NONE, 1500, 0, 0, 0};
  ai_awareness_entry* out[4];
  EXPECT_EQ(ai_awareness_query_all(a, &young, 1, out, 4, OBJECT_HANDLE_NONE), 1);
  EXPECT_EQ(out[0]->handle, y->handle);
  // A fact may match either query. Kind 99 matches nothing; the second has no age limit, wants 0x2
  // and rejects 0x4, so x with 0x2 passes and y with 0x6 does not.
  const ai_awareness_query any_flagged[2] = {{99, OBJECT_HANDLE_NONE, -1, 0, 0, 0},
                                             {AI_AW_DAMAGE_TAKEN, OBJECT_HANDLE_NONE, -1, 0x2, 0, 0x4}};
  EXPECT_EQ(ai_awareness_query_first(a, any_flagged, 2, OBJECT_HANDLE_NONE)->handle, x->handle);
  // The last argument narrows the search to one handle, and y is already ruled out by its 0x4.
  EXPECT_EQ(ai_awareness_query_first(a, any_flagged, 2, y->handle), nullptr);
  EXPECT_EQ(ai_awareness_find_latest(a, AI_AW_DAMAGE_TAKEN)->handle, y->handle);
}

}  // namespace
}  // namespace awareness_cases
