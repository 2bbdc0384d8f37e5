// The investigations: the choice of the investigation point, the one shout among characters that
// look at noises, the plan state that waits for the look at a human's noise, an unreachable or
// vanished disturbance left for good, the 12 m reach of an accompanying ally, the claims on a
// body, both corpse steps at a raised alert, the raise after examining a body the player's side
// left, and backing off a mine. Characters with AI records over the behaviour bed (a walkable
// square of foot cells, the rows built).
#include <gtest/gtest.h>

#include "ai/campaign/alert_level.h"
#include "ai/goals/duty_services.h"
#include "ai/navigation/ai_queue.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/world_state.h"
#include "ai/reactions/investigation.h"
#include "ai/records/duty_state.h"
#include "base/xtbl.h"
#include "characters/stimuli.h"
#include "tests/ai/reactions/reaction_bed.h"
#include "weapons/projectile.h"

namespace investigation_cases {
namespace {

using awareness_testing::advance_ms;

// The three bands leave gaps between them (200 to 300, 400 to 500). Level 1 is yellow, so a raise
// to its minimum sets the alert value to 100.
constexpr const char* ALERT_TABLE =
    "<root><Table><GameStateData>"
    "<SolidYellowMin>100</SolidYellowMin><SolidYellowMax>200</SolidYellowMax>"
    "<SolidOrangeMin>300</SolidOrangeMin><SolidOrangeMax>400</SolidOrangeMax>"
    "<SolidRedMin>500</SolidRedMin><SolidRedMax>600</SolidRedMax>"
    "</GameStateData></Table></root>";
// Extra elements for the weapon record named "mine", which make it a thrown mine with a projectile
// that projectile_create can build.
const char* const MINE =
    "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>thrown_mine</Weapon_Class><Projectile_Info><Model>test_item"
    "</Model><Start_Speed>1</Start_Speed><Max_Speed>1</Max_Speed></Projectile_Info>";

TEST(investigation_point_tests, the_mesh_candidate_or_the_navpoint_as_a_table) {
  struct row {
    const char* name;
    bool candidate;
    // The height belongs to the mesh candidate, and dv below is the navpoint's height difference
    // from the noise.
    float height;
    bool navpoint;
    float dv;
    // 0 is no point, 1 the mesh candidate, 2 the navpoint. With both present the navpoint wins at
    // a dv of 1.5 and loses at 2.0, unless the candidate is too high: 3 m is accepted, 26 m is
    // not.
    int pick;
  };
  const row rows[] = {
      {"neither", false, 0.0f, false, 0.0f, 0},
      {"only the candidate", true, 3.0f, false, 0.0f, 1},
      {"only the navpoint", false, 0.0f, true, 4.0f, 2},
      {"both, the navpoint level with the noise", true, 3.0f, true, 1.5f, 2},
      {"both, the navpoint 2 m off in height", true, 3.0f, true, 2.0f, 1},
      {"both, the candidate 26 m up", true, 26.0f, true, 2.0f, 2},
  };
  for (const row& r : rows)
    EXPECT_EQ(investigation_point_pick(r.candidate, r.height, r.navpoint, r.dv), r.pick) << r.name;
}

// Tests drive the actions by hand: they put a noise or a body straight into a character's records,
// call enter and update themselves, and move the clock with advance_ms. No planner has to choose
// the action first.
class investigation_test : public reaction_testing::reaction_bed {
 protected:
  void SetUp() override {
    reaction_bed::SetUp();
    ASSERT_TRUE(investigation_goals_install());
    investigation_level_reset();
    // The tables are emptied before the test's own bands are read, and again in TearDown so that
    // these bands do not reach other tests.
    alert_level_reset_tables();
    xml_node* t = xtbl_open_text(ALERT_TABLE);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(alert_level_table_read(t, "test"));
    xtbl_close(t);
    alert_world_reset();
  }
  void TearDown() override {
    // The projectiles go first, while the bed and the zone they were created in still stand.
    projectiles_destroy_all();
    investigation_level_reset();
    alert_level_reset_tables();
    reaction_bed::TearDown();
  }
  // A noise by `source` heard at the point (a disturbance of the listener).
  static ai_awareness_entry* noise(npc* n, object_handle source, const vector3& at) {
    // The entry starts with no flags, so it counts as neither looked at nor handled. The source's
    // handle is kept apart from the position, which lets a test place the noise away from its
    // source.
    return ai_awareness_new_entry(aw(n), source, AI_AW_MISC_SOUND, OBJECT_TYPE_HUMAN, at, 1.0f, 0);
  }
  // A body at the offset, killed by `killer` (none: nobody).
  npc* body(vector3 offset, object_handle killer) {
    // A body is an ordinary character whose hit points and killer are written directly, so no
    // damage or death handling runs. It is null when the character could not be made, which the
    // callers check.
    npc* c = thinker(offset, "ally");
    if (!c) return nullptr;
    c->hit_points = 0.0f;
    c->damage_records.killer = killer;
    return c;
  }
  void remember(npc* n, npc* corpse) {
    ai_duty_state* d = ai_duty_of(n);
    ASSERT_NE(d, nullptr);
    // This is the field the go-to and examine steps take their body from; writing it skips the
    // noticing. A second call replaces the first body.
    d->noticed_corpse = corpse->handle;
  }
};

TEST_F(investigation_test, two_characters_looking_at_noises_within_5_s_shout_once) {
  npc* a = thinker({0.0f, 0.0f, 0.0f}, "ally");
  npc* b = thinker({3.0f, 0.0f, 0.0f}, "ally");
  npc* source = thinker({0.0f, 0.0f, 12.0f}, "guard");
  ASSERT_TRUE(a && b && source);
  noise(a, source->handle, source->position);
  noise(b, source->handle, source->position);
  ai_action* look = act("look_at_disturbance_action");
  ASSERT_EQ(look->enter(a, nullptr), AI_STATUS_DONE);
  // The number of sounds in use stands for the shouts: it must rise at the first look and stay the
  // same at the second.
  const size_t after_first = npc_sound_info_pool_used();
  EXPECT_GT(after_first, 0u) << "the first shouts";
  // 4000 ms is inside the 5 s during which one shout serves for both.
  advance_ms(4000);
  ASSERT_EQ(look->enter(b, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(npc_sound_info_pool_used(), after_first) << "the second, 4 s later, does not";
  // Staying silent does not skip the look itself: the second character's disturbance is still
  // marked.
  EXPECT_TRUE(ai_disturbance_current(aw(b))->flags & DISTURBANCE_LOOKED_AT);
}

TEST_F(investigation_test, the_plan_state_waits_for_the_look_at_a_humans_noise_only) {
  npc* a = thinker({0.0f, 0.0f, 0.0f}, "ally");
  npc* source = thinker({0.0f, 0.0f, 12.0f}, "guard");
  ASSERT_TRUE(a && source);
  // With no disturbance at all the state counts as met, so a plan is not held up by a look that
  // has no object.
  EXPECT_TRUE(ai_world_state_has(ai_compute_world_state(a), WS_LOOKED_AT_DISTURBANCE)) << "nothing to look at";
  ai_awareness_entry* heard = noise(a, source->handle, source->position);
  ASSERT_NE(heard, nullptr);
  EXPECT_FALSE(ai_world_state_has(ai_compute_world_state(a), WS_LOOKED_AT_DISTURBANCE)) << "a human's noise waits";
  ASSERT_EQ(act("look_at_disturbance_action")->enter(a, nullptr), AI_STATUS_DONE);
  EXPECT_TRUE(ai_world_state_has(ai_compute_world_state(a), WS_LOOKED_AT_DISTURBANCE)) << "looked at";
  // A handled noise holds nothing up.
  heard->flags |= DISTURBANCE_HANDLED;
  // Taking the looked-at flag away leaves the handled flag as the only reason for the state to
  // hold.
  heard->flags &= ~DISTURBANCE_LOOKED_AT;
  EXPECT_TRUE(ai_world_state_has(ai_compute_world_state(a), WS_LOOKED_AT_DISTURBANCE));
}

TEST_F(investigation_test, an_unreachable_or_vanished_disturbance_is_handled_for_good) {
  npc* n = thinker({0.0f, 0.0f, 0.0f}, "ally");
  npc* source = thinker({0.0f, 0.0f, 10.0f}, "guard");
  ASSERT_TRUE(n && source);
  // 200 m from the origin lies outside the walkable square, so no path can end there, although the
  // source itself stands only 10 m away.
  ai_awareness_entry* d = noise(n, source->handle, origin_ + vector3{200.0f, 0.0f, 0.0f});
  // The point is set by hand because no earlier step has chosen one here.
  n->ai_info->reactions.investigation_point = d->position;  // off every cell
  ai_action* find = act("find_disturbance_action");
  ASSERT_EQ(find->enter(n, nullptr), AI_STATUS_DONE);
  int status = AI_STATUS_RUNNING;
  // Each pass moves the clock beyond the longest retry delay, so that the next update may try the
  // move again, and ages the path request queue. The limit of 20 passes turns a move that never
  // gives up into a test failure instead of an endless loop.
  for (int i = 0; i < 20 && status == AI_STATUS_RUNNING; ++i) {
    advance_ms(AI_MOVE_RETRY_MAX_MS + 10);
    ai_queue_age(ai_path_request_queue());
    status = find->update(n);
  }
  EXPECT_EQ(status, AI_STATUS_FAILED) << "the move cannot be made";
  EXPECT_TRUE(d->flags & DISTURBANCE_HANDLED);
  EXPECT_EQ(ai_disturbance_current(aw(n)), nullptr) << "never investigated again";
  // No object has this handle, so the noise has a valid position but a source that cannot be
  // found.
  ai_awareness_entry* gone = ai_awareness_new_entry(aw(n), 0x7a0000ffu, AI_AW_MISC_SOUND, OBJECT_TYPE_ITEM,
                                                    origin_ + vector3{2.0f, 0.0f, 0.0f}, 1.0f, 0);
  ASSERT_NE(gone, nullptr);
  // The query itself marks such an entry as handled, so it has to come before the flag is checked
  // below.
  EXPECT_EQ(ai_disturbance_current(aw(n)), nullptr) << "a source that is gone is not answered";
  EXPECT_TRUE(gone->flags & DISTURBANCE_HANDLED);
  // The source of this noise still exists, so age is the only thing that can rule it out.
  noise(n, source->handle, origin_ + vector3{3.0f, 0.0f, 0.0f});
  advance_ms(DISTURBANCE_MAX_AGE_MS + 1);
  EXPECT_EQ(ai_disturbance_current(aw(n)), nullptr) << "older than 60 s";
}

TEST_F(investigation_test, an_ally_accompanies_an_investigator_within_12_m_only) {
  struct row {
    float apart;
    bool accompanies;
  };
  const row rows[] = {{12.5f, false}, {11.9f, true}};
  for (const row& r : rows) {
    npc* investigator = thinker({0.0f, 0.0f, 0.0f}, "ally");
    npc* ally = thinker({r.apart, 0.0f, 0.0f}, "ally");
    ASSERT_TRUE(investigator && ally);
    // The current goal is what marks a character as an investigator; it is set directly, without
    // planning.
    investigator->ai_info->planner.current_goal = goal("investigate_disturbance_goal");
    EXPECT_EQ(investigation_partner(ally) == investigator, r.accompanies) << r.apart << " m";
    // Characters of earlier rows stay in the bed. If the goal were left set, the first row's
    // investigator, also at the origin, could be found as the partner in the second row.
    investigator->ai_info->planner.current_goal = nullptr;
  }
}

TEST_F(investigation_test, a_second_character_takes_over_a_body_only_as_the_claims_allow) {
  npc* corpse = body({0.0f, 0.0f, 0.0f}, OBJECT_HANDLE_NONE);
  npc* first = thinker({2.0f, 0.0f, 0.0f}, "ally");
  ASSERT_TRUE(corpse && first);
  // The claim belongs to the character 2 m from the body, and the rows are measured against both.
  ASSERT_TRUE(corpse_claim(first, corpse));
  struct row {
    const char* name;
    vector3 second;
    bool may;
  };
  // On the x axis the body is at 0 and the first character at 2. At 4.5 the second is 2.5 m from
  // the first: refused. At -2.5 it is 4.5 m from the first and 2.5 m from the body: allowed. At 9
  // it is 7 m from the first but 9 m from the body: refused.
  const row rows[] = {
      {"within 3 m of the first", {4.5f, 0.0f, 0.0f}, false},
      {"farther than 3 m from the first and nearer the body", {-2.5f, 0.0f, 0.0f}, true},
      {"farther than 3 m from the first but nearer it than the body", {9.0f, 0.0f, 0.0f}, false},
  };
  for (const row& r : rows) {
    npc* second = thinker(r.second, "ally");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(corpse_may_examine(second, corpse), r.may) << r.name;
  }
  // At 2.5 m from the first character this one is refused for as long as the claim runs, so only
  // the passing of time can change its answer.
  npc* late = thinker({4.5f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(late, nullptr);
  advance_ms(CORPSE_CLAIM_MS - 10);
  EXPECT_FALSE(corpse_may_examine(late, corpse)) << "the claim still runs";
  // The two steps end 10 ms past the claim's length.
  advance_ms(20);
  EXPECT_TRUE(corpse_may_examine(late, corpse)) << "the claim lapsed after 3 s";
  EXPECT_TRUE(corpse_claim(late, corpse));
  // The rule works both ways: the first character is the same 2.5 m from the new claimant.
  EXPECT_FALSE(corpse_may_examine(first, corpse)) << "now the first keeps off";
}

TEST_F(investigation_test, a_body_the_player_left_raises_the_alert_to_yellow_after_4_s_and_none_at_alert) {
  player* p = local_player({30.0f, 0.0f, 30.0f});
  ASSERT_NE(p, nullptr);
  // The player's handle as the killer is what makes this body raise the alert; the next test has
  // the same body with a guard as killer.
  npc* corpse = body({1.0f, 0.0f, 0.0f}, p->handle);
  npc* n = thinker({0.0f, 0.0f, 0.0f}, "ally");
  ASSERT_TRUE(corpse && n);
  remember(n, corpse);
  ai_action* go = act("go_to_corpse_action");
  ai_action* examine = act("examine_corpse_action");
  // Entering only starts the examination. The time is counted in update, which keeps running at
  // 100 ms before the end and is done at 100 ms after it.
  ASSERT_EQ(examine->enter(n, nullptr), AI_STATUS_DONE);
  advance_ms(CORPSE_EXAMINE_MS - 100);
  EXPECT_EQ(examine->update(n), AI_STATUS_RUNNING);
  EXPECT_EQ(alert_level_get(), 0);
  advance_ms(200);
  EXPECT_EQ(examine->update(n), AI_STATUS_DONE);
  EXPECT_EQ(alert_level_get(), 1);
  // The value is set to the start of the yellow band, 100 in the test's table.
  EXPECT_FLOAT_EQ(alert_value_get(), alert_level_info_get(1).min) << "yellow's minimum";
  EXPECT_TRUE(corpse->ai_marks.flags & HUMAN_AI_CORPSE_EXAMINED);
  // At alert 1 another body is not examined: both steps fail.
  npc* other = body({-1.0f, 0.0f, 0.0f}, OBJECT_HANDLE_NONE);
  ASSERT_NE(other, nullptr);
  remember(n, other);
  // Entering still succeeds at a raised alert; the refusal comes from update, for the walk and for
  // the examination alike.
  ASSERT_EQ(go->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(go->update(n), AI_STATUS_FAILED);
  ASSERT_EQ(examine->enter(n, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(examine->update(n), AI_STATUS_FAILED);
  // A body whose object has gone is forgotten, not walked to through its stale handle.
  ai_duty_of(n)->noticed_corpse = 0x7a0000feu;
  // Here enter itself fails, and it also clears the remembered handle.
  EXPECT_EQ(go->enter(n, nullptr), AI_STATUS_FAILED);
  EXPECT_EQ(ai_duty_of(n)->noticed_corpse, OBJECT_HANDLE_NONE);
}

TEST_F(investigation_test, a_body_an_unrelated_character_left_raises_nothing) {
  npc* killer = thinker({10.0f, 0.0f, 0.0f}, "guard");
  ASSERT_NE(killer, nullptr);
  npc* corpse = body({1.0f, 0.0f, 0.0f}, killer->handle);
  npc* n = thinker({0.0f, 0.0f, 0.0f}, "ally");
  ASSERT_TRUE(corpse && n);
  remember(n, corpse);
  ai_action* examine = act("examine_corpse_action");
  ASSERT_EQ(examine->enter(n, nullptr), AI_STATUS_DONE);
  advance_ms(CORPSE_EXAMINE_MS + 10);
  // The examination runs to its normal end; only the raise is left out, so the alert stays at 0.
  EXPECT_EQ(examine->update(n), AI_STATUS_DONE);
  EXPECT_EQ(alert_level_get(), 0);
}

TEST_F(investigation_test, a_character_backs_off_a_mine_within_4_m_and_is_done_beyond) {
  // The weapon rows have to be loaded before weapon_info_find can look up "mine" below.
  ASSERT_TRUE(weapon_rows_load(weapon_record("rifle", 2) + weapon_record("mine", 5, MINE))) << thread_scratch_text();
  struct row {
    float apart;
    int cost;
  };
  // The two distances lie 10 cm on either side of the 4 m limit. A cost of 0 means there is
  // nothing left to do, and update then finishes at once.
  const row rows[] = {{3.9f, 200}, {4.1f, 0}};
  for (const row& r : rows) {
    npc* n = thinker({0.0f, 0.0f, 0.0f}, "ally");
    ASSERT_NE(n, nullptr);
    projectile* mine = projectile_create(OBJECT_HANDLE_NONE, weapon_info_find("mine"), matrix33(),
                                         n->position + vector3{r.apart, 0.0f, 0.0f}, {}, {}, 0xffffffffu, zone_);
    ASSERT_NE(mine, nullptr) << thread_scratch_text();
    // The character learns of the mine through this awareness entry, which carries the mine flag;
    // it does not have to see the projectile.
    ai_awareness_new_entry(aw(n), mine->handle, AI_AW_PROJECTILE, OBJECT_TYPE_ITEM, mine->position, 1.0f,
                           AWARENESS_MINE);
    ai_action* away = act("move_away_from_mine_action");
    const ai_goal_context c = ai_goal_context_init(goal("investigate_mine_goal"));
    EXPECT_EQ(away->base_cost(n, c), r.cost) << r.apart << " m";
    if (r.cost == 0) {
      EXPECT_EQ(away->update(n), AI_STATUS_DONE) << "already far enough";
    }
    // The goal's priority is the same in both rows: distance changes the cost of the action, not
    // the wish to deal with the mine. The cast is needed because goal() gives a const pointer and
    // evaluate is called on a non-const goal.
    EXPECT_EQ(const_cast<ai_goal*>(goal("investigate_mine_goal"))->evaluate(n, ai_world_state{}),
              INVESTIGATE_MINE_PRIORITY);
    ai_awareness_clear_kind(aw(n), AI_AW_PROJECTILE);
  }
}

}  // namespace
}  // namespace investigation_cases
