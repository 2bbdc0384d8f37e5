/*
 * Checks that a profile record survives being split, stored and loaded, that damaged files give
 * defaults instead, and how achievements and challenge goals are evaluated. The stored cases work
 * on user 0 in a scratch folder: a write or load is first requested, and save_io_poll or
 * save_operation_step then carries it out. Between those two points profile_get gives null.
 */
#include "app/profile.h"

#include <cstring>

#include "app/profile_achievements.h"
#include "app/profile_challenges.h"
#include "app/save.h"
#include "base/message.h"
#include "tests/app/online_folder.h"

namespace {

class profile_test : public online_folder_test {
 protected:
  void SetUp() override {
    online_folder_test::SetUp();
    profile_reset_defaults(0);
  }
  void TearDown() override {
    // The flag is global and one test raises it, so it is lowered here for the tests that follow.
    achievements_active = false;
    online_folder_test::TearDown();
  }
  // Must not be called while the profile is busy, since profile_get(0) is null then. The pointer
  // is fetched anew on each use for the same reason.
  static uint8_t* options() { return profile_get(0)->options_block(); }
};

TEST(profile_settings, split_in_three_and_joined_back_byte_for_byte) {
  uint8_t record[PROFILE_RECORD_SIZE];
  // As 31 is odd, the pattern repeats only every 256 bytes. The parts start 1000 bytes apart,
  // which is no multiple of 256, so swapped parts would not compare equal.
  for (size_t i = 0; i < PROFILE_RECORD_SIZE; ++i) record[i] = static_cast<uint8_t>(i * 31 + 7);
  const uint8_t* parts[PROFILE_SETTING_COUNT];
  size_t sizes[PROFILE_SETTING_COUNT];
  profile_split(record, parts, sizes);
  EXPECT_EQ(sizes[0], 1000u);
  EXPECT_EQ(sizes[1], 1000u);
  EXPECT_EQ(sizes[2], 964u);
  uint8_t blobs[PROFILE_SETTING_COUNT][PROFILE_SETTING_SIZE];
  for (int i = 0; i < PROFILE_SETTING_COUNT; ++i) memcpy(blobs[i], parts[i], sizes[i]);
  uint8_t joined[PROFILE_RECORD_SIZE] = {};
  ASSERT_TRUE(profile_join(blobs, sizes, joined));
  EXPECT_EQ(memcmp(joined, record, PROFILE_RECORD_SIZE), 0);
  // One byte missing from the last part, 963 instead of 964, is enough for the join to refuse.
  size_t short_sizes[PROFILE_SETTING_COUNT] = {1000, 1000, 963};
  EXPECT_FALSE(profile_join(blobs, short_sizes, joined));
}

TEST_F(profile_test, defaults_then_write_and_load_back) {
  const uint8_t* r = profile_get(0)->bytes;
  // Puts the bytes together lowest first, which fixes the stored order as little-endian whatever
  // the host uses.
  EXPECT_EQ(r[0] | r[1] << 8 | r[2] << 16 | r[3] << 24, static_cast<int>(PROFILE_MAGIC));
  EXPECT_EQ(r[4], PROFILE_VERSION);
  EXPECT_EQ(r[8] | r[9] << 8, static_cast<int>(PROFILE_RECORD_SIZE));
  EXPECT_FALSE(profile_is_saved(0));

  options()[0] = 135;
  options()[PROFILE_OPTIONS_SIZE - 1] = 0x5A;
  ASSERT_TRUE(profile_write(0));
  EXPECT_EQ(profile_get(0), nullptr);  // busy while writing
  EXPECT_TRUE(profile_write_busy());
  // The poll that finishes saved games also finishes the profile write.
  EXPECT_TRUE(save_io_poll());
  EXPECT_TRUE(profile_is_saved(0));
  EXPECT_FALSE(profile_busy(0));

  // Changes the value in memory alone, so the 135 expected below can only come from the file.
  options()[0] = 0;
  ASSERT_TRUE(profile_load(0));
  EXPECT_EQ(profile_load_status(0), PROFILE_LOAD_REQUESTED);
  EXPECT_EQ(profile_get(0), nullptr);
  save_operation_step();
  ASSERT_NE(profile_get(0), nullptr);
  EXPECT_EQ(options()[0], 135);
  EXPECT_EQ(options()[PROFILE_OPTIONS_SIZE - 1], 0x5A);
  EXPECT_TRUE(profile_is_saved(0));

  EXPECT_FALSE(profile_write(1));  // only user 0 is signed in
  EXPECT_EQ(profile_get(1), nullptr);
}

TEST_F(profile_test, damaged_profiles_are_refused_and_left_on_disk) {
  options()[3] = 9;
  ASSERT_TRUE(profile_write(0));
  save_operation_step();
  const std::vector<uint8_t> good = file_bytes("profile_settings.dat");
  // The file is 8 header bytes, then three parts with a 2-byte length before each. The offsets
  // below build on this: 8 + 2 is where the first part's data starts.
  ASSERT_EQ(good.size(), 8u + 3 * 2 + PROFILE_RECORD_SIZE);
  // With truncate set, at is the length to keep; otherwise it is the index of the byte to change.
  struct damage {
    const char* what;
    size_t at;
    bool truncate;
  } cases[] = {
      {"truncated", 1500, true},
      {"header cut", 5, true},
      {"flipped option byte", 8 + 2 + PROFILE_OPTIONS_OFFSET + 3, false},
      {"wrong version", 8 + 2 + PROFILE_VERSION_OFFSET, false},
      {"setting length", 8 + 1, false},
  };
  for (const damage& d : cases) {
    std::vector<uint8_t> bad = good;
    if (d.truncate) {
      bad.resize(d.at);
    } else {
      bad[d.at] ^= 0x04;
    }
    put_file("profile_settings.dat", bad);
    // Replaces the text left by the row before, so that an old message cannot satisfy the search
    // for "profile" below.
    msg_set("none");
    ASSERT_TRUE(profile_load(0));
    save_operation_step();
    ASSERT_NE(profile_get(0), nullptr) << d.what;
    EXPECT_FALSE(profile_is_saved(0)) << d.what;
    EXPECT_EQ(options()[3], 0) << d.what;  // defaults in place of the damaged record
    EXPECT_NE(strstr(thread_scratch_text(), "profile"), nullptr) << d.what << ": " << thread_scratch_text();
    // A refused load must not write the defaults over the damaged file.
    EXPECT_EQ(file_bytes("profile_settings.dat"), bad) << d.what;
  }
}

TEST_F(profile_test, achievements_are_written_only_while_active) {
  EXPECT_FALSE(achievement_award(26));
  EXPECT_FALSE(achievement_earned(26));
  achievements_active = true;
  EXPECT_TRUE(achievement_award(26));
  EXPECT_TRUE(achievement_earned(26));
  EXPECT_FALSE(achievement_earned(27));
  EXPECT_FALSE(achievement_award(-1));
  EXPECT_FALSE(achievement_earned(ONLINE_ACHIEVEMENT_COUNT));
  // Setting the folder again has the service take its state from disk, not from what the award
  // left in memory.
  online_set_folder(dir_.path.c_str());  // read back from the file
  EXPECT_TRUE(achievement_earned(26));
}

TEST(profile_achievements, progress_text) {
  // A goal of one is shown in words, so 0 of 1 gives the incomplete text and not "0/1". A larger
  // goal shows the count until it is reached: 3 of 12 gives "3/12" and 0.25.
  struct row {
    achievement_criteria c;
    const char* text;
    float fraction;
  } rows[] = {
      {{1, 1}, "MENU_ACHIEVEMENT_COMPLETE", 1.0f},
      {{0, 1}, "MENU_ACHIEVEMENT_INCOMPLETE", 0.0f},
      {{3, 12}, "3/12", 0.25f},
      {{12, 12}, "MENU_ACHIEVEMENT_COMPLETE", 1.0f},
  };
  for (const row& r : rows) {
    char text[64];
    EXPECT_FLOAT_EQ(achievement_progress_text(r.c, text, sizeof text), r.fraction);
    EXPECT_STREQ(text, r.text);
  }
}

TEST(profile_challenges, goal_counts_and_best_statistic) {
  // The statistics are shared by the whole program, so they are reset both before and after the
  // test.
  stats_reset(true, true);
  stat_update(STAT_VEHICLE_DESTRUCTION, 5.0f);
  stat_update(STAT_BOMB_TAGS, 5);
  stat_update(STAT_DESTROYED_BUILDINGS, 4);
  challenge_record list[2] = {};
  strcpy(list[0].name, "Demolisher");
  strcpy(list[1].name, "Wrecker");
  list[1].goal = 5.0005f;
  list[1].stat_count = 3;
  // The values in this order are 4, 5 and 5. The lower one comes first, so simply taking the first
  // statistic would fail the check.
  list[1].stats[0] = STAT_DESTROYED_BUILDINGS;
  list[1].stats[1] = STAT_BOMB_TAGS;
  list[1].stats[2] = STAT_VEHICLE_DESTRUCTION;
  // The lookup ignores case: "wRECKER" finds "Wrecker".
  challenge_record* c = challenge_find_by_name(list, 2, "wRECKER");
  ASSERT_EQ(c, &list[1]);
  EXPECT_EQ(challenge_find_by_name(list, 2, "none"), nullptr);
  EXPECT_EQ(challenge_count_reached(*c), 2);                             // 5 reaches 5.0005 - 0.001, 4 does not
  EXPECT_EQ(challenge_best_statistic(*c), stat_record(STAT_BOMB_TAGS));  // the first of the equal highest
  // This record was left zeroed and lists no statistics, so there is no best one.
  EXPECT_EQ(challenge_best_statistic(list[0]), nullptr);
  stats_reset(true, true);
}

}  // namespace
