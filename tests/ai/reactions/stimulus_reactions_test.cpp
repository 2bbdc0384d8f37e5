// Reactions to heard and seen stimuli over small scenes: explosions, bullet strikes, collapses,
// gunfire, silent deaths and the sight of a hostile human.
#include "ai/reactions/stimulus_reactions.h"

#include <gtest/gtest.h>

#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/stimuli.h"
#include "tests/ai/awareness_fixture.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"

namespace stimulus_reactions_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// A building mover standing in for the world's: a 10 m box round its position.
class box_object : public object {
 public:
  // The fixed handle lets the awareness store and find facts about the building, which are looked
  // up by handle and kind.
  box_object() {
    type = OBJECT_TYPE_MOVER;
    subtype = 1;
    handle = 0x7e01;
  }
  const char* get_class_name() override { return "test_box"; }
  void release() override {}
  // The box is relative to the position: 5 m to each side in x and z and 10 m upwards. Set at the
  // guard's position it contains him; set 20 m along z it covers 15 to 25 m and leaves him
  // outside.
  void get_local_bbox(vector3* lo, vector3* hi) override {
    *lo = {-5, 0, -5};
    *hi = {5, 10, 5};
  }
};

// One guard at the origin, `n_`, receives the stimuli in most cases. The tests call the reaction
// functions on its awareness and then read the facts, the reaction slot and the replan flag they
// leave.
class reactions_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    // The listeners are installed after the base SetUp has prepared the services. The voice log is
    // shared between cases and so starts empty here.
    ai_reaction_listeners_fill(&character_ai_services_get());
    ai_voice_requests() = ai_voice_log{};
    n_ = thinker({0, 0, 0}, "guard");
    ASSERT_NE(n_, nullptr);
  }
  ai_awareness* a() { return aw(n_); }
  bool replan_asked() { return (n_->ai_info->planner.flags & AI_PLANNER_REPLAN) != 0; }
  void clear_replan() { n_->ai_info->planner.flags = 0; }
  // Null means that the awareness holds no such fact. Several tests use it both ways, to prove
  // that a fact was written and that it was not.
  const ai_awareness_entry* fact(const object* o, int kind) { return ai_awareness_find_entry(a(), o->handle, kind); }
  npc* n_ = nullptr;
};

TEST_F(reactions_test, explosions_by_distance_as_a_table) {
  // The source stands 100 m off while the blast is placed near the guard, so the distances in the
  // table are those of the blast and not of whoever caused it.
  npc* source = thinker({0, 0, 100}, "civilian");
  npc* ally = thinker({2, 0, 0}, "guard");
  ASSERT_TRUE(source && ally);
  explosion_info x;
  x.flinch_radius = 5.0f;
  x.ai_sound_radius = 30.0f;
  struct row {
    const char* name;
    float distance;
    bool fact;
    bool near;
    bool line;
  } rows[] = {
      {"beyond the sound radius", 30.5f, false, false, false},
      {"within the flinch radius", 3.0f, true, true, false},
      {"far, unknown source, ally near", 20.0f, true, false, true},
  };
  for (const row& r : rows) {
    // The spoken line needs an unknown source, so what the previous row taught the guard about it
    // is removed first.
    ai_awareness_forget_handle(a(), source->handle);
    ai_awareness_note_object(a(), ally, AI_AW_CLOSEST_ALLY, 2.0f, 0, AI_AW_WRITE);
    // The log grows over the whole case, so each row compares the count before and after its own
    // explosion.
    const int said = ai_voice_requests().count;
    react_to_explosion(a(), &x, n_->position + vector3{r.distance, 0, 0}, source);
    const ai_awareness_entry* e = fact(source, AI_AW_EXPLOSION);
    EXPECT_EQ(e != nullptr, r.fact) << r.name;
    if (e && r.near) {
      EXPECT_LE(e->value, 10.0f) << r.name;
    }
    EXPECT_EQ(ai_voice_requests().count - said, r.line ? 1 : 0) << r.name;
    if (r.line) {
      EXPECT_STREQ(ai_voice_requests().last, "amb_rep_disturbance");
    }
  }
}

TEST_F(reactions_test, bullet_strike_close_at_6_m_far_beyond) {
  player* shooter = local_player({0, 0, 40});
  ASSERT_NE(shooter, nullptr);
  // The limit itself counts as close: 6.0 passes and 6.01 does not. Both strikes leave the impact
  // fact, but the far one leaves no enemy location.
  for (float d : {6.0f, 6.01f}) {
    ai_awareness_forget_handle(a(), shooter->handle);
    react_to_bullet_strike(a(), shooter, n_->position + vector3{d, 0, 0});
    const ai_awareness_entry* e = fact(shooter, AI_AW_BULLET_IMPACT);
    ASSERT_NE(e, nullptr) << d;
    EXPECT_EQ((e->flags & AI_AW_F_NEAR) != 0, d <= 6.0f) << d;
    EXPECT_EQ(fact(shooter, AI_AW_ENEMY_LOCATION) != nullptr, d <= 6.0f) << "a close strike locates the shooter";
  }
}

TEST_F(reactions_test, far_strike_places_the_believed_shooter) {
  player* shooter = local_player();
  ASSERT_NE(shooter, nullptr);
  // The impact is 10 m from the guard, beyond the 6 m of a close strike, so the shooter's place is
  // estimated and not known.
  const vector3 impact = n_->position + vector3{0, 0, 10};
  struct row {
    float shooter_from_impact;
    // The estimate lies from the impact towards the shooter, at most 15 m away: a shooter 8 m
    // behind the impact is believed at 8 m, one 30 m behind it at 15 m.
    float believed_from_impact;
  } rows[] = {{8.0f, 8.0f}, {30.0f, 15.0f}};
  for (const row& r : rows) {
    // The shooter changes place between rows, and a belief kept from the first row could pass for
    // the second row's result.
    ai_awareness_forget_handle(a(), shooter->handle);
    shooter->position = impact + vector3{0, 0, r.shooter_from_impact};
    react_to_bullet_strike(a(), shooter, impact);
    const ai_awareness_entry* e = fact(shooter, AI_AW_ENEMY_EXISTS);
    ASSERT_NE(e, nullptr) << r.shooter_from_impact;
    EXPECT_NEAR(e->position.z - impact.z, r.believed_from_impact, 1e-3f) << r.shooter_from_impact;
    EXPECT_NEAR(e->position.x, impact.x, 1e-3f);
  }
}

TEST_F(reactions_test, collapse_inside_always_reacts_outside_by_chance) {
  box_object building;
  building.position = n_->position;
  react_to_building_collapse(a(), &building);
  EXPECT_EQ(n_->ai_info->reaction.reasons, AI_REACT_INSIDE_COLLAPSE);
  EXPECT_NEAR(timestamp_time_left(n_->ai_info->reaction.expiry), 5000, 1);
  EXPECT_TRUE(replan_asked());
  // Outside, already fighting, with a "building" fact of value 20: one chance in five.
  player* enemy = local_player({0, 0, 30});
  // Sets up the fighting state that the chance depends on. It must come after the inside check
  // above, which is made with no enemy known.
  ASSERT_NE(ai_see_enemy(a(), enemy, 1.0f, true), nullptr);
  ai_awareness_new_entry(a(), building.handle, AI_AW_BUILDING, OBJECT_TYPE_MOVER, building.position, 20.0f, 0);
  // From here the guard is outside the box. The fact written above keeps the building's former
  // position, while its value of 20 is what sets the odds.
  building.position = n_->position + vector3{0, 0, 20};
  random_seed(11);
  int reacted = 0;
  constexpr int TRIES = 1000;
  for (int i = 0; i < TRIES; ++i) {
    // A reaction left by an earlier try would be counted again in each later one, so the slot is
    // emptied before every collapse.
    ai_reaction_clear(~0u, n_->ai_info);
    react_to_building_collapse(a(), &building);
    if (n_->ai_info->reaction.reasons == AI_REACT_OUTSIDE_BLAST) ++reacted;
  }
  // 1000 tries at one in five give 200 expected reactions, with 50 either way allowed.
  EXPECT_NEAR(reacted, TRIES / 5, TRIES / 20);
}

TEST_F(reactions_test, civilian_with_a_danger_fact_asks_no_replan_for_gunfire) {
  npc* civilian = thinker({3, 0, 0}, "civilian");
  player* shooter = local_player({0, 0, 20});
  ASSERT_TRUE(civilian && shooter);
  weapon_info rifle;
  rifle.sound_radius = 60.0f;
  ai_awareness* c = aw(civilian);
  // The order matters: the danger fact is never removed, so the pass without it has to run first.
  for (bool danger : {false, true}) {
    civilian->ai_info->planner.flags = 0;
    if (danger) ai_awareness_note_object(c, shooter, AI_AW_BULLET_IMPACT, 5.0f, 0, AI_AW_WRITE);
    react_to_gunfire(c, shooter, &rifle);
    EXPECT_EQ((civilian->ai_info->planner.flags & AI_PLANNER_REPLAN) != 0, !danger) << danger;
    // The danger fact silences the replan request only; the gunfire itself is noted in both
    // passes.
    EXPECT_NE(ai_awareness_find_entry(c, shooter->handle, AI_AW_COMBAT_SOUND), nullptr);
  }
}

TEST_F(reactions_test, silent_death_is_pain_at_3_m_and_a_sound_beyond) {
  player* killer = local_player({0, 0, 30});
  ASSERT_NE(killer, nullptr);
  for (float d : {3.0f, 3.01f}) {
    npc* victim = thinker({d, 0, 0}, "civilian");
    ASSERT_NE(victim, nullptr);
    // The victim of the first pass is still known in the second, so the sound facts are compared
    // by difference and not by total.
    const int sounds = ai_awareness_count(a(), AI_AW_MISC_SOUND);
    npc_sound_info_silent_death death(victim, killer, nullptr);
    death.react(n_);
    EXPECT_EQ(fact(victim, AI_AW_COMBAT_SOUND) != nullptr, d <= 3.0f) << d;
    EXPECT_EQ(ai_awareness_count(a(), AI_AW_MISC_SOUND) - sounds, d > 3.0f ? 1 : 0) << d;
  }
}

TEST_F(reactions_test, a_clear_line_to_a_hostile_makes_it_the_target) {
  player* p = local_player({0, 0, 30});
  ASSERT_NE(p, nullptr);
  // A clear line returns the entry it wrote, while the blocked line further down returns null even
  // though the earlier contact is kept.
  ASSERT_NE(react_to_human_seen(a(), p, true), nullptr);
  for (int kind : {AI_AW_ENEMY_EXISTS, AI_AW_ENEMY_LOCATION, AI_AW_FIRST_CONTACT})
    EXPECT_NE(fact(p, kind), nullptr) << AI_AWARENESS_KIND_TABLE[kind].name;
  EXPECT_EQ(n_->status.target, p->handle);
  EXPECT_EQ(n_->ai_info->reaction.object, p->handle);
  EXPECT_EQ(n_->ai_info->reaction.reasons, AI_REACT_HOSTILE_SEEN);
  EXPECT_TRUE(replan_asked());
  EXPECT_TRUE(timestamp_valid(p->ai_marks.seen_by_enemy_time));
  // A blocked line keeps a fresh first contact and drops one older than 1000 ms.
  EXPECT_EQ(react_to_human_seen(a(), p, false), nullptr);
  EXPECT_NE(fact(p, AI_AW_FIRST_CONTACT), nullptr);
  // The contact is 0 ms old at the first blocked look and 1100 ms old at the second, on either
  // side of the 1000 ms limit.
  advance_ms(1100);
  react_to_human_seen(a(), p, false);
  EXPECT_EQ(fact(p, AI_AW_FIRST_CONTACT), nullptr);
}

// The goal table built for one case and released after it.
struct goal_table_scope {
  // The table is built when the object is declared, and the result is remembered so that a failed
  // build is not followed by a release.
  bool built = ai_goal_table_build();
  ~goal_table_scope() {
    if (built) ai_goal_table_release();
  }
};

TEST_F(reactions_test, a_goal_that_evades_projectiles_takes_no_blast_reaction) {
  goal_table_scope goals;
  ASSERT_TRUE(goals.built) << thread_scratch_text();
  npc* source = thinker({0, 0, 100}, "civilian");
  ASSERT_NE(source, nullptr);
  explosion_info x;
  x.flinch_radius = 5.0f;
  x.ai_sound_radius = 30.0f;
  struct row {
    const char* goal;
    // The blast is 20 m away with a flinch radius of 5 m and a sound radius of 30 m, so it would
    // cause the outside reaction in every row; the current goal alone decides.
    bool reacts;
  } rows[] = {
      {nullptr, true}, {"idle_goal", true}, {"evade_projectile_goal", false}, {"dodge_thrown_weapon_goal", false}};
  for (const row& r : rows) {
    ai_awareness_forget_handle(a(), source->handle);
    ai_reaction_clear(~0u, n_->ai_info);
    n_->ai_info->planner.current_goal = r.goal ? ai_goals().goals[ai_goal_row_find(r.goal)] : nullptr;
    react_to_explosion(a(), &x, n_->position + vector3{20, 0, 0}, source);
    EXPECT_EQ(n_->ai_info->reaction.reasons == AI_REACT_OUTSIDE_BLAST, r.reacts) << (r.goal ? r.goal : "no goal");
  }
  // The pointer leads into the goal table, which `goals` releases at the end of this function.
  // Cleared here, it does not outlive the table into TearDown.
  n_->ai_info->planner.current_goal = nullptr;
}

TEST_F(reactions_test, threatening_a_civilian_counts_once_the_threaten_goal_is_older_than_asked) {
  goal_table_scope goals;
  ASSERT_TRUE(goals.built) << thread_scratch_text();
  struct row {
    const char* goal;
    int32_t age_ms;
    bool threatening;
  } rows[] = {
      {nullptr, 600, false},
      {"threaten_civilian_goal", 400, false},
      {"threaten_civilian_goal", 600, true},
      {"threaten_watch_goal", 600, true},
      {"kill_enemy_goal", 600, false},
  };
  ai_planner_state& planner = n_->ai_info->planner;
  for (const row& r : rows) {
    planner.current_goal = r.goal ? ai_goals().goals[ai_goal_row_find(r.goal)] : nullptr;
    // The goal is stamped as started now and the clock is then moved on by the row's age. Against
    // the 500 ms asked for, 400 is too young and 600 old enough; another goal does not count at
    // 600 either.
    timestamp_set(planner.goal_start, 0);
    advance_ms(r.age_ms);
    EXPECT_EQ(ai_threatening_civilian_for(a(), 500), r.threatening) << (r.goal ? r.goal : "no goal") << r.age_ms;
  }
  planner.current_goal = nullptr;
}

TEST_F(reactions_test, sensing_over_the_pair_table_makes_a_seen_hostile_the_target) {
  player* p = local_player({0, 0, 30});
  ASSERT_NE(p, nullptr);
  p->human_flags[1] |= HUMAN_F1_ACTIVE;
  // Sensing works in two steps. This pass only asks for a line of sight to the player; the answer
  // comes when the requests are processed, and the facts, the target and the replan request follow
  // from that answer.
  ai_sense_characters(a());
  EXPECT_EQ(fact(p, AI_AW_FIRST_CONTACT), nullptr) << "the line is asked for, not yet known";
  EXPECT_TRUE(ai_los_request_find(n_->handle, p->handle, nullptr));
  ASSERT_GE(ai_los_frame_process(), 1);  // nothing in the way: a clear line, told to the asker
  for (int kind : {AI_AW_ENEMY_EXISTS, AI_AW_ENEMY_LOCATION, AI_AW_FIRST_CONTACT})
    EXPECT_NE(fact(p, kind), nullptr) << AI_AWARENESS_KIND_TABLE[kind].name;
  EXPECT_EQ(n_->status.target, p->handle);
  EXPECT_EQ(n_->ai_info->reaction.reasons, AI_REACT_HOSTILE_SEEN);
  EXPECT_TRUE(replan_asked());
  // Out of its view the player is no longer seen: the contact goes once older than 1000 ms.
  p->position = n_->position + vector3{0, 0, -30};
  advance_ms(1100);
  // No request is processed this time: sensing by itself drops the contact, which is over 1000 ms
  // old, and keeps the knowledge that the enemy exists.
  ai_sense_characters(a());
  EXPECT_EQ(fact(p, AI_AW_FIRST_CONTACT), nullptr);
  EXPECT_NE(fact(p, AI_AW_ENEMY_EXISTS), nullptr) << "still known to exist";
}

}  // namespace
}  // namespace stimulus_reactions_cases
