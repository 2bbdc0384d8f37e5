// The restricted-area confrontation: the escalation ladder a leader climbs through its warnings,
// the stall while the intruder is outside, the intruder who turns hostile at once, the guard's
// spot shout, the costs by role and level, and the soldier who cannot reach the intruder.
#include "ai/civilian/restricted_confrontation.h"

#include <gtest/gtest.h>

#include "ai/ai_confrontations.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_queue.h"
#include "ai/perception/alert_shouts.h"
#include "ai/planner/goal_table.h"
#include "ai/reactions/stimulus_reactions.h"
#include "characters/ai_services.h"
#include "characters/melee.h"
#include "characters/player_life.h"
#include "tests/ai/behaviour_bed.h"
#include "world/alert_notes.h"
#include "world/level_objects/restricted_area.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

namespace restricted_confrontation_cases {
namespace {

using awareness_testing::advance_ms;

class confront_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ai_reaction_listeners_fill(&character_ai_services_get());
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ai_confrontation_clear();
    restricted_areas_world_load();
    world_alert_notes_clear();
    start_planner();
    // The restricted polygon is 20 m square about the origin; its warning zone reaches 10 m beyond.
    prop_block block;
    const float xyz[3] = {origin_.x, origin_.y, origin_.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    const float bb[6] = {-10, -5, -10, 10, 5, 10};
    prop_block_set_value(&block, pk_bb.hash, bb, sizeof bb);
    ASSERT_NE(restricted_area_from_object(
                  object_create(w_, object_type_id("object_restricted_area"), &block, zone_, OBJECT_HANDLE_NONE)),
              nullptr);
  }
  void TearDown() override {
    ai_confrontation_clear();
    ai_goal_table_release();
    ai_queue_clear(ai_path_request_queue());  // the walks asked for here
    ai_queue_clear(ai_replan_queue());
    world_alert_notes_clear();
    armed_test::TearDown();
  }

  static const ai_goal* confront_goal() { return ai_goal_of_class("confront_civilian_goal"); }

  // A soldier of the army inside the area, armed, that holds the intruder as confrontable and
  // aims at it, pursuing the confront goal as a participant of the intruder's group.
  npc* soldier(vector3 at, human* intruder) {
    npc* n = thinker(at, "ally");
    if (!n) return nullptr;
    arm(n, "rifle");
    ai_awareness_note_object(aw(n), intruder, AI_AW_UNFRIENDLY, 1.0f, AI_AW_F_RESTRICTED, AI_AW_WRITE);
    ai_awareness_set_target(aw(n), intruder->handle, AI_AW_UNFRIENDLY, -1, AI_AIM_AUTOMATIC, -1);
    n->ai_info->planner.current_goal = confront_goal();
    n->ai_info->goal_memory.confrontation = ai_confrontation_join(-1, n, intruder);
    return n;
  }
  int32_t member(const npc* n) const { return n->ai_info->goal_memory.confrontation; }
  ai_confrontation* group(const npc* n) const { return ai_confrontation_of(member(n)); }

  // Thinks of 100 ms: the registry's frame pass, then the NPC's plan step (when it has one).
  void think_for(npc* n, int32_t ms) {
    for (int32_t t = 0; t < ms; t += 100) {
      advance_ms(100);
      think = ++think_count;
      ai_confrontation_update();
      if (n && n->ai_info->planner.plan) ai_run_plan_step(&n->ai_info->planner);
    }
  }
  // The group becomes active and this soldier its leader.
  void lead(npc* n) {
    think_for(nullptr, AI_CONFRONTATION_START_DELAY_MS + 100);
    ASSERT_TRUE(ai_confrontation_is_active(member(n)));
    ASSERT_EQ(confront_member_role(n), AI_CONFRONTATION_ROLE_CONFRONTER);
  }
  int status_of_last(const npc* n, const char* action) const {
    const std::vector<phase_record> p = phases_of(n, action);
    return p.empty() ? -1 : p.back().status;
  }
};

TEST_F(confront_test, the_leader_warns_fires_a_warning_shot_and_kills_one_level_at_a_time) {
  npc* civilian = thinker({0, 0, 14}, "civilian");  // in the warning zone
  ASSERT_NE(civilian, nullptr);
  npc* leader = soldier({0, 0, 0}, civilian);
  ASSERT_NE(leader, nullptr);
  lead(leader);
  EXPECT_EQ(confront_group_level(leader), 0);
  think_for(nullptr, 500);  // the level-0 timer runs out while the intruder stays in the zone

  // Level 0: the warning line cannot be played (no voice), so the leader waits 3000 ms.
  ASSERT_TRUE(adopt(leader, {action_named("confront_civilian_first_warning_action")}));
  think_for(leader, 2900);
  EXPECT_EQ(confront_group_level(leader), 0) << "still waiting for the line";
  think_for(leader, 300);
  EXPECT_EQ(status_of_last(leader, "confront 1st warning"), AI_STATUS_DONE);
  EXPECT_EQ(confront_group_level(leader), 1);

  // Level 1: the warning shot (without an animation there is no shot and no wait).
  ASSERT_TRUE(adopt(leader, {action_named("confront_civilian_warning_shot_action")}));
  think_for(leader, 300);
  EXPECT_EQ(status_of_last(leader, "confront 3rd warning"), AI_STATUS_DONE);
  EXPECT_EQ(confront_group_level(leader), 2);

  // Level 2: the beat-down rule offers the melee; the kill turns the intruder into an enemy.
  ai_goal_context goal = ai_goal_context_init(confront_goal());
  goal.confrontation = member(leader);
  goal.confrontation_kind = confront_member_role(leader);
  goal.target = civilian;
  EXPECT_EQ(const_cast<ai_action*>(action_named("confront_civilian_beatdown_rule"))->base_cost(leader, goal), 10);
  EXPECT_EQ(const_cast<ai_action*>(action_named("confront_civilian_kill_action"))->base_cost(leader, goal), 100000);
  ASSERT_TRUE(adopt(leader, {action_named("confront_civilian_kill_action")}));
  think_for(leader, 100);
  EXPECT_EQ(status_of_last(leader, "confront kill"), AI_STATUS_DONE);
  EXPECT_NE(ai_awareness_find_entry(aw(leader), civilian->handle, AI_AW_ENEMY_EXISTS), nullptr);
}

TEST_F(confront_test, a_level_0_group_waits_while_the_intruder_is_outside_and_warns_500_ms_after_it_steps_in) {
  npc* civilian = thinker({0, 0, 30}, "civilian");  // outside the area and its zone
  ASSERT_NE(civilian, nullptr);
  npc* leader = soldier({0, 0, 0}, civilian);
  ASSERT_NE(leader, nullptr);
  lead(leader);
  think_for(nullptr, 3000);
  EXPECT_FALSE(confront_group_claim_beat_turn(leader)) << "the timer is pushed on while outside";
  civilian->position = origin_ + vector3{0, 0, 14};
  think_for(nullptr, 400);
  EXPECT_FALSE(confront_group_claim_beat_turn(leader)) << "400 ms after stepping in";
  think_for(nullptr, 200);
  EXPECT_TRUE(confront_group_claim_beat_turn(leader)) << "600 ms after stepping in";
}

// The sight of a civilian marks it confrontable while it stands in the area or its zone; only a
// first unfriendly sighting asks for a replan, so a known civilian stepping in waits for the
// soldier's next rating of its goals.
TEST_F(confront_test, a_sighting_marks_the_intruder_in_the_zone_and_only_a_first_one_asks_a_replan) {
  npc* civilian = thinker({0, 0, 30}, "civilian");  // outside the area and its zone
  npc* known = thinker({0, 0, 0}, "ally");
  npc* fresh = thinker({5, 0, 0}, "ally");
  ASSERT_TRUE(civilian && known && fresh);
  const auto replan_asked = [](const npc* n) { return (n->ai_info->planner.flags & AI_PLANNER_REPLAN) != 0; };
  const auto restricted = [&](npc* n) {
    const ai_awareness_entry* e = ai_awareness_find_entry(aw(n), civilian->handle, AI_AW_UNFRIENDLY);
    return e && (e->flags & AI_AW_F_RESTRICTED);
  };
  ASSERT_NE(react_to_unfriendly_seen(aw(known), civilian, true), nullptr);
  EXPECT_FALSE(restricted(known)) << "outside the zone";
  EXPECT_TRUE(replan_asked(known)) << "the first sighting";
  known->ai_info->planner.flags = 0;
  civilian->position = origin_ + vector3{0, 0, 14};  // in the warning zone
  ASSERT_NE(react_to_unfriendly_seen(aw(known), civilian, true), nullptr);
  EXPECT_TRUE(restricted(known));
  EXPECT_FALSE(replan_asked(known)) << "a known civilian stepping in";
  ASSERT_NE(react_to_unfriendly_seen(aw(fresh), civilian, true), nullptr);
  EXPECT_TRUE(restricted(fresh));
  EXPECT_TRUE(replan_asked(fresh)) << "first seen in the zone";
  // Out of sight and out of the zone, the mark goes.
  civilian->position = origin_ + vector3{0, 0, 30};
  EXPECT_EQ(react_to_unfriendly_seen(aw(known), civilian, false), nullptr);
  EXPECT_FALSE(restricted(known));
}

TEST_F(confront_test, an_intruder_turns_hostile_at_once_when_close_mounted_jetpacking_or_striking) {
  player* p = local_player({0, 0, 14});
  ASSERT_NE(p, nullptr);
  p->team = TEAM_KORID;                 // the demo's player
  npc* guard = soldier({0, 0, 17}, p);  // both in the warning zone, 3 m apart
  npc* ally = thinker({5, 0, 0}, "ally");
  ASSERT_TRUE(guard && ally);
  static const human_melee_combat_move_data strike{};
  struct row {
    const char* name;
    void (*set)(player* p, const vector3& origin);
    void (*clear)(player* p, const vector3& origin);
  } rows[] = {
      {"within 2.5 m",
       [](player* pl, const vector3& o) {
         pl->position = o + vector3{0, 0, 2.4f};
       },
       [](player* pl, const vector3& o) {
         pl->position = o + vector3{0, 0, 14};
       }},
      {"riding a vehicle", [](player* pl, const vector3&) { pl->vehicle_handle = 0x1234; },
       [](player* pl, const vector3&) { pl->vehicle_handle = OBJECT_HANDLE_NONE; }},
      {"using the jetpack", [](player* pl, const vector3&) { pl->jetpack_flags |= JETPACK_THRUSTING; },
       [](player* pl, const vector3&) { pl->jetpack_flags = 0; }},
      {"making a melee attack", [](player* pl, const vector3&) { pl->current_strike = &strike; },
       [](player* pl, const vector3&) { pl->current_strike = nullptr; }},
  };
  EXPECT_TRUE(confront_tick(guard, false, false)) << "in the warning zone, 3 m away";
  auto forget = [&](npc* n) {
    for (int kind = 0; kind < AI_AWARENESS_KINDS; ++kind) ai_awareness_remove_handle(aw(n), kind, p->handle);
  };
  for (const row& r : rows) {
    forget(guard);
    forget(ally);
    ai_awareness_note_object(aw(guard), p, AI_AW_UNFRIENDLY, 1.0f, AI_AW_F_RESTRICTED, AI_AW_WRITE);
    ai_awareness_set_target(aw(guard), p->handle, AI_AW_UNFRIENDLY, -1, AI_AIM_AUTOMATIC, -1);
    world_alert_notes_clear();
    r.set(p, origin_);
    EXPECT_FALSE(confront_tick(guard, false, false)) << r.name;
    EXPECT_NE(ai_awareness_find_entry(aw(guard), p->handle, AI_AW_ENEMY_EXISTS), nullptr) << r.name;
    EXPECT_EQ(world_alert_notes_get().witness_count, 1) << r.name << ": a witness at alert level 0";
    npc_sound_info_pass();
    EXPECT_NE(ai_awareness_find_entry(aw(ally), p->handle, AI_AW_ENEMY_EXISTS), nullptr) << r.name << ": the shout";
    r.clear(p, origin_);
  }
  // Closeness does not count when ignored; an intruder that is not confrontable is never hostile.
  forget(guard);
  ai_awareness_note_object(aw(guard), p, AI_AW_UNFRIENDLY, 1.0f, AI_AW_F_RESTRICTED, AI_AW_WRITE);
  ai_awareness_set_target(aw(guard), p->handle, AI_AW_UNFRIENDLY, -1, AI_AIM_AUTOMATIC, -1);
  p->position = origin_ + vector3{0, 0, 19.4f};
  EXPECT_FALSE(confront_target_is_hostile(p, guard, true));
  EXPECT_TRUE(confront_target_is_hostile(p, guard, false));
  ai_awareness_entry* e = ai_awareness_find_entry(aw(guard), p->handle, AI_AW_UNFRIENDLY);
  ASSERT_NE(e, nullptr);
  e->flags &= ~AI_AW_F_RESTRICTED;
  EXPECT_FALSE(confront_target_is_hostile(p, guard, false));
  p->position = origin_ + vector3{0, 0, 5};  // inside the restricted polygon itself
  e->flags |= AI_AW_F_RESTRICTED;
  EXPECT_TRUE(confront_target_is_hostile(p, guard, true));
}

TEST_F(confront_test, the_guard_shouts_its_spot_line_once_per_threaten_period) {
  npc* civilian = thinker({0, 0, 14}, "civilian");
  ASSERT_NE(civilian, nullptr);
  npc* guard = soldier({0, 0, 0}, civilian);
  npc* ally = thinker({5, 0, 0}, "ally");
  ASSERT_TRUE(guard && ally);
  auto heard = [&] {
    npc_sound_info_pass();
    const bool h = ai_awareness_find_entry(aw(ally), civilian->handle, AI_AW_UNFRIENDLY) != nullptr;
    ai_awareness_remove_handle(aw(ally), AI_AW_UNFRIENDLY, civilian->handle);
    return h;
  };
  ASSERT_TRUE(confront_tick(guard, true, false));
  EXPECT_TRUE(heard()) << "the first sighting";
  EXPECT_NEAR(timestamp_time_left(civilian->ai_marks.threat_timer), ALERT_SHOUT_THREAT_MS, 1)
      << "the threaten shout's broadcast on the intruder";
  advance_ms(9900);
  ASSERT_TRUE(confront_tick(guard, true, false));
  EXPECT_FALSE(heard()) << "within the threaten period";
  advance_ms(200);
  ASSERT_TRUE(confront_tick(guard, true, false));
  EXPECT_TRUE(heard()) << "once the period is over";
  ASSERT_TRUE(confront_tick(guard, false, false));
  EXPECT_FALSE(heard()) << "no shout without may_shout";
}

TEST_F(confront_test, costs_follow_role_and_level_and_a_stationary_leader_never_walks) {
  npc* civilian = thinker({0, 0, 14}, "civilian");
  ASSERT_NE(civilian, nullptr);
  npc* leader = soldier({0, 0, 0}, civilian);
  ASSERT_NE(leader, nullptr);
  lead(leader);
  ai_goal_context goal = ai_goal_context_init(confront_goal());
  goal.confrontation = member(leader);
  goal.target = civilian;
  auto cost = [&](const char* row, int role) {
    goal.confrontation_kind = role;
    return const_cast<ai_action*>(action_named(row))->base_cost(leader, goal);
  };
  const struct {
    const char* row;
    int role;
    int level;
    int cost;
  } rows[] = {
      {"confront_civilian_guard_action", 0, 0, 20000},
      {"confront_civilian_guard_action", 1, 0, -1},
      {"confront_civilian_accompany_action", 2, 0, 10000},
      {"confront_civilian_accompany_action", 1, 0, -1},
      {"confront_civilian_first_moving_action", 1, 0, 3500},
      {"confront_civilian_first_moving_action", 1, 1, -1},
      {"confront_civilian_first_warning_action", 1, 0, 4000},
      {"confront_civilian_first_warning_action", 2, 0, -1},
      {"confront_civilian_warning_shot_action", 1, 1, 6000},
      {"confront_civilian_warning_shot_action", 1, 0, -1},
      {"confront_civilian_kill_action", 1, 1, -1},
      {"confront_civilian_kill_action", 1, 3, 100000},
      {"confront_civilian_goto_action", 1, 0, 1000},  // 14 m away, the leader inside the area
      {"confront_civilian_goto_action", 1, 2, -1},
      {"confront_civilian_dont_goto_rule", 1, 0, 3000},
  };
  for (const auto& r : rows) {
    group(leader)->level = r.level;
    EXPECT_EQ(cost(r.row, r.role), r.cost) << r.row << " role " << r.role << " level " << r.level;
  }
  group(leader)->level = 0;
  ai_confrontation_participant_from_id(member(leader))->flags |= AI_PARTICIPANT_GUARDS_POST;
  EXPECT_EQ(cost("confront_civilian_goto_action", 1), -1) << "a stationary leader";
  EXPECT_EQ(cost("confront_civilian_first_moving_action", 1), -1) << "a stationary leader";
  EXPECT_EQ(cost("confront_civilian_first_warning_action", 1), 4000) << "it warns from its post";
}

TEST_F(confront_test, a_soldier_that_cannot_reach_the_intruder_is_marked_beaten_and_not_chosen_as_second) {
  npc* civilian = thinker({0, 0, 18}, "civilian");  // no walkable mesh: every walk fails
  ASSERT_NE(civilian, nullptr);
  npc* leader = soldier({0, 0, 0}, civilian);
  npc* other = soldier({3, 0, 0}, civilian);
  ASSERT_TRUE(leader && other);
  lead(leader);
  ASSERT_TRUE(adopt(other, {action_named("confront_civilian_goto_action")}));
  think_for(other, 200);
  EXPECT_TRUE(ai_confrontation_participant_from_id(member(other))->flags & AI_PARTICIPANT_ENGAGED);
  ai_confrontation* c = group(leader);
  c->reassign_timer = timestamp{};
  timestamp_set(c->reassign_timer, 0);
  ai_confrontation_assign(c);
  EXPECT_NE(c->backup, member(other)) << "a beaten soldier is never the second";
}

}  // namespace
}  // namespace restricted_confrontation_cases
