// The player's ally squads: recruiting up to four, the distance rules with their warnings and
// messages, and VIP members.
#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_squads.h"
#include "characters/teams.h"
#include "services/script_services.h"
#include "tests/characters/damage_fixture.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_hooks.h"

namespace {

// The hook that raises this count is a lambda without captures, so the count cannot be a member of
// the fixture; SetUp puts it back to 0 for each test.
int g_joined = 0;

// The local player with its two ally squads, squad objects of the "player_ally_squad" definition
// in a loaded zone; the allies are npcs placed along the x axis from the player.
class player_squads_test : public damage_testing::damage_world_test {
 protected:
  // The order matters. The hooks go in before any squad exists, the definition is loaded before
  // player_create_ally_squads needs it, and the player is made local before its squads are
  // created. Every test therefore starts with two empty squads.
  void SetUp() override {
    damage_testing::damage_world_test::SetUp();
    squad_object_hooks_reset();
    script_services_reset();
    g_joined = 0;
    script_services_get().script_event_joined = [](object_handle) { ++g_joined; };
    squad_object_hooks& hooks = squad_object_hooks_get();
    hooks.player_ally_squads = player_ally_squads_of;
    hooks.ally_member_lost = player_ally_member_lost;
    // A handle that resolves to an npc is always reported alive, whatever its health. A test that
    // wants a member lost has to call squad_member_lost itself.
    hooks.member = [](object_handle h, squad_member_view* out) {
      const npc* n = npc_from_handle(h);
      if (!n) return false;
      *out = squad_member_view{};
      out->npc = out->alive = true;
      out->position = n->position;
      return true;
    };
    squad_tables_clear();
    // A member count of 0 makes the squads start empty, so the counts checked in the tests are of
    // recruits only.
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>player_ally_squad</Name><team_name>Korid</team_name>"
        "<member_count>0</member_count></Squads></Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
    // Taken before the player's squads are created, so a test can expect exactly this number plus
    // two, however many squad objects were already in use.
    squads_at_start_ = world_class_objects_used("object_squad");
    p_ = make_player();
    player_set_local(p_);
    player_create_ally_squads();
    vip_info_.name = "Commander";
    vip_info_.flags = CHARACTER_VIP;
  }
  // The squads are cleared while the player, the definitions and the hooks they were made with are
  // still in place; the base fixture goes last because SetUp ran it first.
  void TearDown() override {
    player_ally_squads_clear();
    player_set_local(nullptr);
    squad_tables_clear();
    squad_object_hooks_reset();
    script_services_reset();
    damage_testing::damage_world_test::TearDown();
  }
  // An allied character `distance` metres from the player.
  npc* ally(float distance, bool vip = false) {
    // The distance is used as an absolute x coordinate here, whereas move() measures from the
    // player's current position. Use move() once the player itself has been moved.
    npc* n = make_npc({distance, 0.0f, 0.0f});
    n->team = 1;
    if (vip) n->info = &vip_info_;
    return n;
  }
  std::string check(int which = 0) {
    // The message text is shared and keeps its last value. Emptying it first means that an empty
    // answer proves this check wrote no message.
    msg_set("%s", "");
    player_ally_squad_check_distances(p_, which);
    return thread_scratch_text();
  }
  void move(npc* n, float distance) { n->position = p_->position + vector3{distance, 0.0f, 0.0f}; }

  player* p_ = nullptr;
  int squads_at_start_ = 0;
  character_info vip_info_;
};

TEST_F(player_squads_test, the_two_squads_are_squad_objects_owned_by_the_player) {
  ASSERT_EQ(world_class_objects_used("object_squad"), squads_at_start_ + 2);
  for (int which = 0; which < 2; ++which) {
    const object_squad* s = player_ally_squad(which);
    ASSERT_NE(s, nullptr) << which;
    EXPECT_EQ(s->handle, p_->ally_squads[which]);
    EXPECT_STREQ(s->definition->name, PLAYER_ALLY_SQUAD_DEFINITION);
    EXPECT_TRUE(s->squad_flags & SQUAD_PLAYER_ALLY);
    EXPECT_EQ(squad_get_owning_player(s), p_->handle);
    EXPECT_EQ(squad_get_team(s), p_->team);
  }
  // A second call must find the existing squads and add nothing: the count stays at the baseline
  // plus two.
  player_create_ally_squads();
  EXPECT_EQ(world_class_objects_used("object_squad"), squads_at_start_ + 2) << "made once";
  player_ally_squads_clear();
  // Clearing the squads does not by itself settle the object count; the pending work of the world
  // is run before the count is compared with the baseline.
  world_run_pending(w_, 1);
  EXPECT_EQ(world_class_objects_used("object_squad"), squads_at_start_);
  EXPECT_EQ(player_ally_squad(0), nullptr);
  EXPECT_FALSE(player_ally_squad_has_room(p_));
}

TEST_F(player_squads_test, without_the_definition_the_player_has_no_squads) {
  // The existing squads go first and the definition after them, so that the next creation starts
  // from nothing and finds no definition to use. Recruiting must then leave the npc without a
  // squad rather than fail.
  player_ally_squads_clear();
  squad_tables_clear();
  player_create_ally_squads();
  EXPECT_EQ(player_ally_squad(0), nullptr);
  EXPECT_EQ(player_ally_squad(1), nullptr);
  npc* n = ally(10.0f);
  player_ally_squad_add(p_, n);
  EXPECT_FALSE(player_squad_has_member(n));
}

TEST_F(player_squads_test, an_emptied_squad_stays_for_new_recruits_and_waits_at_the_player) {
  npc* n = ally(10.0f);
  player_ally_squad_add(p_, n);
  EXPECT_TRUE(npc_in_player_ally_squad(n->handle));
  // The virtual flag follows the member count: clear while someone is in the squad, set again when
  // the last one leaves.
  EXPECT_FALSE(player_ally_squad(0)->squad_flags & SQUAD_VIRTUAL);
  player_ally_squad_remove(p_, n);
  object_squad* s = player_ally_squad(0);
  ASSERT_NE(s, nullptr) << "the last member's leaving does not destroy the player's squad";
  EXPECT_TRUE(s->squad_flags & SQUAD_VIRTUAL);
  EXPECT_FALSE(npc_in_player_ally_squad(n->handle));
  // The player moves 30 m along x while the squad is empty. The update has to carry the squad
  // along, as it has no members to take a position from.
  p_->position = p_->position + vector3{30.0f, 0.0f, 0.0f};
  player_ally_squads_update(p_);
  EXPECT_FLOAT_EQ(s->position.x, p_->position.x);
  player_ally_squad_add(p_, n);
  EXPECT_EQ(player_ally_squad(0)->member_count, 1);
}

TEST_F(player_squads_test, a_member_lost_by_the_squad_is_mourned_by_the_player) {
  npc* first = ally(10.0f);
  npc* second = ally(12.0f);
  player_ally_squad_add(p_, first);
  player_ally_squad_add(p_, second);
  msg_set("%s", "");
  // The loss is reported to the squad, not to the player. The ally_member_lost hook set in SetUp
  // links the two, and without it the message would not be expected.
  squad_member_lost(player_ally_squad(0), first->handle);
  EXPECT_STREQ(thread_scratch_text(), "An ally has just died!");
  EXPECT_EQ(player_ally_squad(0)->member_count, 1);
  squad_member_lost(player_ally_squad(0), second->handle);
  ASSERT_NE(player_ally_squad(0), nullptr);
  EXPECT_TRUE(player_ally_squad(0)->squad_flags & SQUAD_VIRTUAL);
}

TEST_F(player_squads_test, a_fifth_recruit_is_refused_and_a_member_is_not_moved_between_squads) {
  npc* first = nullptr;
  for (int i = 0; i < 5; ++i) {
    // The recruits stand at 10, 11, 12, 13 and 14 m, so distance gives no reason to refuse the
    // last one; only the full squad does. The joined event must not be raised for it either.
    npc* n = ally(10.0f + static_cast<float>(i));
    if (!first) first = n;
    player_ally_squad_add(p_, n);
  }
  EXPECT_EQ(player_ally_squad(0)->member_count, ALLY_SQUAD_MEMBERS_MAX);
  EXPECT_EQ(g_joined, ALLY_SQUAD_MEMBERS_MAX);
  EXPECT_FALSE(player_ally_squad_has_room(p_));
  npc* member = first;
  player_ally_squad_add_second(p_, member);
  EXPECT_EQ(player_ally_squad(1)->member_count, 0) << "already in the player's first squad";
  EXPECT_TRUE(member->npc_flags[0] & NPC_F0_IN_PLAYER_SQUAD);
  npc* enemy = ally(10.0f);
  enemy->team = 2;
  // The refusal is about attitude, so it is set explicitly before the attempt. It is reset
  // straight after, because the attitudes are shared state that the removal below should not run
  // under.
  team_set_attitude(1, ATTITUDE_HOSTILE, 2);
  player_ally_squad_add_second(p_, enemy);
  EXPECT_EQ(player_ally_squad(1)->member_count, 0) << "not friendly";
  team_attitudes_reset();
  player_ally_squad_remove(p_, member);
  EXPECT_EQ(player_ally_squad(0)->member_count, ALLY_SQUAD_MEMBERS_MAX - 1);
  EXPECT_STREQ(thread_scratch_text(), "An ally has left your squad.");
}

TEST_F(player_squads_test, distance_rules_leave_behind_warn_once_and_spare_far_newcomers_and_vips) {
  // At 200 m this ally is already past the 125 m limit at which a member is left behind. It is
  // spared only because it has not yet caught up with the player.
  npc* far_newcomer = ally(200.0f);
  player_ally_squad_add(p_, far_newcomer);
  EXPECT_EQ(check(), "Hold on - an ally is on the way!");
  for (int i = 0; i < 3; ++i) check();
  EXPECT_EQ(player_ally_squad(0)->member_count, 1) << "never within 75 m: never left behind";

  // Coming within 75 m once sets the caught-up flag. From then on the distance rules apply to this
  // member in full.
  move(far_newcomer, 70.0f);
  check();
  EXPECT_TRUE(far_newcomer->npc_flags[1] & NPC_F1_CAUGHT_UP);
  // Beyond the warning radius and within 125 m: warned once. Right after a warning the radius is
  // 90 m; at exactly the radius the member stays warned; closer in, the warning is re-armed.
  const struct {
    float distance;
    bool warned;
    const char* message;
  } steps[] = {{110.0f, true, "You are about to leave an ally behind."},
               {95.0f, true, ""},
               {100.0f, true, ""},
               {95.0f, false, ""},
               {110.0f, true, "You are about to leave an ally behind."},
               {130.0f, true, "You have left an ally behind."}};
  // The steps depend on each other and cannot be reordered. With a usual radius of 100 m, 110
  // warns; 95 is still outside the 90 m that holds for the next check; 100 is exactly the radius;
  // 95 is now inside and re-arms; 110 warns again; 130 is past 125 and removes the member.
  for (const auto& s : steps) {
    move(far_newcomer, s.distance);
    EXPECT_EQ(check(), s.message) << s.distance;
    EXPECT_EQ((far_newcomer->npc_flags[1] & NPC_F1_BEHIND_WARNED) != 0, s.warned) << s.distance;
  }
  EXPECT_EQ(player_ally_squad(0)->member_count, 0);

  npc* vip = ally(10.0f, true);
  player_ally_squad_add(p_, vip);
  EXPECT_EQ(check(), "Commander has joined your squad.");
  // 110 m would warn an ordinary member and 500 m would remove one. The VIP causes neither, and
  // the player's own warning flag ends up clear.
  for (float distance : {110.0f, 500.0f}) {
    move(vip, distance);
    EXPECT_EQ(check(), "") << distance;
  }
  EXPECT_EQ(player_ally_squad(0)->member_count, 1) << "a VIP is never left behind";
  EXPECT_FALSE(p_->player_flags & PLAYER_F_BEHIND_WARNING);
}

TEST_F(player_squads_test, two_members_joining_in_one_check_give_no_join_message_and_dismissal_releases) {
  npc* near = ally(10.0f);
  npc* farther = ally(20.0f);
  // Both join before the first check, so that check finds two newcomers at once and names neither.
  // They are still marked as announced, as the flag on the first one shows.
  player_ally_squad_add(p_, near);
  player_ally_squad_add(p_, farther);
  EXPECT_EQ(check(), "");
  EXPECT_TRUE(near->npc_flags[1] & NPC_F1_ANNOUNCED);
  // Dismissal does more than empty the squad: each npc's own flags have to change too, or it would
  // still count itself as a member.
  player_ally_squads_dismiss(p_);
  EXPECT_EQ(player_ally_squad(0)->member_count, 0);
  EXPECT_TRUE(farther->npc_flags[2] & NPC_F2_SQUAD_RELEASED);
  EXPECT_FALSE(farther->npc_flags[0] & NPC_F0_IN_PLAYER_SQUAD);
}

}  // namespace
