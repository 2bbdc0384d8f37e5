// The "attack" action: its registry row, the stance rule with its hysteresis, the end of the step
// against a target too close, and a re-plan into the attack that keeps its timers.
#include "ai/combat/attack_action.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/behaviour_rows.h"
#include "ai/combat/combat_target.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "base/random.h"
#include "services/audio_services.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "weapons/weapon_table.h"

namespace attack_action_cases {
namespace {

// The rows the behaviours have taken over, as the planner's registry defines them.
struct owned_row {
  // The slot search, the ownership check and the constructor lookup below all take this string, so
  // a misspelt name already stops the test at the slot search.
  const char* class_name;
  const char* display_name;
  // AI_ROW_ACTION or AI_ROW_RULE. The built object must call itself a production rule exactly when
  // this says so.
  uint8_t kind;
  // Holds the enter and exit bits only. The comparison masks the action's flags with these two, so
  // a bit outside them can neither pass nor fail a row.
  uint8_t phases;
  ai_world_state preconditions;
  ai_world_state effects;
};

// Switches the behaviours on before the build, compares each expected row with the object in its
// slot, then releases the registry and switches them off again. The expectations are written out
// by hand instead of being read from the registry, so a state or flag changed in a behaviour fails
// here until the table is changed with it.
TEST(behaviour_rows, each_row_taken_over_keeps_its_slot_name_kind_phases_and_states) {
  ai_behaviour_rows_enable(true);
  // Asks for an effective weapon without saying which kind. Both firearm_effective_rule and
  // melee_effective_rule below supply WS_WEAPON_EFFECTIVE, so the rows that use this set are open
  // to either sort of weapon.
  const ai_world_state effective_free =
      ai_world_state_of({WS_WEAPON_EFFECTIVE, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                         WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY});
  // Names the drawn firearm and its ammunition outright, so a melee weapon cannot satisfy it. The
  // attack row spells out the same nine states.
  const ai_world_state loaded_free =
      ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER,
                         WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY});
  // The effects of one row feed the preconditions of another: draw_firearm_action supplies
  // WS_FIREARM_DRAWN, reload_weapon_action needs that and supplies WS_WEAPON_HAS_AMMO, and the
  // attack needs both to offer WS_NO_ENEMY. The rule rows have no phases and only turn one state
  // into another, as guard_last_location_rule turns guarding into WS_TARGET_ACQUIRED. Changing one
  // state can therefore cut off plans that pass through a quite different row.
  const owned_row rows[] = {
      {"attack_action", "attack", AI_ROW_ACTION, AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT,
       ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER,
                          WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
       ai_world_state_of({WS_NO_ENEMY})},
      {"draw_firearm_action", "draw firearm", AI_ROW_ACTION, AI_ACTION_HAS_ENTER,
       ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_NO_AMBIENT_PROP, WS_OFF_TURRET}),
       ai_world_state_of({WS_FIREARM_DRAWN})},
      {"draw_melee_action", "draw melee weapon", AI_ROW_ACTION, AI_ACTION_HAS_ENTER,
       ai_world_state_of(
           {WS_STANDING, WS_ON_FOOT, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
       ai_world_state_of({WS_MELEE_WEAPON_DRAWN})},
      {"holster_weapon_action", "holster weapon", AI_ROW_ACTION, AI_ACTION_HAS_ENTER, ai_world_state{},
       ai_world_state_of({WS_WEAPON_HOLSTERED})},
      {"drop_weapon_action", "drop weapon", AI_ROW_ACTION, 0,
       ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                          WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
       ai_world_state_of({WS_UNARMED})},
      {"reload_weapon_action", "reload weapon", AI_ROW_ACTION, AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT,
       ai_world_state_of({WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                          WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
       ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_WEAPON_LOADED})},
      {"firearm_effective_rule", "firearm effective rule", AI_ROW_RULE, 0,
       ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN}), ai_world_state_of({WS_WEAPON_EFFECTIVE})},
      {"melee_effective_rule", "melee effective rule", AI_ROW_RULE, 0, ai_world_state_of({WS_MELEE_WEAPON_DRAWN}),
       ai_world_state_of({WS_WEAPON_EFFECTIVE})},
      {"go_to_believed_location_action", "go to believed location", AI_ROW_ACTION, AI_ACTION_HAS_ENTER, effective_free,
       ai_world_state_of({WS_TARGET_ACQUIRED})},
      {"go_to_ally_with_los_action", "go to ally with LOS", AI_ROW_ACTION, AI_ACTION_HAS_ENTER, effective_free,
       ai_world_state_of({WS_TARGET_ACQUIRED})},
      {"cover_last_location_action", "cover last location", AI_ROW_ACTION, AI_ACTION_HAS_ENTER,
       ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STEPPED_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                          WS_NO_AMBIENT_PROP, WS_NOT_IN_CONVOY}),
       ai_world_state_of({WS_TARGET_ACQUIRED})},
      {"guard_last_location_action", "guard last location", AI_ROW_ACTION, AI_ACTION_HAS_ENTER, loaded_free,
       ai_world_state_of({WS_GUARDING_LAST_LOCATION})},
      {"guard_last_location_rule", "guard last loc. rule", AI_ROW_RULE, 0,
       ai_world_state_of({WS_GUARDING_LAST_LOCATION}), ai_world_state_of({WS_TARGET_ACQUIRED})},
      {"hold_position_action", "hold position", AI_ROW_ACTION, AI_ACTION_HAS_ENTER, effective_free,
       ai_world_state_of({WS_TARGET_FLUSHED_OUT})},
      {"hold_position_cover_action", "hold in cover", AI_ROW_ACTION, AI_ACTION_HAS_ENTER,
       ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_IN_COVER,
                          WS_STEPPED_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET,
                          WS_NOT_IN_CONVOY}),
       ai_world_state_of({WS_TARGET_FLUSHED_OUT})},
      {"sidestep_action", "sidestep", AI_ROW_ACTION, AI_ACTION_HAS_ENTER, loaded_free,
       ai_world_state_of({WS_TARGET_FLUSHED_OUT})},
      {"hold_stairwell_cover_action", "stairwell cover", AI_ROW_ACTION, AI_ACTION_HAS_ENTER,
       ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_STEPPED_OUT_OF_COVER,
                          WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
       ai_world_state_of({WS_IN_STAIRWELL_COVER})},
      {"grenade_flushes_out_enemy_rule", "grenade = flush out", AI_ROW_RULE, 0, ai_world_state_of({WS_GRENADE_THROWN}),
       ai_world_state_of({WS_TARGET_FLUSHED_OUT})},
      {"hold_stairwell_rule", "stairwell = flush out", AI_ROW_RULE, 0, ai_world_state_of({WS_IN_STAIRWELL_COVER}),
       ai_world_state_of({WS_TARGET_FLUSHED_OUT})},
      {"stairwell_acquire_rule", "stairwell = acquire", AI_ROW_RULE, 0, ai_world_state_of({WS_IN_STAIRWELL_COVER}),
       ai_world_state_of({WS_TARGET_ACQUIRED})},
  };
  // Fatal, because the loop below indexes the action table and has nothing to compare when the
  // build failed.
  ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
  for (const owned_row& r : rows) {
    const int index = ai_action_row_find(r.class_name);
    // The negative index of a missing row must not reach the array access below, so this ends the
    // test and prints the name.
    ASSERT_GE(index, 0) << r.class_name;
    EXPECT_TRUE(ai_behaviour_row_owned(r.class_name));
    const ai_action* action = ai_actions().actions[index];
    // Compares addresses, not contents: a second instance with equal fields would fail.
    EXPECT_EQ(action, ai_behaviour_row_construct(r.class_name)) << "the behaviour's class holds the row's slot";
    EXPECT_STREQ(action->display_name, r.display_name);
    EXPECT_EQ(action->is_production_rule(), r.kind == AI_ROW_RULE);
    EXPECT_EQ(action->flags & (AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT), r.phases);
    EXPECT_TRUE(ai_world_state_equal(action->preconditions, r.preconditions));
    EXPECT_TRUE(ai_world_state_equal(action->effects, r.effects));
  }
  // Taking a row over replaces its entry and adds none, so the total stays at the fixed row count.
  EXPECT_EQ(ai_actions().count, AI_ACTION_ROWS);
  ai_action_registry_release();
  ai_behaviour_rows_enable(false);
  EXPECT_EQ(ai_actions().count, 0);
}

// The current stance is an input because between the two thresholds the distance alone does not
// decide. Without that gap a target hovering around a single limit would flip the stance at each
// decision. Stance 0 is standing, as the team 3 test further down shows.
TEST(attack_stance, the_distance_rule_keeps_the_stance_between_its_thresholds) {
  weapon_info row;
  row.min_engagement_distance = 2.0f;
  // The first pair lies 40% and 60% of the way from 2 to 50: 2 + 48 * 0.4 = 21.2 and 2 + 48 * 0.6
  // = 30.8. The shield pair is two thirds of these.
  row.max_engagement_distance = 50.0f;  // near 21.2, far 30.8; with a riot shield 14.13 and 20.53
  struct cases {
    float distance;
    bool shield;
    int current, expected;
  };
  // At 25 without a shield either stance stays, since 25 lies between 21.2 and 30.8; with a shield
  // the same 25 is past 20.53, so 0 becomes 1. The pair at 18 repeats the check inside the
  // shield's band, and 10 is below both near thresholds, so 1 becomes 0 either way.
  const cases rows[] = {{10.0f, false, 1, 0}, {40.0f, false, 0, 1}, {25.0f, false, 1, 1}, {25.0f, false, 0, 0},
                        {18.0f, true, 1, 1},  {18.0f, true, 0, 0},  {25.0f, true, 0, 1},  {10.0f, true, 1, 0}};
  for (const cases& c : rows)
    EXPECT_EQ(attack_stance_for_distance(&row, c.distance, c.shield, c.current), c.expected)
        << c.distance << " " << c.shield << " " << c.current;
}

// Sets up an armed soldier whose target is 20 m off, well outside the 3 m rule, and takes the
// attack from the built registry. The fixture does not own attack_; the pointer is good only until
// TearDown releases the registry.
class attack_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    attack_ = ai_actions().actions[ai_action_row_find("attack_action")];
    soldier_ = thinker({}, "ally");
    target_ = make_npc({0.0f, 0.0f, 20.0f}, "guard");
    ASSERT_TRUE(soldier_ && target_);
    soldier_->status.target = target_->handle;
    ASSERT_NE(arm(soldier_, "rifle"), nullptr);
    know(soldier_, target_, AI_AW_FIRST_CONTACT);
    // Entering the attack draws a random wait, so a fixed seed makes each run of a test draw the
    // same one.
    random_seed(5);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the registry goes before the base fixture it was built on.
    ai_action_registry_release();
    armed_test::TearDown();
  }
  // Returns a reference, so a test can move action_time and refire_time under the running attack
  // and read back what the attack wrote.
  ai_combat_state& combat() { return soldier_->ai_info->combat; }

  ai_action* attack_ = nullptr;
  npc* soldier_ = nullptr;
  npc* target_ = nullptr;
};

// The entry arms action_time with a random wait, which the test overwrites with 1000 ms to know
// when it ends. The same 2.9 m then gives RUNNING before that moment and FAILED 1 ms after it.
TEST_F(attack_test, a_target_closer_than_3_m_ends_the_step_only_once_the_action_time_elapsed) {
  ASSERT_EQ(attack_->enter(soldier_, nullptr), AI_STATUS_DONE);
  target_->position = soldier_->position + vector3{0.0f, 0.0f, 2.9f};
  timestamp_set(combat().action_time, 1000);
  EXPECT_EQ(attack_->update(soldier_), AI_STATUS_RUNNING);
  awareness_testing::advance_ms(1001);
  EXPECT_EQ(attack_->update(soldier_), AI_STATUS_FAILED);
  EXPECT_GT(timestamp_time_left(combat().action_time), 0) << "re-armed for 500 ms";
  EXPECT_LE(timestamp_time_left(combat().action_time), ATTACK_TOO_CLOSE_RETRY_MS);
  // At 3 m the attack keeps running.
  target_->position = soldier_->position + vector3{0.0f, 0.0f, 3.0f};
  // The re-armed timer has to run out first. While it runs even a close target gives RUNNING, so
  // the result would say nothing about the limit. With the time up, 3.0 passes where 2.9 failed:
  // the limit itself is not too close.
  awareness_testing::advance_ms(ATTACK_TOO_CLOSE_RETRY_MS + 1);
  EXPECT_EQ(attack_->update(soldier_), AI_STATUS_RUNNING);
}

// The second argument of enter is the action that came before: nullptr makes a fresh entry, the
// attack itself a re-plan.
TEST_F(attack_test, a_replan_into_the_attack_keeps_its_timers_a_fresh_entry_resets_them) {
  ASSERT_EQ(attack_->enter(soldier_, nullptr), AI_STATUS_DONE);
  // Read before the clock is advanced, so what is left is the whole wait that the entry drew.
  const int32_t wait = timestamp_time_left(combat().action_time);
  EXPECT_GE(wait, ATTACK_MOVE_MIN_MS);
  EXPECT_LE(wait, ATTACK_MOVE_MAX_MS);
  // Serves as a marker. 5000 ms cannot run out during the test, so if the time is gone afterwards,
  // enter has cleared it.
  timestamp_set(combat().refire_time, 5000);
  ASSERT_EQ(attack_->enter(soldier_, attack_), AI_STATUS_DONE);
  EXPECT_TRUE(timestamp_valid(combat().refire_time)) << "the re-plan keeps the refire time";
  ASSERT_EQ(attack_->enter(soldier_, nullptr), AI_STATUS_DONE);
  EXPECT_FALSE(timestamp_valid(combat().refire_time)) << "a fresh entry clears it";
  soldier_->status.target = OBJECT_HANDLE_NONE;
  EXPECT_EQ(attack_->enter(soldier_, nullptr), AI_STATUS_FAILED) << "no target";
}

// Drives the same rule through the planner instead of calling enter and update by hand, and judges
// it by the recorded phases. The planner is started before the plan is adopted.
TEST_F(attack_test, the_phase_trace_shows_the_attack_running_until_a_close_target_ends_it) {
  start_planner();
  ASSERT_TRUE(adopt(soldier_, {attack_}));
  EXPECT_EQ(run(soldier_, 5), 5);
  std::vector<phase_record> phases = phases_of(soldier_, "attack");
  // Fatal because phases[0] is read next. Five records mean the enter and at least four updates.
  ASSERT_GE(phases.size(), 5u);
  EXPECT_EQ(phases[0].phase, AI_PHASE_ENTER);
  EXPECT_EQ(phases[0].status, AI_STATUS_DONE);
  for (size_t i = 1; i < phases.size(); ++i) {
    EXPECT_EQ(phases[i].phase, AI_PHASE_UPDATE) << i;
    EXPECT_EQ(phases[i].status, AI_STATUS_RUNNING) << i;
  }
  // A target 2.9 m away ends the step (failed, so the planner re-plans) once the action time is
  // up, and the plan is gone.
  target_->position = soldier_->position + vector3{0.0f, 0.0f, 2.9f};
  // Removes the random wait from the entry, so the failure falls within the three runs that
  // follow.
  timestamp_set(combat().action_time, 0);
  run(soldier_, 3);
  phases = phases_of(soldier_, "attack");
  // Guards the size() - 2 below, which is unsigned and would wrap round on a shorter trace.
  ASSERT_GE(phases.size(), 2u);
  const phase_record& last_update = phases[phases.size() - 2];
  EXPECT_EQ(last_update.phase, AI_PHASE_UPDATE);
  EXPECT_EQ(last_update.status, AI_STATUS_FAILED);
  EXPECT_EQ(phases.back().phase, AI_PHASE_EXIT) << "the failed step still exits (its fire request ends)";
  EXPECT_EQ(soldier_->ai_info->planner.plan, nullptr);
  // A fresh plan of the attack after the attack ran: the enter phase keeps the timers.
  timestamp_set(combat().refire_time, 5000);
  ASSERT_TRUE(adopt(soldier_, {attack_}));
  // Set by hand after the plan is adopted, this plays the part of the second argument that the
  // test above passes to enter directly. The target also goes back to 20 m, or the close rule
  // could end the new step.
  soldier_->ai_info->planner.previous_action = attack_;
  target_->position = soldier_->position + vector3{0.0f, 0.0f, 20.0f};
  run(soldier_, 1);
  EXPECT_TRUE(timestamp_valid(combat().refire_time)) << "a re-plan into the attack keeps its timers";
}

// At 45 m the distance rule alone would leave the standing stance, so a result of 0 shows that the
// team overrides it. The team changes after the record is filled, so the choice has to see the
// present team.
TEST_F(attack_test, a_team_3_npc_always_stands) {
  target_->position = soldier_->position + vector3{0.0f, 0.0f, 45.0f};  // beyond the far threshold
  combat_target_info info;
  combat_target_info_init(soldier_, &info);
  ASSERT_TRUE(combat_target_info_update(&info, false));
  soldier_->team = 3;
  EXPECT_EQ(attack_choose_stance(info), 0);
}

// The lookup hook in the next test captures nothing, so it needs a list it can reach without one.
// The list outlives a single test and must be cleared before use.
std::vector<std::string>& lines_said() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(attack_test, a_fresh_attack_says_its_entry_line_and_a_replan_into_it_says_none) {
  lines_said().clear();
  // Notes the name asked for and answers -1. The test counts requests for a line, not lines
  // played.
  audio_services_get().voice_line_find = [](const char* name) {
    lines_said().push_back(name);
    return -1;
  };
  ai_tweaks& tweaks = ai_tweaks_get();
  const ai_tweaks saved = tweaks;
  // At 100 the team line no longer hangs on a random draw, so exactly one request can be expected.
  tweaks.ai_voice_team_specific_chance = 100;
  ASSERT_EQ(attack_->enter(soldier_, nullptr), AI_STATUS_DONE);
  ASSERT_EQ(lines_said().size(), 1u);
  EXPECT_EQ(lines_said()[0], "com_enemy_taunt");
  lines_said().clear();
  ASSERT_EQ(attack_->enter(soldier_, attack_), AI_STATUS_DONE);
  EXPECT_TRUE(lines_said().empty()) << "a re-plan into the attack says no new line";
  // ai_tweaks_get and audio_services_get hand out shared state, so both are put back or later
  // tests would run with this chance and this hook.
  tweaks = saved;
  audio_services_reset();
}

using behaviour_bed::soldier_test;

// The squad defends a comrade: a reposition stays within 7 m of him; without such orders any
// point will do.
TEST_F(soldier_test, a_reposition_candidate_must_stay_within_the_squad_leash) {
  npc* comrade = make_npc({10.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(comrade, nullptr);
  // The same point is asked about twice, accepted without orders and refused once the squad
  // defends the comrade. With 6.9 m accepted, the two distances enclose the 7 m limit.
  const vector3 far_side = comrade->position + vector3{0.0f, 0.0f, 7.1f};
  EXPECT_TRUE(attack_within_squad_leash(soldier_, far_side)) << "no orders";
  defend(comrade);
  EXPECT_TRUE(attack_within_squad_leash(soldier_, comrade->position + vector3{0.0f, 0.0f, 6.9f}));
  EXPECT_FALSE(attack_within_squad_leash(soldier_, far_side));
}

}  // namespace
}  // namespace attack_action_cases
