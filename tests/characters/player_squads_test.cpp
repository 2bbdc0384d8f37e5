// The player's ally squads: recruiting up to four, the distance rules with their warnings and
// messages, and VIP members.
#include <gtest/gtest.h>

#include <string>

#include "base/message.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_squads.h"
#include "characters/script_services.h"
#include "characters/teams.h"
#include "characters/ui_services.h"
#include "tests/characters/human_movement_fixture.h"

namespace {

int g_joined = 0;

class player_squads_test : public human_movement_test {
 protected:
  void SetUp() override {
    human_movement_test::SetUp();
    character_ai_services_reset();
    character_script_services_reset();
    character_ui_services_reset();
    g_joined = 0;
    character_script_services_get().script_event_joined = [](object_handle) { ++g_joined; };
    player_create_ally_squads();
    p_ = static_cast<player*>(make_player());
    p_->team = 1;
    vip_info_.name = "Commander";
    vip_info_.flags = CHARACTER_VIP;
  }
  void TearDown() override {
    player_ally_squads_clear();
    character_ai_services_reset();
    character_script_services_reset();
    character_ui_services_reset();
    human_movement_test::TearDown();
  }
  // An allied character `distance` metres from the player.
  npc* ally(object_handle handle, float distance, bool vip = false) {
    npc* n = static_cast<npc*>(make_npc(handle));
    n->team = 1;
    n->position = {distance, 0.0f, 0.0f};
    if (vip) n->info = &vip_info_;
    return n;
  }
  std::string check(int which = 0) {
    msg_set("%s", "");
    player_ally_squad_check_distances(p_, which);
    return thread_scratch_text();
  }

  player* p_ = nullptr;
  character_info vip_info_;
};

TEST_F(player_squads_test, a_fifth_recruit_is_refused_and_a_member_is_not_moved_between_squads) {
  for (int i = 0; i < 5; ++i) player_ally_squad_add(p_, ally(0x7100 + i, 10.0f));
  EXPECT_EQ(player_ally_squad(0)->count, SQUAD_MEMBERS_MAX);
  EXPECT_EQ(g_joined, SQUAD_MEMBERS_MAX);
  EXPECT_FALSE(player_ally_squad_has_room(p_));
  npc* member = npc_from_handle(0x7100);
  player_ally_squad_add_second(p_, member);
  EXPECT_EQ(player_ally_squad(1)->count, 0) << "already in the player's first squad";
  EXPECT_TRUE(member->npc_flags[0] & NPC_F0_IN_PLAYER_SQUAD);
  npc* enemy = ally(0x7200, 10.0f);
  enemy->team = 2;
  team_set_attitude(1, ATTITUDE_HOSTILE, 2);
  player_ally_squad_add_second(p_, enemy);
  EXPECT_EQ(player_ally_squad(1)->count, 0) << "not friendly";
  team_attitudes_reset();
  player_ally_squad_remove(p_, member);
  EXPECT_EQ(player_ally_squad(0)->count, SQUAD_MEMBERS_MAX - 1);
  EXPECT_STREQ(thread_scratch_text(), "An ally has left your squad.");
}

TEST_F(player_squads_test, distance_rules_leave_behind_warn_once_and_spare_far_newcomers_and_vips) {
  npc* far_newcomer = ally(0x7100, 200.0f);
  player_ally_squad_add(p_, far_newcomer);
  EXPECT_EQ(check(), "Hold on - an ally is on the way!");
  for (int i = 0; i < 3; ++i) check();
  EXPECT_EQ(player_ally_squad(0)->count, 1) << "never within 75 m: never left behind";

  far_newcomer->position = {70.0f, 0.0f, 0.0f};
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
  for (const auto& s : steps) {
    far_newcomer->position = {s.distance, 0.0f, 0.0f};
    EXPECT_EQ(check(), s.message) << s.distance;
    EXPECT_EQ((far_newcomer->npc_flags[1] & NPC_F1_BEHIND_WARNED) != 0, s.warned) << s.distance;
  }
  EXPECT_EQ(player_ally_squad(0)->count, 0);

  npc* vip = ally(0x7101, 10.0f, true);
  player_ally_squad_add(p_, vip);
  EXPECT_EQ(check(), "Commander has joined your squad.");
  for (float distance : {110.0f, 500.0f}) {
    vip->position = {distance, 0.0f, 0.0f};
    EXPECT_EQ(check(), "") << distance;
  }
  EXPECT_EQ(player_ally_squad(0)->count, 1) << "a VIP is never left behind";
  EXPECT_FALSE(p_->player_flags & PLAYER_F_BEHIND_WARNING);
}

TEST_F(player_squads_test, two_members_joining_in_one_check_give_no_join_message_and_dismissal_releases) {
  player_ally_squad_add(p_, ally(0x7100, 10.0f));
  player_ally_squad_add(p_, ally(0x7101, 20.0f));
  EXPECT_EQ(check(), "");
  EXPECT_TRUE(npc_from_handle(0x7100)->npc_flags[1] & NPC_F1_ANNOUNCED);
  player_ally_squads_dismiss(p_);
  EXPECT_EQ(player_ally_squad(0)->count, 0);
  EXPECT_TRUE(npc_from_handle(0x7101)->npc_flags[2] & NPC_F2_SQUAD_RELEASED);
  EXPECT_FALSE(npc_from_handle(0x7101)->npc_flags[0] & NPC_F0_IN_PLAYER_SQUAD);
}

}  // namespace
