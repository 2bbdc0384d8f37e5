// The world state's hooks: the reset's eight steps and the update's eight steps in their fixed
// order (the tank step only with tank orders pending), nothing in a multiplayer match or while the
// world is frozen, the team-refresh request the reset leaves for the AI, and the recorded defaults
// of the steps not built yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/campaign/world_state.h"
#include "app/gameflow.h"
#include "world/team_refresh.h"

namespace {

std::vector<std::string> g_log;
bool g_tanks = false;

// The step's number and list are template arguments because a step is a plain function that gets
// no parameters. The name is looked up when the step runs, so the log shows whatever row stands at
// position N at that moment.
template <int N, bool RESET>
void record() {
  g_log.push_back(std::string(RESET ? "reset " : "update ") +
                  (RESET ? world_state_steps_get().reset[N].name : world_state_steps_get().update[N].name));
}

// Expands the sequence 0 to WORLD_STATE_STEPS - 1 into one recorder per step in both lists. Only
// the functions are replaced; the names stay, and the tests compare the log against them.
template <int... I>
void install(std::integer_sequence<int, I...>) {
  world_state_steps& s = world_state_steps_get();
  ((s.reset[I].run = record<I, true>), ...);
  ((s.update[I].run = record<I, false>), ...);
  s.tank_orders_pending = [] { return g_tanks; };
}

class world_state_test : public ::testing::Test {
 protected:
  // The steps are restored before the recorders go in, so names and functions left by an earlier
  // test, such as replaced rows, cannot reach the log.
  void SetUp() override {
    g_log.clear();
    g_tanks = false;
    world_state_steps_reset();
    install(std::make_integer_sequence<int, WORLD_STATE_STEPS>{});
  }
  // The game mode and the frozen flag are global, so a test that ends early in either state would
  // otherwise stop the updates of the tests after it.
  void TearDown() override {
    world_state_steps_reset();
    game_mode_set_bits(0);
    world_frozen_set(false);
  }
};

TEST_F(world_state_test, reset_and_update_run_their_steps_in_order) {
  // Takes away a request left over from earlier, so the one found after the reset can only be the
  // reset's own. Consuming also clears it, hence the false on the second call.
  team_refresh_consume();
  world_state_reset();
  EXPECT_TRUE(team_refresh_consume()) << "the reset asks the AI to look at the teams again";
  EXPECT_FALSE(team_refresh_consume());
  const std::vector<std::string> reset = {
      "reset squad upkeep",       "reset orders",      "reset alert buildings",      "reset reinforcements",
      "reset continuous support", "reset tank orders", "reset activity squad watch", "reset morale"};
  EXPECT_EQ(g_log, reset);
  g_log.clear();
  world_state_update();
  std::vector<std::string> update = {
      "update alert buildings",    "update reinforcements", "update reinforcement markers",
      "update continuous support", "update orders",         "update activity squad watch",
      "update squad upkeep"};
  EXPECT_EQ(g_log, update) << "no tank step with an empty list";
  g_log.clear();
  // With tank orders pending the same seven steps run again and the tank step follows as the last.
  // The reset above ran its tank step with none pending, since only the update asks.
  g_tanks = true;
  world_state_update();
  update.push_back("update tank orders");
  EXPECT_EQ(g_log, update);
}

TEST_F(world_state_test, nothing_updates_in_a_match_or_while_frozen) {
  g_tanks = true;
  const uint32_t modes[3] = {GAME_MODE_MP_HOST, GAME_MODE_MP_CLIENT, 0};
  // The first two passes test the host and client modes unfrozen; the third clears the mode and
  // freezes the world, so each cause is checked on its own.
  for (int c = 0; c < 3; ++c) {
    game_mode_set_bits(modes[c]);
    world_frozen_set(c == 2);
    world_state_update();
    EXPECT_TRUE(g_log.empty()) << c;
  }
  // The mode is already 0 from the last pass, so lifting the freeze is enough for all eight steps
  // to run. This shows that the empty logs came from the conditions and not from missing
  // recorders.
  world_frozen_set(false);
  world_state_update();
  EXPECT_EQ(g_log.size(), static_cast<size_t>(WORLD_STATE_STEPS));
}

TEST_F(world_state_test, the_steps_not_built_count_their_calls) {
  // Takes the recorders out again so that the default steps run and count their calls. The three
  // steps set to null are passed over by the update, and two updates give each counted default a
  // 2.
  world_state_steps_reset();
  world_state_steps_get().update[WORLD_STATE_UPDATE_ALERT_BUILDINGS].run = nullptr;
  world_state_steps_get().update[WORLD_STATE_UPDATE_ORDERS].run = nullptr;
  world_state_steps_get().update[WORLD_STATE_UPDATE_SQUAD_UPKEEP].run = nullptr;
  world_state_update();
  world_state_update();
  const world_state_default_calls& c = world_state_default_calls_get();
  EXPECT_EQ(c.update[WORLD_STATE_UPDATE_REINFORCEMENTS], 2);
  EXPECT_EQ(c.update[WORLD_STATE_UPDATE_REINFORCEMENT_MARKERS], 2);
  EXPECT_EQ(c.update[WORLD_STATE_UPDATE_SUPPORT], 0) << "continuous support runs a step of its own";
  EXPECT_EQ(c.update[WORLD_STATE_UPDATE_ACTIVITY_SQUAD_WATCH], 2);
  EXPECT_EQ(c.update[WORLD_STATE_UPDATE_TANK_ORDERS], 0) << "the tank orders run a step of their own";
}

// The game's rows replace the update's steps whole, in their order; rows of another count, or a
// row without a function, leave the steps as they were.
void row_first() { g_log.push_back("row first"); }
void row_other() { g_log.push_back("row other"); }

TEST_F(world_state_test, the_update_steps_are_replaced_by_the_rows_or_left_as_they_were) {
  world_state_step rows[WORLD_STATE_STEPS];
  for (int i = 0; i < WORLD_STATE_STEPS; ++i) rows[i] = {"other", row_other};
  rows[0] = {"first", row_first};
  ASSERT_TRUE(world_state_update_steps_install(rows, WORLD_STATE_STEPS));
  EXPECT_STREQ(world_state_steps_get().update[0].name, "first");
  // The tank step is skipped without pending orders, so the flag is needed for all eight rows to
  // run and the last one to be logged.
  g_tanks = true;
  world_state_update();
  ASSERT_EQ(g_log.size(), static_cast<size_t>(WORLD_STATE_STEPS));
  EXPECT_EQ(g_log[0], "row first");
  EXPECT_EQ(g_log[WORLD_STATE_STEPS - 1], "row other");

  world_state_step no_function[WORLD_STATE_STEPS];
  // These rows log through the recorder, so if a refused set were installed after all, the first
  // entry would read "update recorded" and not "row first".
  for (int i = 0; i < WORLD_STATE_STEPS; ++i) no_function[i] = {"recorded", record<0, false>};
  no_function[3].run = nullptr;
  const struct {
    const char* name;
    const world_state_step* rows;
    int count;
  } refused[] = {
      {"one row short", no_function, WORLD_STATE_STEPS - 1},
      {"a row without a function", no_function, WORLD_STATE_STEPS},
      {"no rows", nullptr, WORLD_STATE_STEPS},
  };
  // The good rows installed above must survive each refusal, so every case clears the log and runs
  // a full update to see them again.
  for (const auto& c : refused) {
    EXPECT_FALSE(world_state_update_steps_install(c.rows, c.count)) << c.name;
    g_log.clear();
    world_state_update();
    ASSERT_EQ(g_log.size(), static_cast<size_t>(WORLD_STATE_STEPS)) << c.name;
    EXPECT_EQ(g_log[0], "row first") << c.name << ": the steps are as they were";
  }
}

}  // namespace
