// The lookout keeps watching while the player stays beyond its distance on the far side and no
// threat is felt, and gives up with a 20 s despawn deadline back to its spawn node; the saboteur
// at its site plans without an effective weapon and plants after holstering, one whose bomb is
// taken mid-walk clears its assignment, and a planted bomb ends the behaviour and its map icon.
#include "ai/behaviours/lookout_saboteur.h"

#include <gtest/gtest.h>

#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/despawn.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "services/interface_services.h"
#include "tests/ai/behaviour_bed.h"
#include "world/inventory_items.h"
#include "world/level_objects/population.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace lookout_cases {
namespace {

// The cases drive the lookout and saboteur behaviours by hand, without planning or running them.
// They assign a custom behaviour to the bed's character, call the cost functions, enter, update
// and exit directly, then read the outcome from the character's flags, deadline and `ai_info`. The
// saboteur fixture further down derives from this one and shares its object maker, action lookup
// and teardown.
class lookout_test : public behaviour_bed::thinker_test {
 protected:
  // Cases overwrite shared hooks and services, so both are reset here; a lambda left behind would
  // still answer in later tests.
  void TearDown() override {
    population_spawn_hooks_reset();
    interface_services_reset();
    thinker_test::TearDown();
  }
  // The position is relative to the bed's origin. Failure is reported without ending the test and
  // null is returned, so callers must assert on the pointer themselves.
  object* make(const char* type, vector3 at) {
    prop_block block;
    object* o = nullptr;
    // A spawn node needs a character group: any name is one.
    population_spawn_hooks_get().character_group_find = [](const char*, character_spawn_group* out) {
      *out = character_spawn_group{};
      return true;
    };
    // The object is created only if both block steps succeed, but the block is freed either way.
    if (prop_block_make_transform(origin_ + at, &block, matrix33{}, nullptr) &&
        prop_block_add_string("any", &block, pk_spawn_set))
      o = object_create(w_, object_type_id(type), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    EXPECT_NE(o, nullptr) << type << ": " << thread_scratch_text();
    return o;
  }
  ai_action* action(const char* class_name) { return const_cast<ai_action*>(action_named(class_name)); }
};

TEST_F(lookout_test, a_lookout_watches_from_the_far_side_and_gives_up_back_to_its_spawn_node) {
  object* node = make("object_npc_spawn_node", {0.0f, 0.0f, -10.0f});
  object* post = make("navpoint", {});
  ASSERT_TRUE(node && post);
  // The creator link is how giving up finds its way back: this node's handle is expected as
  // `despawn_object` below.
  n_->creator = node->handle;
  ai_action* lookout = action("vururedo_lookout_action");
  ASSERT_TRUE(custom_behaviour_assign(n_, CUSTOM_KIND_LOOKOUT, post->handle, 0, -1));
  EXPECT_EQ(lookout->base_cost(n_, ai_goal_context{}), LOOKOUT_COST);
  // The failed enter also clears the assignment, so each row below has to assign the lookout
  // again.
  EXPECT_EQ(lookout->enter(n_, nullptr), AI_STATUS_FAILED) << "no player: it gives up";
  EXPECT_EQ(n_->ai_info->scripted_mode, CUSTOM_KIND_NONE);

  // The node lies to -z of the post: the far side is +z.
  struct watch_case {
    vector3 player;
    int32_t distance;
    bool threat;
    int status;
  };
  // Each failing row breaks one condition only. In the second row the player is about 30.1 m away,
  // beyond 20, and about 6 degrees off the line from node through post. The side row uses distance
  // 0, so only its angle can fail, and the last row stands where it would pass but for the threat.
  const watch_case cases[] = {
      {{0.0f, 0.0f, 1.0f}, 0, false, AI_STATUS_RUNNING},    // parameter 0: any distance is far enough
      {{3.0f, 0.0f, 30.0f}, 20, false, AI_STATUS_RUNNING},  // far, and on the far side
      {{0.0f, 0.0f, 15.0f}, 20, false, AI_STATUS_DONE},     // within its distance
      {{30.0f, 0.0f, 0.0f}, 0, false, AI_STATUS_DONE},      // off to the side (90 degrees)
      {{0.0f, 0.0f, 30.0f}, 0, true, AI_STATUS_DONE},       // shot at
  };
  for (const watch_case& c : cases) {
    // The order matters: the request with -1 drops the deadline left by an earlier row, then the
    // flag it raised is cleared, because a character already leaving is left alone when the
    // lookout gives up.
    ai_request_despawn(n_, -1, OBJECT_HANDLE_NONE);
    ai_npc_flag_set(n_, AI_NF_DESPAWN_REQUESTED, false);
    player* p = local_player(c.player);
    ASSERT_NE(p, nullptr);
    ai_awareness_entry* threat = c.threat ? know(n_, p, AI_AW_SHOT_AT) : nullptr;
    ASSERT_TRUE(custom_behaviour_assign(n_, CUSTOM_KIND_LOOKOUT, post->handle, c.distance, -1));
    ASSERT_EQ(lookout->enter(n_, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(lookout->update(n_), c.status) << c.player.x << " " << c.player.z;
    // The second update shows that the outcome holds, and lets the counter check below prove that
    // the cry is not repeated.
    EXPECT_EQ(lookout->update(n_) == AI_STATUS_RUNNING, c.status == AI_STATUS_RUNNING) << "and it stays so";
    const bool gave_up = c.status == AI_STATUS_DONE;
    EXPECT_EQ(n_->ai_info->scripted_mode == CUSTOM_KIND_NONE, gave_up);
    EXPECT_EQ(ai_npc_flag_get(n_, AI_NF_DESPAWN_REQUESTED), gave_up);
    if (gave_up) {
      EXPECT_EQ(n_->ai_info->custom.despawn_object, node->handle);
      EXPECT_NEAR(timestamp_time_left(n_->despawn_deadline), LOOKOUT_DESPAWN_MS, 1);
    } else {
      EXPECT_EQ(n_->ai_info->custom.counter, 1) << "at its post: the battle cry once";
    }
    // The rows share one character, so the threat and the local player must go before the next
    // row.
    if (threat) ai_awareness_remove_entry(aw(n_), threat);
    player_set_local(nullptr);
  }
}

TEST_F(lookout_test, giving_up_keeps_a_nearer_deadline_and_a_character_already_leaving) {
  ASSERT_TRUE(ai_request_despawn(n_, 5000, OBJECT_HANDLE_NONE));
  lookout_give_up(n_);
  EXPECT_NEAR(timestamp_time_left(n_->despawn_deadline), 5000, 1) << "already leaving: left as it is";
  // Only the flag is cleared and the 5 s deadline stays armed. The second call therefore does make
  // the request, but keeps 5 s because it is nearer than 20 s.
  ai_npc_flag_set(n_, AI_NF_DESPAWN_REQUESTED, false);
  lookout_give_up(n_);
  EXPECT_NEAR(timestamp_time_left(n_->despawn_deadline), 5000, 1) << "a deadline within 20 s is kept";
  EXPECT_TRUE(ai_npc_flag_get(n_, AI_NF_DESPAWN_REQUESTED));
}

// Starts with the site 0.5 m away, inside the 0.7 m reach, a rifle in hand and one bomb carried.
class saboteur_test : public lookout_test {
 protected:
  void SetUp() override {
    lookout_test::SetUp();
    site_ = make("navpoint", {0.0f, 0.0f, 0.5f});
    ASSERT_NE(site_, nullptr);
    weapon* w = arm(n_, "rifle");
    ASSERT_NE(w, nullptr);
    bomb_info_.name = SABOTEUR_BOMB_ITEM;
    // The inventory's first item is turned into the bomb in place. Its info points into this
    // fixture, so it is valid only while the fixture lives.
    n_->inventory->info = &bomb_info_;
    n_->inventory->count = 1;
    ASSERT_TRUE(custom_behaviour_assign(n_, CUSTOM_KIND_PLANT_BOMB, site_->handle, -1, -1));
  }
  object* site_ = nullptr;
  inventory_item_info bomb_info_;
};

TEST_F(saboteur_test, at_its_site_it_needs_no_effective_weapon_and_away_from_it_only_a_holstering_plan_walks) {
  ai_action* go = action("saboteur_goto_action");
  ai_action* plant = action("saboteur_bomb_action");
  int32_t count = 0;
  ASSERT_NE(saboteur_bomb(n_, &count), nullptr);
  EXPECT_EQ(count, 1);
  ai_step_context step;
  ai_world_state needed = ai_world_state_of({WS_WEAPON_EFFECTIVE});
  // At the site the walk costs nothing and strikes the effective weapon from the needs passed in.
  EXPECT_EQ(go->plan_cost(step, needed, n_, ai_goal_context{}, nullptr), 0) << "within 0.7 m";
  EXPECT_FALSE(ai_world_state_has(needed, WS_WEAPON_EFFECTIVE));
  ai_world_state plant_needs;
  EXPECT_EQ(plant->plan_cost(step, plant_needs, n_, ai_goal_context{}, nullptr), SABOTEUR_COST);
  EXPECT_FALSE(ai_world_state_has(plant_needs, WS_WEAPON_HOLSTERED));

  // The site is moved, not the character: 5 m is outside the reach, so the walk now has a real
  // cost.
  site_->position = n_->position + vector3{0.0f, 0.0f, 5.0f};
  ai_plan_node later;
  EXPECT_EQ(go->plan_cost(step, needed, n_, ai_goal_context{}, &later), -1) << "no holstering after it";
  // The walk looks at the node passed as `later`: without the holstered fact there it refuses with
  // -1, with it the same call is accepted.
  ai_world_state_set(later.accumulated, WS_WEAPON_HOLSTERED);
  EXPECT_EQ(go->plan_cost(step, needed, n_, ai_goal_context{}, &later), SABOTEUR_COST);
  EXPECT_EQ(plant->plan_cost(step, plant_needs, n_, ai_goal_context{}, nullptr), SABOTEUR_COST);
  EXPECT_TRUE(ai_world_state_has(plant_needs, WS_WEAPON_HOLSTERED));
}

TEST_F(saboteur_test, a_bomb_taken_mid_walk_clears_the_assignment) {
  ai_action* go = action("saboteur_goto_action");
  site_->position = n_->position + vector3{0.0f, 0.0f, 5.0f};
  // The count stays 1; without its info the item no longer passes for a bomb.
  n_->inventory->info = nullptr;  // the bomb is gone
  // The tally runs on across tests, so only the difference is compared.
  const int before = saboteurs_disarmed();
  EXPECT_EQ(go->update(n_), AI_STATUS_FAILED);
  EXPECT_EQ(n_->ai_info->scripted_mode, CUSTOM_KIND_NONE) << "back to its ordinary goals";
  EXPECT_EQ(saboteurs_disarmed() - before, 1);
  ai_step_context step;
  ai_world_state needed;
  EXPECT_EQ(action("saboteur_bomb_action")->plan_cost(step, needed, n_, ai_goal_context{}, nullptr), -1);
}

// Global so that the captureless lambda below can write to it; the test resets it before use.
object_handle g_icon_removed = OBJECT_HANDLE_NONE;

TEST_F(saboteur_test, a_planted_bomb_clears_the_assignment_the_mark_and_the_map_icon) {
  interface_services_get().ai_map_icon_remove = [](object_handle owner) { g_icon_removed = owner; };
  g_icon_removed = OBJECT_HANDLE_NONE;
  n_->npc_flags[2] |= NPC_F2_MAP_ICON;
  ai_action* plant = action("saboteur_bomb_action");
  ASSERT_EQ(plant->enter(n_, nullptr), AI_STATUS_DONE);
  // Enter notes how many bombs are carried, 1 here.
  EXPECT_EQ(n_->ai_info->custom.bomb_count, 1);
  plant->update(n_);
  EXPECT_EQ(n_->ai_info->scripted_mode, CUSTOM_KIND_PLANT_BOMB) << "the bomb is still carried";
  const int planted = saboteur_bombs_planted();
  // The bomb is removed by hand between update and exit. With 0 carried against the 1 noted on
  // entry, exit counts one planted and clears the assignment, the flag and the icon.
  n_->inventory->count = 0;  // it left the hand
  plant->exit(n_, nullptr);
  EXPECT_EQ(n_->ai_info->scripted_mode, CUSTOM_KIND_NONE);
  EXPECT_EQ(saboteur_bombs_planted() - planted, 1);
  EXPECT_EQ(g_icon_removed, n_->handle);
  EXPECT_EQ(n_->npc_flags[2] & NPC_F2_MAP_ICON, 0u);
}

}  // namespace
}  // namespace lookout_cases
