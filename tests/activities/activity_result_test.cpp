// How a modal activity ends before the player, in the bed: the failure reasons' messages, one
// result popup at a time, the popup's retry (the node pending behind a checkpoint and its reload)
// and continue through the kinds' callbacks, the interface's stand-in that answers continue after
// its frames and the console's "activity_popup retry", and the local player's death that a current
// modal activity takes as its failure.
#include "activities/activity_result.h"

#include <gtest/gtest.h>

#include <vector>

#include "activities/activity_manager.h"
#include "activities/ui_services.h"
#include "app/level_flow.h"
#include "app/match_state.h"
#include "app/mission_flow.h"
#include "base/console.h"
#include "characters/player.h"
#include "characters/player_pool.h"
#include "tests/activities/activity_bed.h"
#include "ui/activity_popup.h"

namespace activity_testing {
namespace {

std::vector<activity_result_popup>* g_shown = nullptr;
void shown(const activity_result_popup* request) {
  if (g_shown) g_shown->push_back(*request);
}

int g_continued = 0;
void continued() { ++g_continued; }

std::vector<bool>* g_results = nullptr;
void result(bool success) {
  if (g_results) g_results->push_back(success);
}

class activity_result : public activity_bed {
 protected:
  void SetUp() override {
    activity_bed::SetUp();
    activity_popup_callbacks_reset();
    activity_popup_clear();
    level_flags() = 0;
    level_second_flags() = 0;
    g_shown = &shown_;
    g_results = &results_;
    g_continued = 0;
    activities_ui_services_get().result_popup_show = shown;
  }
  void TearDown() override {
    g_shown = nullptr;
    g_results = nullptr;
    for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) activity_result_function_set(type, nullptr);
    activity_popup_callbacks_reset();
    activity_popup_clear();
    level_flags() = 0;
    level_second_flags() = 0;
    if (player_) {
      player_forget_local();
      player_pool_free(player_);
    }
    activity_bed::TearDown();
  }

  // A modal activity of the type loaded at the bed's node, made Ready and, when asked, run to be
  // the current one.
  test_modal* at_node(int type, bool current) {
    test_modal* a = modal(type);
    EXPECT_TRUE(a->load(node(), DISTRICT_HILLS));
    frames(1);
    EXPECT_EQ(a->s.state, ACTIVITY_STATE_READY);
    if (current) {
      EXPECT_TRUE(a->start());
      frames(1);
      EXPECT_TRUE(a->is_current());
    }
    return a;
  }
  // A living local player.
  player* local_player() {
    player_ = player_pool_alloc();
    if (!player_) return nullptr;
    player_->hit_points = 100.0f;
    player_set_local(player_);
    return player_;
  }
  bool checkpoint_asked() const {
    return (level_flags() & LEVEL_FLAG_CHECKPOINT_PENDING) && (level_second_flags() & LEVEL_FLAG2_RELOAD);
  }

  std::vector<activity_result_popup> shown_;
  std::vector<bool> results_;
  player* player_ = nullptr;
};

TEST_F(activity_result, each_reason_gives_its_message_and_3_and_those_outside_2_to_12_give_none) {
  const struct {
    int32_t reason;
    const char* message;
  } cases[] = {{-1, nullptr},
               {0, nullptr},
               {1, nullptr},
               {2, "MENU_YOU_DIED"},
               {3, nullptr},
               {4, "ACTIVITY_FAIL_OUT_OF_TIME"},
               {5, "ACTIVITY_FAIL_AWAY_FROM_VEH"},
               {6, "ACTIVITY_FAIL_VEH_DESTROYED"},
               {7, "ACTIVITY_FAIL_VEH_ESCAPED"},
               {8, "ACTIVITY_FAIL_LEFT_AREA"},
               {9, "ACTIVITY_FAIL_OUT_OF_AMMO"},
               {10, "ACTIVITY_FAIL_HOSTAGES_DEAD"},
               {11, "ACTIVITY_FAIL_BUILDING_DESTROYED"},
               {12, "ACTIVITY_FAIL_DAMAGE"},
               {13, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    if (c.message)
      EXPECT_STREQ(activity_fail_message(c.reason), c.message);
    else
      EXPECT_EQ(activity_fail_message(c.reason), nullptr);
    // The popup of that reason is raised all the same, with its message or none.
    activity_manager().fail_reason = c.reason;
    ASSERT_TRUE(activity_failure_popup(ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY));
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.back().message, activity_fail_message(c.reason));
    EXPECT_EQ(shown_.back().mode, ACTIVITY_POPUP_FAILURE);
    EXPECT_TRUE(activity_popup_answer(ACTIVITY_POPUP_ANSWER_CONTINUE));
    EXPECT_EQ(activity_manager().fail_reason, ACTIVITY_FAIL_NONE) << "the closed popup resets the reason";
  }
}

TEST_F(activity_result, a_failure_while_a_popup_is_pending_raises_no_second_one) {
  activity_manager().fail_reason = ACTIVITY_FAIL_LEFT_AREA;
  ASSERT_TRUE(activity_failure_popup(ACTIVITY_AREA_DEFENSE, ACTIVITY_POPUP_AREA_DEFENSE));
  const activity_result_popup& r = activity_result_popup_get();
  EXPECT_TRUE(r.pending);
  EXPECT_EQ(r.activity, ACTIVITY_AREA_DEFENSE);
  EXPECT_EQ(r.kind, ACTIVITY_POPUP_AREA_DEFENSE);
  EXPECT_EQ(r.mode, ACTIVITY_POPUP_FAILURE);
  EXPECT_FALSE(r.option_flag);
  EXPECT_STREQ(r.message, "ACTIVITY_FAIL_LEFT_AREA");
  // The second failure and a success are refused and leave the first request as it was.
  activity_manager().fail_reason = ACTIVITY_FAIL_OUT_OF_TIME;
  EXPECT_FALSE(activity_failure_popup(ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY));
  EXPECT_FALSE(activity_success_popup(ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY));
  EXPECT_EQ(r.activity, ACTIVITY_AREA_DEFENSE);
  EXPECT_STREQ(r.message, "ACTIVITY_FAIL_LEFT_AREA");
  EXPECT_EQ(shown_.size(), 1u) << "the interface was handed one popup";
  // Once answered a success may come, without a message; a kind outside 0..9 is refused.
  ASSERT_TRUE(activity_popup_answer(ACTIVITY_POPUP_ANSWER_CONTINUE));
  EXPECT_FALSE(activity_popup_answer(ACTIVITY_POPUP_ANSWER_CONTINUE)) << "nothing waits";
  EXPECT_FALSE(activity_success_popup(ACTIVITY_DELIVERY, ACTIVITY_POPUP_KINDS));
  EXPECT_FALSE(activity_success_popup(ACTIVITY_DELIVERY, -1));
  ASSERT_TRUE(activity_success_popup(ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY));
  EXPECT_EQ(r.mode, ACTIVITY_POPUP_SUCCESS);
  EXPECT_EQ(r.message, nullptr);
  EXPECT_EQ(shown_.size(), 2u);
}

// Retry makes the requester's node pending behind a checkpoint and its reload; the manager takes
// the node up only once both are done. Kinds without a retry of the request's mode do nothing.
TEST_F(activity_result, retry_makes_the_node_pending_behind_a_checkpoint_and_its_reload) {
  test_modal* a = at_node(ACTIVITY_DELIVERY, false);
  const struct {
    int32_t type;
    int32_t kind;
    bool success;
    bool retried;
  } cases[] = {{ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY, false, true},
               {ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY, true, true},
               {ACTIVITY_DELIVERY, ACTIVITY_POPUP_HOUSE_ARREST, true, false},
               {ACTIVITY_DELIVERY, 0, false, false},
               {ACTIVITY_HOUSE_ARREST, ACTIVITY_POPUP_HOUSE_ARREST, false, false}};  // no node of its own
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.success ? " success" : " failure"));
    activity_manager().pending_node = OBJECT_HANDLE_NONE;
    level_flags() = 0;
    level_second_flags() = 0;
    ASSERT_TRUE(c.success ? activity_success_popup(c.type, c.kind) : activity_failure_popup(c.type, c.kind));
    ASSERT_TRUE(activity_popup_answer(ACTIVITY_POPUP_ANSWER_RETRY));
    EXPECT_FALSE(activity_result_popup_get().pending);
    EXPECT_EQ(activity_manager().pending_node, c.retried ? a->s.node : OBJECT_HANDLE_NONE);
    EXPECT_EQ(checkpoint_asked(), c.retried);
  }
  // The pending node waits through frames while the checkpoint and its reload are asked for.
  const int asked = activity_manager().nodes_asked;
  ASSERT_TRUE(activity_failure_popup(ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY));
  ASSERT_TRUE(activity_popup_answer(ACTIVITY_POPUP_ANSWER_RETRY));
  ASSERT_TRUE(checkpoint_asked());
  frames(3);
  EXPECT_EQ(activity_manager().pending_node, a->s.node);
  EXPECT_EQ(activity_manager().nodes_asked, asked);
  level_flags() &= ~LEVEL_FLAG_CHECKPOINT_PENDING;
  frames(1);
  EXPECT_EQ(activity_manager().nodes_asked, asked) << "the reload is still to come";
  level_second_flags() &= ~LEVEL_FLAG2_RELOAD;
  frames(1);
  EXPECT_EQ(activity_manager().pending_node, OBJECT_HANDLE_NONE);
  EXPECT_EQ(activity_manager().nodes_asked, asked + 1);
  EXPECT_EQ(activity_manager().last_node_asked, a->s.node);
}

TEST_F(activity_result, the_raids_retry_at_the_ready_raid_and_the_option_flag_holds_the_callbacks) {
  test_modal* raid = at_node(ACTIVITY_RAID_ATTACK, false);
  ASSERT_TRUE(activity_failure_popup(ACTIVITY_RAID_DEFEND, ACTIVITY_POPUP_RAID_DEFEND));
  ASSERT_TRUE(activity_popup_answer(ACTIVITY_POPUP_ANSWER_RETRY));
  EXPECT_EQ(activity_manager().pending_node, raid->s.node) << "the node of whichever raid is Ready";
  // With the option flag set the request closes and no callback runs.
  activity_manager().pending_node = OBJECT_HANDLE_NONE;
  ASSERT_TRUE(activity_failure_popup(ACTIVITY_RAID_ATTACK, ACTIVITY_POPUP_RAID_ATTACK));
  activity_result_popup_get().option_flag = true;
  ASSERT_TRUE(activity_popup_answer(ACTIVITY_POPUP_ANSWER_RETRY));
  EXPECT_FALSE(activity_result_popup_get().pending);
  EXPECT_EQ(activity_manager().pending_node, OBJECT_HANDLE_NONE);
}

// Continue ends the requester while the local player lives: a failure cancels it, a success
// finishes it; a dead player's continue leaves it running.
TEST_F(activity_result, continue_ends_the_requester_while_the_local_player_lives) {
  player* p = local_player();
  ASSERT_NE(p, nullptr);
  const struct {
    bool success;
    bool alive;
    int finishes;
    int cancels;
  } cases[] = {{false, true, 0, 1}, {true, true, 1, 0}, {false, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.success ? "success" : "failure") << (c.alive ? " alive" : " dead"));
    test_modal* a = at_node(ACTIVITY_VEHICLE_RAIL, true);
    p->hit_points = c.alive ? 100.0f : 0.0f;
    ASSERT_TRUE(c.success ? activity_success_popup(ACTIVITY_VEHICLE_RAIL, ACTIVITY_POPUP_RIDING_SHOTGUN)
                          : activity_failure_popup(ACTIVITY_VEHICLE_RAIL, ACTIVITY_POPUP_RIDING_SHOTGUN));
    ASSERT_TRUE(activity_popup_answer(ACTIVITY_POPUP_ANSWER_CONTINUE));
    EXPECT_EQ(a->calls[OP_FINISH], c.finishes);
    EXPECT_EQ(a->calls[OP_CANCEL], c.cancels);
    EXPECT_EQ(a->s.state, c.alive ? ACTIVITY_STATE_SHUTDOWN : ACTIVITY_STATE_RUNNING);
    a->cancel();
    activity_manager().current_modal = ACTIVITY_NONE;
    a->s.cooldown.value = 0;
  }
}

// The interface's stand-in answers continue ACTIVITY_POPUP_FRAMES frames after the request; the
// console's "activity_popup retry" answers retry at once.
TEST_F(activity_result, the_stand_in_popup_continues_after_its_frames_and_the_console_retries) {
  activities_ui_services_get().result_popup_show = activity_popup_show;
  ASSERT_TRUE(activity_popup_callbacks_set(ACTIVITY_POPUP_DELIVERY, {nullptr, nullptr, continued}));
  activity_manager().fail_reason = ACTIVITY_FAIL_OUT_OF_TIME;
  ASSERT_TRUE(activity_failure_popup(ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY));
  EXPECT_STREQ(activity_popup_last().message, "ACTIVITY_FAIL_OUT_OF_TIME");
  EXPECT_EQ(activity_popup_last().shown, 1);
  for (int frame = 1; frame < ACTIVITY_POPUP_FRAMES; ++frame) activity_popup_frame();
  EXPECT_TRUE(activity_result_popup_get().pending);
  EXPECT_EQ(g_continued, 0);
  activity_popup_frame();
  EXPECT_FALSE(activity_result_popup_get().pending);
  EXPECT_FALSE(activity_popup_last().waiting);
  EXPECT_EQ(g_continued, 1);
  activity_popup_frame();
  EXPECT_EQ(g_continued, 1) << "answered once";

  activity_popup_callbacks_reset();
  ASSERT_TRUE(activity_popup_console_register());
  test_modal* a = at_node(ACTIVITY_DELIVERY, false);
  EXPECT_TRUE(console_execute("activity_popup retry"));
  EXPECT_EQ(activity_manager().pending_node, OBJECT_HANDLE_NONE) << "no popup waits";
  ASSERT_TRUE(activity_failure_popup(ACTIVITY_DELIVERY, ACTIVITY_POPUP_DELIVERY));
  EXPECT_TRUE(console_execute("activity_popup retry"));
  EXPECT_FALSE(activity_result_popup_get().pending);
  EXPECT_FALSE(activity_popup_last().waiting);
  EXPECT_EQ(activity_manager().pending_node, a->s.node);
  EXPECT_TRUE(checkpoint_asked());
}

// The local player's death outside missions and multiplayer: the current modal activity takes it
// as reason 2 and its result function runs once with a failure, which excuses the death from its
// morale change (ai/campaign/morale_control.h); with no current activity, in a mission or in a
// match nothing is taken.
TEST_F(activity_result, the_players_death_fails_the_current_activity_and_is_excused) {
  const struct {
    const char* what;
    bool current;
    bool mission;
    bool match;
    bool taken;
  } cases[] = {{"current activity", true, false, false, true},
               {"no current activity", false, false, false, false},
               {"in a mission", true, true, false, false},
               {"in a match", true, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    results_.clear();
    activity_manager().fail_reason = ACTIVITY_FAIL_NONE;
    test_modal* a = at_node(ACTIVITY_DEMOLITIONS_MASTER, c.current);
    ASSERT_TRUE(activity_result_function_set(ACTIVITY_DEMOLITIONS_MASTER, result));
    mission_flow.running_mission = c.mission ? 0 : -1;
    if (c.match) g_multi_match.network_mode = 1;
    activity_player_died();
    g_multi_match = multi_match_state{};
    mission_flow.running_mission = -1;
    EXPECT_EQ(activity_manager().fail_reason, c.taken ? ACTIVITY_FAIL_PLAYER_DIED : ACTIVITY_FAIL_NONE);
    EXPECT_EQ(results_, c.taken ? std::vector<bool>{false} : std::vector<bool>{});
    EXPECT_EQ(activity_excuses_death(), c.taken);
    a->cancel();
    activity_manager().current_modal = ACTIVITY_NONE;
  }
}

}  // namespace
}  // namespace activity_testing
