/*
 * Loads a saved game through the game states: the load state is pushed over gameplay, reads the
 * selected save and passes its data to the level start function. An intact save must reach that
 * function, and a damaged one must set the failure flag without reaching it.
 */
#include "app/save_flow.h"

#include "app/game_state.h"
#include "tests/app/online_folder.h"

namespace {

std::vector<uint8_t> g_started;
int g_started_number = -1;

bool start_level(const std::vector<uint8_t>& body, const save_slot_info& record) {
  g_started = body;
  g_started_number = record.save_number;
  return true;
}

class save_flow_test : public online_folder_test {
 protected:
  void SetUp() override {
    online_folder_test::SetUp();
    game_state_reset_all();
    game_state_register(GAME_STATE_GAMEPLAY, {});
    ASSERT_TRUE(save_startup_step());
    save_set_level_load(start_level);
    g_started.clear();
    g_started_number = -1;
    // Gives the load state something to return to; load checks that gameplay is on top again.
    game_state_push(GAME_STATE_GAMEPLAY, false, false);
    game_state_process();
  }
  void TearDown() override {
    save_set_level_load(nullptr);
    game_state_reset_all();
    online_folder_test::TearDown();
  }

  // Pushes the load state for `record` and runs frames until it has left again.
  void load(const save_slot_info& record) {
    save_load_select(record);
    ASSERT_TRUE(game_state_push(GAME_STATE_LOAD_GAME, true, false));
    // Four frames are the limit, so a load state that never leaves fails the check below instead
    // of hanging the test.
    for (int frame = 0; frame < 4; ++frame) game_state_process();
    EXPECT_EQ(game_state_top(), GAME_STATE_GAMEPLAY);
  }
};

TEST_F(save_flow_test, load_state_starts_the_level_from_the_save_or_refuses_it) {
  save_slot_info s;
  s.save_number = 2;
  std::vector<uint8_t> data(20, 0x33);
  ASSERT_TRUE(save_commit(s, data));
  ASSERT_TRUE(save_io_poll());

  load(s);
  EXPECT_FALSE(save_load_failed);
  EXPECT_EQ(g_started_number, 2);
  // The 20 bytes come back padded to 496, the shortest length a save is given.
  ASSERT_EQ(g_started.size(), 496u);
  EXPECT_EQ(g_started[19], 0x33);

  std::vector<uint8_t> bytes = file_bytes("save_002.zvks_pc");
  // One changed bit in the last byte is enough to have the save refused.
  bytes.back() ^= 1;
  put_file("save_002.zvks_pc", bytes);
  g_started.clear();
  load(s);
  EXPECT_TRUE(save_load_failed);
  EXPECT_TRUE(g_started.empty());
}

}  // namespace
