/*
 * Checks the in-game clock from setting through advancing to saving, then the mission sections of
 * a save. The clock is a group of globals that clock_set_time writes, clock_advance moves by real
 * seconds times a scale, and calendar_save and calendar_restore carry as three bytes. The mission
 * sections work on the global mission table and mission_flow, and must be read in the order they
 * were written. Because all this state is shared, the fixture resets the shell before and after
 * each case. Bad input is expected to be refused with the earlier state intact.
 */
#include "app/calendar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/gameplay.h"
#include "app/mission_flow.h"
#include "app/tweak.h"
#include "base/cfile.h"
#include "base/message.h"
#include "shell_fixture.h"

namespace {

class in_game_clock : public ::testing::Test {
 protected:
  void SetUp() override { shell_test::reset_shell(); }
  void TearDown() override {
    // The scale is a global that the cases overwrite, so the default is put back for whichever
    // test runs next.
    clock_time_scale = CLOCK_TIME_SCALE_DEFAULT;
    shell_test::reset_shell();
  }
};

std::string now() {
  char text[16];
  snprintf(text, sizeof text, "%02u:%02u:%02u", clock_hour, clock_minute, clock_second);
  return text;
}

TEST_F(in_game_clock, night_runs_from_18_00_to_05_59_and_bad_times_are_refused) {
  struct time_case {
    int hour, minute;
    bool set, night;
  } cases[] = {
      {12, 0, true, false}, {17, 59, true, false}, {18, 0, true, true},   {23, 59, true, true},  {0, 0, true, true},
      {5, 59, true, true},  {6, 0, true, false},   {24, 0, false, false}, {9, 60, false, false}, {-1, 30, false, false},
  };
  for (const time_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    // A known time is set first, so a refused call can be seen to leave the clock alone. For 9:60
    // the hour is valid by itself, and the minutes must still read 30 afterwards.
    ASSERT_TRUE(clock_set_time(9, 30));
    EXPECT_EQ(clock_set_time(c.hour, c.minute), c.set);
    if (!c.set) {
      EXPECT_EQ(now(), "09:30:00");
      continue;
    }
    EXPECT_EQ(clock_hour, c.hour);
    EXPECT_EQ(clock_minute, c.minute);
    EXPECT_EQ(clock_is_night(), c.night);
  }
}

TEST_F(in_game_clock, advances_with_game_time_only_while_running) {
  EXPECT_GE(tweak_find("Clock_time_scale"), 0);
  struct advance_case {
    const char* name;
    uint8_t running, paused;
    float scale;
    float seconds[3];
    const char* after;
  } cases[] = {
      {"minutes per second", 1, 0, 60.0f, {0.25f, 0.25f, 0.5f}, "23:59:30"},
      {"past midnight", 1, 0, 60.0f, {1.0f, 0.5f, 0.0f}, "00:00:00"},
      {"fractions carry", 1, 0, 1.0f, {0.4f, 0.4f, 0.4f}, "23:58:31"},
      {"stopped", 0, 0, 60.0f, {1.0f, 1.0f, 1.0f}, "23:58:30"},
      {"pause switch", 1, 1, 60.0f, {1.0f, 1.0f, 1.0f}, "23:58:30"},
      {"a whole day", 1, 0, 86400.0f, {1.0f, 0.0f, 0.0f}, "23:58:30"},
  };
  for (const advance_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset undoes the stopped or paused state left by the row before; without it the half
    // second below would not move the clock. The row's own scale and switches are applied after
    // the common start is reached.
    clock_reset();
    ASSERT_TRUE(clock_set_time(23, 58));
    clock_time_scale = CLOCK_TIME_SCALE_DEFAULT;
    clock_advance(0.5f);  // 30 in-game seconds at the built-in rate
    ASSERT_EQ(now(), "23:58:30");
    clock_time_scale = c.scale;
    clock_running = c.running;
    clock_pause_switch = c.paused;
    for (float s : c.seconds) clock_advance(s);
    EXPECT_EQ(now(), c.after);
  }
}

TEST_F(in_game_clock, gameplay_frame_moves_it_unless_the_game_is_paused) {
  ASSERT_TRUE(clock_set_time(18, 0));
  gameplay_frame();  // the first frame's time: 1/30 s, two in-game seconds
  EXPECT_EQ(now(), "18:00:02");
  gameplay_pause_raise();
  gameplay_frame();
  EXPECT_EQ(now(), "18:00:02");
  gameplay_pause_lower();
}

TEST_F(in_game_clock, calendar_round_trips_through_a_save_and_refuses_bad_bytes) {
  ASSERT_TRUE(clock_set_time(21, 7));
  clock_advance(0.75f);  // 45 in-game seconds
  // The buffer is larger than the record, so a position of 3 after saving is the count of bytes
  // written and not the end of the buffer.
  uint8_t buffer[8] = {};
  cfile* w = cf_open_memory(buffer, sizeof buffer, "wb");
  ASSERT_TRUE(calendar_save(w));
  EXPECT_EQ(cf_tell(w), 3);
  cf_close(w);
  EXPECT_EQ(buffer[0], 21);
  EXPECT_EQ(buffer[1], 7);
  EXPECT_EQ(buffer[2], 45);
  clock_reset();
  cfile* r = cf_open_memory(buffer, 3, "rb");
  ASSERT_TRUE(calendar_restore(r)) << thread_scratch_text();
  cf_close(r);
  EXPECT_EQ(now(), "21:07:45");

  struct bad_case {
    // Hour, minute and second are each one past their range in turn, and the last row has valid
    // values but is a byte short. The time must stay 21:07:45 each time, so nothing may be stored
    // before all three bytes are read and checked.
    uint8_t bytes[3];
    size_t size;
  } bad[] = {{{24, 0, 0}, 3}, {{1, 60, 0}, 3}, {{1, 1, 60}, 3}, {{1, 2, 3}, 2}};
  for (const bad_case& c : bad) {
    cfile* damaged = cf_open_memory(const_cast<uint8_t*>(c.bytes), c.size, "rb");
    EXPECT_FALSE(calendar_restore(damaged));
    EXPECT_NE(std::string(thread_scratch_text()).find("calendar"), std::string::npos);
    cf_close(damaged);
    EXPECT_EQ(now(), "21:07:45");
  }
}

// Section 8 holds the rows' completed flags and keeps, as they were loaded, the bits of rows the
// table does not have (a save made with more missions): here rows 0 and 2 of 13 are completed,
// bit 31 was loaded and bit 1 was loaded for a row no longer completed.
TEST_F(in_game_clock, shell_save_sections_round_trip_and_refuse_bad_data) {
  missions_clear();
  for (int i = 0; i < 13; ++i) {
    char name[8];
    snprintf(name, sizeof name, "m%d", i);
    ASSERT_GE(mission_add(name, i == 0 || i == 2 ? MISSION_FLAG_DONE : 0), 0);
  }
  mission_flow.running_mission = 12;
  mission_flow.checkpoint_player_start = 0x00450012u;
  mission_flow.loaded_completed_missions = 0x80000002u;
  struct writer_case {
    bool mission_checkpoint;
    int32_t resume;
  } writes[] = {{true, 12}, {false, -1}};
  // The resume word is the running mission for a checkpoint save and -1 otherwise, while the
  // running mission itself is 12 in both. The second turn saves what the first one loaded, so it
  // relies on that load having been exact.
  for (const writer_case& c : writes) {
    uint8_t body[64] = {};
    cfile* w = cf_open_memory(body, sizeof body, "wb");
    ASSERT_TRUE(mission_state_save(w, c.mission_checkpoint));
    ASSERT_TRUE(district_state_save(w));
    ASSERT_TRUE(mission_progress_save(w));
    ASSERT_TRUE(mission_state_save_2(w));
    size_t size = cf_get_size(w);
    cf_close(w);
    EXPECT_EQ(size, 20u);

    mission_flow_reset();
    // The flags are turned round, row 1 completed and rows 0 and 2 not. The load then has to clear
    // a flag as well as set two, and cannot pass by leaving the table as it was.
    for (int i = 0; i < 3; ++i) mission_at(i)->flags = i == 1 ? MISSION_FLAG_DONE : 0;
    cfile* r = cf_open_memory(body, size, "rb");
    mission_flow.resume_mission = cf_read_int(r);  // the world keeps section 2's first word
    ASSERT_TRUE(mission_state_load(r));
    ASSERT_TRUE(district_state_load(r));
    ASSERT_TRUE(mission_progress_load(r));
    ASSERT_TRUE(mission_state_load_2(r));
    EXPECT_TRUE(cf_eof(r));
    cf_close(r);
    EXPECT_EQ(mission_flow.resume_mission, c.resume);
    EXPECT_EQ(mission_flow.checkpoint_player_start, 0x00450012u);
    // Bits 0 and 2 come from the completed rows (1 + 4 = 5) and bit 31 is kept because no row
    // stands for it. Bit 1 is gone, since row 1 exists and is not completed.
    EXPECT_EQ(mission_flow.loaded_completed_missions, 0x80000005u);
    EXPECT_TRUE(mission_is_completed(0) && mission_is_completed(2));
    EXPECT_FALSE(mission_is_completed(1));
    EXPECT_EQ(missions_completed_count(), 2);
    EXPECT_EQ(mission_flow.running_mission, 12);
    EXPECT_TRUE(mission_current_is_started());
  }

  struct bad_case {
    const char* name;
    bool (*load)(cfile*);
    std::vector<uint8_t> bytes;
  } bad[] = {
      {"district records", district_state_load, {3, 0, 0, 0}},
      {"running mission below -1", mission_state_load_2, {0xfe, 0xff, 0xff, 0xff}},
      {"running mission past the table", mission_state_load_2, {13, 0, 0, 0}},
      {"cut short", mission_progress_load, {1, 2}},
      {"cut short", mission_state_load, {9}},
  };
  for (bad_case& c : bad) {
    SCOPED_TRACE(c.name);
    // The whole flow state is copied before each load and compared afterwards, so a refused
    // section must not leave a half-read value behind in any of its fields.
    mission_flow_state before = mission_flow;
    cfile* r = cf_open_memory(c.bytes.data(), c.bytes.size(), "rb");
    EXPECT_FALSE(c.load(r));
    EXPECT_STRNE(thread_scratch_text(), "");
    cf_close(r);
    EXPECT_EQ(memcmp(&before, &mission_flow, sizeof before), 0);
  }
  missions_clear();
}

}  // namespace
