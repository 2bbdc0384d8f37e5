/*
 * Tests the gameplay state: the passes of its world update, its pause and its popup queue. The
 * fixture puts the state on the stack, and passes then write their number to g_ran when
 * game_state_process runs them. The numbers are chosen so that the right order reads as rising,
 * except where an added pass must land in the middle. Popups are followed through the state queue
 * and stack instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "shell_fixture.h"

namespace {

std::vector<std::string> g_ran;

template <int N>
void pass(float) {
  g_ran.push_back(std::to_string(N));
}
void physics_step(float) {
  g_ran.push_back("step");
  // Moves the fake clock on by 1500 us, which is exactly what the measured step duration must
  // show.
  shell_test::g_now_us += 1500;
}

class gameplay_state : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::reset_shell();
    g_ran.clear();
    ASSERT_TRUE(game_state_register_all());
    // Empty callbacks are enough to push these states. 16 is no popup; it serves as an ordinary
    // state on top.
    for (int popup : {40, 41, 42, 44, 46, 16}) game_state_register(popup, {});
    game_state_switch(GAME_STATE_GAMEPLAY);
    // Applies the switch, so that each test starts with the gameplay state already active.
    game_state_process();
  }
  void TearDown() override { shell_test::reset_shell(); }
};

TEST_F(gameplay_state, world_update_runs_passes_in_the_fixed_order) {
  // Added out of order on purpose: the place decides when a pass runs. "ai" and "nav" share a
  // place and keep the order in which they were added, 2 then 3.
  world_pass_add(WORLD_PASS_RENDER_GLUE, "camera publish", pass<9>);
  world_pass_add(WORLD_PASS_CHECKPOINT, "checkpoint", pass<10>);
  world_pass_add(WORLD_PASS_CHARACTER_CONTROLLERS, "controllers", pass<6>);
  world_pass_add(WORLD_PASS_PHYSICS_STEP, "step", physics_step);
  world_pass_add(WORLD_PASS_AI_HOUSEKEEPING, "ai", pass<2>);
  world_pass_add(WORLD_PASS_WEAPONS, "weapons", pass<1>);
  world_pass_add(WORLD_PASS_AI_HOUSEKEEPING, "nav", pass<3>);
  world_pass_add(WORLD_PASS_HUMAN_ANIMATION, "poses", pass<4>);
  world_pass_add(WORLD_PASS_DESTRUCTION_AFTER_STEP, "rubble", pass<7>);
  world_pass_add(WORLD_PASS_EFFECTS, "wind", pass<8>);
  // The slot count is one past the last place, so it is refused.
  EXPECT_FALSE(world_pass_add(WORLD_PASS_SLOT_COUNT, "bad", pass<0>));

  game_state_process();
  EXPECT_EQ(g_ran, (std::vector<std::string>{"1", "2", "3", "4", "step", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(physics_step_duration_us, 1500);

  // A gameplay pause skips the update and runs the paused step instead; other states on top stop
  // both.
  g_ran.clear();
  gameplay_paused_step_set([] { g_ran.push_back("paused"); });
  gameplay_pause_raise();
  game_state_process();
  EXPECT_EQ(g_ran, (std::vector<std::string>{"paused"}));
  g_ran.clear();
  gameplay_pause_lower();
  // With false as its first flag this push stops the states below, so neither the passes nor the
  // paused step run.
  game_state_push(16, false, false);
  game_state_process();
  EXPECT_TRUE(g_ran.empty());
}

std::vector<std::string> g_watched;
void watch(world_pass_slot slot, const char* name) { g_watched.push_back(std::to_string(slot) + " " + name); }

TEST_F(gameplay_state, an_installed_list_runs_in_its_order_an_added_pass_after_its_place_and_the_watch_sees_each) {
  const world_pass list[] = {{WORLD_PASS_EFFECTS, "wind", pass<1>},
                             {WORLD_PASS_EFFECTS, "backpacks", pass<2>},
                             {WORLD_PASS_EFFECTS, "effects", pass<3>},
                             {WORLD_PASS_RENDER_GLUE, "publish", pass<4>}};
  ASSERT_TRUE(world_passes_install(list, 4));
  // A refused list leaves the installed one in place.
  const world_pass back[] = {{WORLD_PASS_RENDER_GLUE, "publish", pass<4>}, {WORLD_PASS_EFFECTS, "wind", pass<1>}};
  // A name may appear once in the whole list, even with a different function.
  const world_pass twice[] = {{WORLD_PASS_EFFECTS, "wind", pass<1>}, {WORLD_PASS_EFFECTS, "wind", pass<2>}};
  const world_pass no_function[] = {{WORLD_PASS_EFFECTS, "no function", nullptr}};
  const world_pass no_name[] = {{WORLD_PASS_EFFECTS, nullptr, pass<0>}};
  const world_pass no_place[] = {{WORLD_PASS_SLOT_COUNT, "bad", pass<0>}};
  // The last row gives a count above the limit for an array of four, so it must be refused on the
  // count alone, before any row is read.
  const struct {
    const world_pass* passes;
    int count;
    const char* why;
  } refused[] = {{back, 2, "its place comes before"},     {twice, 2, "the name is there already"},
                 {no_function, 1, "no function"},         {no_name, 1, "no name"},
                 {no_place, 1, "not one of the frame's"}, {list, WORLD_PASSES_MAX + 1, "at most"}};
  for (const auto& c : refused) {
    EXPECT_FALSE(world_passes_install(c.passes, c.count)) << c.why;
    EXPECT_NE(std::string(thread_scratch_text()).find(c.why), std::string::npos) << thread_scratch_text();
  }
  EXPECT_EQ(world_pass_count(), 4);
  // An added pass goes after every pass of its place; a name already there is refused.
  EXPECT_TRUE(world_pass_add(WORLD_PASS_EFFECTS, "observer", pass<5>));
  // "wind" is in the effects place, yet the name is refused for another place too.
  EXPECT_FALSE(world_pass_add(WORLD_PASS_CHECKPOINT, "wind", pass<0>));
  EXPECT_EQ(world_pass_count(), 5);
  EXPECT_EQ(world_pass_slot_of("backpacks"), WORLD_PASS_EFFECTS);

  g_watched.clear();
  world_pass_watch_set(watch);
  game_state_process();
  world_pass_watch_set(nullptr);
  // The observer, 5, comes after the other effects but before publish, 4, whose place is later.
  EXPECT_EQ(g_ran, (std::vector<std::string>{"1", "2", "3", "5", "4"}));
  const std::string effects = std::to_string(WORLD_PASS_EFFECTS) + " ";
  EXPECT_EQ(g_watched,
            (std::vector<std::string>{effects + "wind", effects + "backpacks", effects + "effects",
                                      effects + "observer", std::to_string(WORLD_PASS_RENDER_GLUE) + " publish"}));
  g_ran.clear();
  game_state_process();  // the watch is gone; the passes still run
  EXPECT_EQ(g_watched.size(), 5u);
  EXPECT_EQ(g_ran.size(), 5u);
}

TEST_F(gameplay_state, popups_push_one_a_frame_by_priority) {
  EXPECT_FALSE(gameplay_popup_request(16));
  // Asked for in the order 40, 46, 44, they come up as 44, 46, 40: priority decides, not the order
  // of the requests.
  gameplay_popup_request(40);
  gameplay_popup_request(46);
  gameplay_popup_request(44);

  game_pause(false);  // a screen holds the pause: nothing is pushed
  game_state_process();
  EXPECT_EQ(game_state_queue_count(), 0);
  game_resume();

  game_state_push(16, false, false);
  // Called directly, because game_state_process would apply the push first and the gameplay state
  // would then not run at all.
  gameplay_frame();  // a waiting push blocks the popups
  EXPECT_EQ(game_state_queue_count(), 1);
  game_state_process();  // 16 on top stops the gameplay state
  EXPECT_EQ(game_state_top(), 16);
  EXPECT_EQ(game_state_queue_count(), 0);
  game_state_pop();
  game_state_process();  // pop applied, then 44 queued (the queue held only a pop)
  EXPECT_EQ(game_state_pending(), 44);
  // Puts 44 on top, and the gameplay state still runs beneath it to queue 46. The two calls that
  // follow bring up 46 and then 40 in the same way, one a frame.
  game_state_process();
  EXPECT_EQ(game_state_top(), 44);
  EXPECT_EQ(game_state_pending(), 46);
  game_state_process();
  game_state_process();
  EXPECT_EQ(game_state_depth(), 4);  // 1 44 46 40
  EXPECT_EQ(game_state_top(), 40);
}

}  // namespace
