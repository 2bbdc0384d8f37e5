// Action node use: the weapon conditions as a table, the free walk and exit steps, the snap onto
// the entry point, the reuse timer, the prop dropped at the entry and the script events of use
// and exit.
#include "ai/civilian/action_node_actions.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour_rows.h"
#include "ai/goals/duty_goals.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "base/random.h"
#include "characters/action_node_claims.h"
#include "characters/human.h"
#include "characters/world_state_services.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/carried_prop.h"
#include "tests/world/node_types_fixture.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/object_type_registry.h"
#include "world/script_event_ids.h"

namespace action_node_cases {
namespace {

// Each row compares the whole resulting state with the expected one, so an extra bit fails just as
// a missing one does. The two rows with a melee weapon held on a plain node mark where use and
// entry part: the use wants the weapon holstered, the entry asks for nothing. A firearm has to be
// holstered for the entry already.
TEST(action_node_weapons, the_use_and_the_entry_ask_for_the_weapon_the_node_wants) {
  struct cases {
    const char* name;
    uint32_t flags;
    std::vector<int> current;
    bool use;
    std::vector<int> needed;
  };
  const cases rows[] = {
      {"firearm node, unarmed", ANT_WEAPON_REQUIRED, {}, true, {WS_FIREARM_DRAWN, WS_WEAPON_HAS_AMMO}},
      {"firearm node, drawn", ANT_WEAPON_REQUIRED, {WS_FIREARM_DRAWN}, true, {}},
      {"melee node, unarmed", ANT_MELEE_WEAPON_REQUIRED, {}, true, {WS_MELEE_WEAPON_DRAWN}},
      {"melee node, drawn", ANT_MELEE_WEAPON_REQUIRED, {WS_MELEE_WEAPON_DRAWN}, false, {}},
      {"plain node, melee held, use", 0, {WS_MELEE_WEAPON_DRAWN}, true, {WS_WEAPON_HOLSTERED}},
      {"plain node, melee held, entry", 0, {WS_MELEE_WEAPON_DRAWN}, false, {}},
      {"plain node, firearm held, entry", 0, {WS_FIREARM_DRAWN}, false, {WS_WEAPON_HOLSTERED}},
  };
  for (const cases& c : rows) {
    // Both states are built anew in each round, so no bit of one row reaches the next.
    ai_world_state current;
    for (int bit : c.current) ai_world_state_set(current, bit);
    ai_world_state needed;
    action_node_weapon_needs(c.flags, current, c.use, needed);
    ai_world_state expected;
    for (int bit : c.needed) ai_world_state_set(expected, bit);
    EXPECT_TRUE(ai_world_state_equal(needed, expected)) << c.name;
  }
}

using awareness_testing::advance_ms;

std::vector<int> g_events;  // the value of every event 51

// The hook is handed other script events too. They are dropped here, so a case can compare the
// list of values and their order exactly.
void note_event(int event, object_handle, object_handle, int value) {
  if (event == SCRIPT_EVENT_ACTION_NODE) g_events.push_back(value);
}

// Gives each case a civilian, two node types and a built action registry. The cases fetch an
// action by its class name and call enter, update and exit by hand in the order they want to
// examine, moving the clock with advance_ms between the calls.
class action_node_use_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    action_node_types_clear();
    // The load must report both records. The bench names no prop, while the beer table names beer;
    // the prop cases rest on that difference.
    ASSERT_EQ(node_types_load(node_type_record("bench", "allow_ambient_peds reusable", node_anim_state(1, 2)) +
                              node_type_record("beer table", "allow_ambient_peds reusable", node_anim_state(1, 2),
                                               "<ambinet_prop_info><ambient_prop_type>beer</ambient_prop_type>"
                                               "</ambinet_prop_info>")),
              2);
    // The list is a global and outlives the fixture, so the values noted by the case before have
    // to go.
    g_events.clear();
    level_node_hooks_get().script_event = note_event;
    user_ = thinker({}, "civilian");
    ASSERT_NE(user_, nullptr);
    ASSERT_TRUE(carried_prop_kinds_load({"beer", "box"})) << thread_scratch_text();
    character_world_state_services_get().ambient_prop_drop = ambient_prop_drop;
    // A fixed seed makes the random draws the same in every run.
    random_seed(11);
  }
  // The services, hooks, registry and node types are shared by the whole binary. They are put back
  // here, before the base takes the world down, or the next case would start with this one's.
  void TearDown() override {
    character_world_state_services_reset();
    carried_prop_kinds_clear();
    ai_action_registry_release();
    level_node_hooks_reset();
    action_node_types_clear();
    armed_test::TearDown();
  }
  // The row is used as an index without a check, so the name must be one the registry holds, and
  // the registry must have been built by SetUp.
  static ai_action* action(const char* class_name) { return ai_actions().actions[ai_action_row_find(class_name)]; }
  // A node of the type at `at` facing +z, claimed by the user.
  action_node* claimed_node(const vector3& at, const char* type = "bench") {
    prop_block block;
    prop_block_set_transform(&block, pk_op, origin_ + at, matrix33());
    prop_block_add_string(type, &block, pk_animation_type);
    action_node* node = action_node_from_object(
        object_create(w_, object_type_id("object_action_node"), &block, zone_, OBJECT_HANDLE_NONE));
    // Freed before the null check below, so the block is released on both ways out.
    prop_block_free(&block);
    EXPECT_NE(node, nullptr) << thread_scratch_text();
    // ASSERT macros return void and cannot be used in a function that returns a pointer. The
    // failure is recorded by EXPECT and the null goes back to the caller, which asserts on it.
    if (!node) return nullptr;
    // The case puts the node into its streamed-in state itself, before the claim is made.
    node->flags_b |= OBJECT_B_STREAMED_IN;
    node->stream_in_out(true);
    const object_handle h = node->handle;
    EXPECT_TRUE(human_claim_action_node(user_, &h, 1));
    return node;
  }
  // The cost in an empty goal context. The cases read 0 as nothing left to do, -1 as not possible
  // and a positive number as work to be done.
  int base(const char* class_name) { return action(class_name)->base_cost(user_, ai_goal_context{}); }
  npc* user_ = nullptr;
};

TEST_F(action_node_use_test, standing_on_the_entry_point_facing_the_node_needs_no_walk_and_no_node_no_exit) {
  EXPECT_EQ(base("exit_action_node_action"), 0) << "attached to no node";
  EXPECT_EQ(base("goto_action_node_action"), -1) << "no node claimed";
  // The node lies 5 cm ahead of the user, which still has to count as standing on its entry point.
  action_node* node = claimed_node({0.0f, 0.0f, 0.05f});
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(base("goto_action_node_action"), 0);
  // Forward along +x is a quarter turn away from the node's +z. The position stays the same, so
  // the cost of 2000 comes from the facing alone.
  matrix33 turned;
  turned.forward = {1.0f, 0.0f, 0.0f};
  turned.right = {0.0f, 0.0f, -1.0f};
  user_->orientation = turned;
  EXPECT_EQ(base("goto_action_node_action"), 2000) << "facing away";
}

TEST_F(action_node_use_test, an_npc_within_a_metre_of_the_entry_is_put_on_it_after_2_s) {
  // At 0.8 m the user is inside the metre that allows the snap, but too far off to count as in
  // place.
  action_node* node = claimed_node({0.0f, 0.0f, 0.8f});
  ASSERT_NE(node, nullptr);
  ai_action* go = action("goto_action_node_action");
  ASSERT_EQ(go->enter(user_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(go->update(user_), AI_STATUS_RUNNING);
  user_->set_transform(user_->position, user_->orientation, true);  // it does not get on
  advance_ms(1000);
  EXPECT_EQ(go->update(user_), AI_STATUS_RUNNING);
  // The limits are squared distances: 0.01 is 10 cm and 0.0001 is 1 cm. The 0.8 m at the start is
  // 0.64, so the two checks cannot both hold for one position.
  EXPECT_GT(vector3_distance_squared(user_->position, node->position), 0.01f) << "not yet";
  // 1000 ms and 1001 ms make 2001 ms, just past the 2 s. The update that does the snap still
  // reports running.
  advance_ms(1001);
  EXPECT_EQ(go->update(user_), AI_STATUS_RUNNING);
  EXPECT_LE(vector3_distance_squared(user_->position, node->position), 0.0001f) << "snapped on the entry point";
  EXPECT_EQ(go->update(user_), AI_STATUS_DONE) << "the next update finds it in place";
}

TEST_F(action_node_use_test, a_use_runs_from_entry_to_exit_with_its_events_and_drops_a_foreign_prop) {
  action_node* node = claimed_node({0.0f, 0.0f, 0.05f});
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(carry_prop(user_, "beer"));  // a prop the bench does not want
  ai_action* enter = action("enter_action_node_action");
  ASSERT_EQ(enter->enter(user_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(human_ambient_prop(user_), nullptr) << "the foreign prop is dropped";
  EXPECT_TRUE(human_is_using_action_node(user_, node->handle));
  // The case asks only that the entry is over by 260 ms, not at which moment before that it ended.
  advance_ms(260);
  EXPECT_EQ(enter->update(user_), AI_STATUS_DONE);

  ai_action* use = action("do_action_node_action");
  ASSERT_EQ(use->enter(user_, enter), AI_STATUS_DONE);
  EXPECT_EQ(use->update(user_), AI_STATUS_RUNNING);
  advance_ms(2100);
  EXPECT_EQ(use->update(user_), AI_STATUS_DONE) << "the use time is over";
  EXPECT_TRUE(ai_timer_running(node->cooldown_timer)) << "the reuse timer is armed";
  // Leaving costs 2000 while the user is attached to the node. It falls back to 0 below, once the
  // exit action has run.
  EXPECT_EQ(base("exit_action_node_action"), 2000);
  ai_action* leave = action("exit_action_node_action");
  ASSERT_EQ(leave->enter(user_, use), AI_STATUS_DONE);
  EXPECT_EQ(leave->update(user_), AI_STATUS_DONE);
  EXPECT_EQ(leave->exit(user_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(base("exit_action_node_action"), 0);
  EXPECT_EQ(g_events, (std::vector<int>{1, 0})) << "event 51 on use and on exit";
}

TEST_F(action_node_use_test, a_node_that_wants_its_prop_brought_is_walked_to_only_with_that_prop) {
  struct cases {
    const char* carried;
    int status;
  };
  // The null row follows the beer row on purpose of the check: carry_prop must take the beer away
  // again, or the walk would still run.
  const cases rows[] = {{"beer", AI_STATUS_RUNNING}, {nullptr, AI_STATUS_FAILED}, {"box", AI_STATUS_FAILED}};
  for (const cases& c : rows) {
    action_node* node = claimed_node({0.0f, 0.0f, 0.8f}, "beer table");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(carry_prop(user_, c.carried));
    ai_action* go = action("goto_action_node_action");
    // Entering succeeds in all three rows; a missing or wrong prop shows in the first update.
    ASSERT_EQ(go->enter(user_, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(go->update(user_), c.status) << (c.carried ? c.carried : "no prop");
    // The claim is given up before the node is destroyed, so the user keeps no handle to a dead
    // object and the next row starts without a claim.
    human_release_action_node(user_, node->handle);
    object_destroy(node, w_, false);
  }
}

TEST_F(action_node_use_test, a_node_whose_reuse_timer_runs_ends_the_use_at_once) {
  action_node* node = claimed_node({0.0f, 0.0f, 0.05f});
  ASSERT_NE(node, nullptr);
  // The use is begun directly, without the entry action. No time passes afterwards, so the use
  // time cannot be what ends it: the running reuse timer must.
  ASSERT_TRUE(human_begin_action_node_use(user_, node->handle, 5000));
  timestamp_set(node->cooldown_timer, 3000);
  ai_action* use = action("do_action_node_action");
  ASSERT_EQ(use->enter(user_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(use->update(user_), AI_STATUS_DONE);
}

TEST_F(action_node_use_test, a_node_that_gives_no_entry_point_fails_the_walk_and_drops_the_claims) {
  action_node* node = claimed_node({0.0f, 0.0f, 5.0f});
  ASSERT_NE(node, nullptr);
  ai_action* go = action("goto_action_node_action");
  ASSERT_EQ(go->enter(user_, nullptr), AI_STATUS_DONE);
  // The walk was entered while the node was whole, so the update has to notice the loss. Clearing
  // the disabled bits leaves the missing type as the cause.
  node->disabled = 0;
  node->node_type = nullptr;  // a definition that cannot give an entry point
  EXPECT_EQ(go->update(user_), AI_STATUS_FAILED);
  EXPECT_EQ(user_->action_node_count, 0) << "the claims are dropped";
}

TEST_F(action_node_use_test, a_character_attached_to_a_node_of_the_level_counts_as_at_it) {
  const object_handle level_node = 0x88000060;  // the zone files' nodes have the top bit set
  user_->action_node_list[0] = level_node;
  user_->action_node_count = 1;
  // With its top bit set the handle turns negative as an int32_t, so a test for values below zero
  // would take it for no node. Only -1 stands for that here.
  user_->current_action_node = static_cast<int32_t>(level_node);
  EXPECT_TRUE(ai_npc_facts_gather(user_).in_claimed_action_node);
  user_->current_action_node = -1;
  EXPECT_FALSE(ai_npc_facts_gather(user_).in_claimed_action_node);
  // No object stands behind this handle, so the made-up claim is taken off before the teardown.
  user_->action_node_count = 0;
}

TEST_F(action_node_use_test, a_forced_node_is_claimed_at_once_for_a_living_npc_when_nothing_disables_it) {
  const struct {
    const char* what;
    uint32_t disabled;
    bool user_dead, forced;
  } cases[] = {
      {"usable", 0, false, true}, {"disabled", ACTION_NODE_BLOCKED, false, false}, {"the npc dead", 0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    action_node* node = claimed_node({0.0f, 0.0f, 4.0f});
    ASSERT_NE(node, nullptr);
    // claimed_node has already claimed the node. The claim is dropped here, so one found below can
    // only come from the forced use.
    human_reset_action_nodes(user_);
    const object_handle h = node->handle;
    node->disabled = c.disabled;
    user_->hit_points = c.user_dead ? 0.0f : 100.0f;
    // Zeroed so that a refused row can show that the destination was not written.
    user_->ai_info->pedestrian.destination = vector3{};
    EXPECT_EQ(force_npc_use_action_node(user_->handle, h), c.forced);
    EXPECT_EQ(npc_forced_action_node(user_), c.forced ? h : OBJECT_HANDLE_NONE);
    // Health comes back before the later checks, and the next row starts with a living user.
    user_->hit_points = 100.0f;
    EXPECT_EQ(human_holds_action_node(user_, h), c.forced) << "claimed now, not at the next plan";
    vector3 entry;
    if (!c.forced)
      entry = vector3{};  // the walk's target is left alone
    else
      ASSERT_TRUE(action_node_get_entry_point(node, human_action_node_variant(user_, h), &entry));
    EXPECT_LT(vector3_distance_squared(user_->ai_info->pedestrian.destination, entry), 1e-6f)
        << "the walk aims at the node's entry";
    human_reset_action_nodes(user_);
    // Forgets the script's node, so the next row does not begin with the handle of this one.
    if (ai_duty_state* d = ai_duty_of(user_)) d->scripted_node = OBJECT_HANDLE_NONE;
  }
}

TEST_F(action_node_use_test, a_node_the_script_gave_keeps_its_user_there_until_the_use_ends) {
  action_node* node = claimed_node({0.0f, 0.0f, 0.05f});
  ASSERT_NE(node, nullptr);
  const ai_world_state none;
  // The node is claimed already, so a claim alone does not make the goal valid. Only the forced
  // use lifts it to the scripted priority.
  EXPECT_EQ(ai_use_action_node_evaluate(user_, none), -1) << "a civilian without a squad uses no node unasked";
  ASSERT_TRUE(force_npc_use_action_node(user_->handle, node->handle));
  EXPECT_EQ(ai_use_action_node_evaluate(user_, none), AI_PRI_SCRIPTED);
  ai_action* enter = action("enter_action_node_action");
  ASSERT_EQ(enter->enter(user_, nullptr), AI_STATUS_DONE);
  // From here on the priority can no longer come from the forced handle, which is empty. The goal
  // must know by other means that the node in use was the script's.
  EXPECT_EQ(npc_forced_action_node(user_), OBJECT_HANDLE_NONE) << "the entry spends the forced node";
  EXPECT_EQ(ai_use_action_node_evaluate(user_, none), AI_PRI_SCRIPTED) << "in use, the script's node still holds it";
  advance_ms(260);
  ASSERT_EQ(enter->update(user_), AI_STATUS_DONE);
  ai_action* use = action("do_action_node_action");
  ASSERT_EQ(use->enter(user_, enter), AI_STATUS_DONE);
  EXPECT_EQ(use->update(user_), AI_STATUS_RUNNING);
  EXPECT_EQ(ai_use_action_node_evaluate(user_, none), AI_PRI_SCRIPTED) << "for the use time";
  advance_ms(2100);
  ASSERT_EQ(use->update(user_), AI_STATUS_DONE);
  // The goal is looked at again only after both the last update and the exit of the use, without
  // the exit action having run.
  EXPECT_EQ(use->exit(user_, nullptr), AI_STATUS_DONE);
  EXPECT_EQ(ai_use_action_node_evaluate(user_, none), -1) << "the use is over: the script's node is spent";
}

}  // namespace
}  // namespace action_node_cases
