/*
 * Runs the online service's saved data, profile settings and achievements against real files in a
 * scratch folder. The fixture points the service at that folder before each test and at null
 * afterwards. Tests also write, cut or stretch files behind the service's back, then set the same
 * folder again to make it load achievements from disk.
 */
#include "platform/online.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/base/scratch_dir.h"

namespace {

class online_service : public testing::Test {
 protected:
  void SetUp() override { online_set_folder(dir_.path.c_str()); }
  // Runs while dir_ still exists, so the service is off the folder before the member is destroyed.
  void TearDown() override { online_set_folder(nullptr); }

  online_result put(const char* name, const char* text) {
    // The closing zero is not counted: "bbbb" is stored as 4 bytes, which the read limit test
    // relies on.
    online_data_part part{text, strlen(text)};
    return online_saved_data_write(ONLINE_LOCAL_USER, name, &part, 1);
  }

  scratch_dir dir_;
};

TEST_F(online_service, only_plain_names_inside_the_folder) {
  // As long as a whole name buffer, so the closing zero would no longer fit.
  std::string long_name(ONLINE_DATA_NAME_SIZE, 'a');
  for (const char* name : {"../escape.zvks_pc", "a/b.zvks_pc", ".hidden", "", "/tmp/x", "sp ace", long_name.c_str()})
    EXPECT_EQ(put(name, "x"), ONLINE_REFUSED) << name;
  std::vector<uint8_t> out;
  EXPECT_EQ(online_saved_data_read(ONLINE_LOCAL_USER, "../x", out), ONLINE_REFUSED);
  EXPECT_EQ(online_saved_data_delete(ONLINE_LOCAL_USER, "../x"), ONLINE_REFUSED);
  // The same call with a plain name succeeds, so the refusals above come from the names.
  EXPECT_EQ(put("fine_1.zvks_pc", "x"), ONLINE_OK);
  EXPECT_EQ(online_saved_data_write(1, "fine_1.zvks_pc", nullptr, 0), ONLINE_REFUSED);  // user 1 is not signed in
  EXPECT_TRUE(online_user_signed_in(0));
  EXPECT_FALSE(online_user_signed_in(1));
  EXPECT_FALSE(online_user_signed_in(-1));
}

TEST_F(online_service, list_read_limit_and_delete) {
  char names[4][ONLINE_DATA_NAME_SIZE];
  EXPECT_EQ(online_saved_data_list(ONLINE_LOCAL_USER, ".zvks_pc", names, 4), 0);
  ASSERT_EQ(put("b.zvks_pc", "bbbb"), ONLINE_OK);
  ASSERT_EQ(put("a.zvks_pc", "aa"), ONLINE_OK);
  ASSERT_EQ(put("c.txt", "c"), ONLINE_OK);
  // Holds the suffix but does not end in it, so the list must leave it out.
  std::ofstream(dir_.path + "d.zvks_pc.tmp") << "left by a crash";
  // Names come back sorted, though b was written first.
  ASSERT_EQ(online_saved_data_list(ONLINE_LOCAL_USER, ".zvks_pc", names, 4), 2);
  EXPECT_STREQ(names[0], "a.zvks_pc");
  EXPECT_STREQ(names[1], "b.zvks_pc");
  // The count stops at the room given: 1, though two files match.
  EXPECT_EQ(online_saved_data_list(ONLINE_LOCAL_USER, ".zvks_pc", names, 1), 1);

  std::vector<uint8_t> out;
  int64_t size = 0;
  // With a limit of 3 on a 4-byte file, the read succeeds with the first 3 bytes and size still
  // tells the full 4.
  ASSERT_EQ(online_saved_data_read(ONLINE_LOCAL_USER, "b.zvks_pc", out, 3, &size), ONLINE_OK);
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(online_saved_data_delete(ONLINE_LOCAL_USER, "b.zvks_pc"), ONLINE_OK);
  EXPECT_EQ(online_saved_data_read(ONLINE_LOCAL_USER, "b.zvks_pc", out), ONLINE_MISSING);
  EXPECT_EQ(online_saved_data_delete(ONLINE_LOCAL_USER, "b.zvks_pc"), ONLINE_MISSING);
}

TEST_F(online_service, profile_settings_and_achievements_files) {
  uint8_t a[1000], b[1000], c[5] = {1, 2, 3, 4, 5};
  memset(a, 0xA, sizeof a);
  memset(b, 0xB, sizeof b);
  const uint8_t* blobs[3] = {a, b, c};
  size_t sizes[3] = {1000, 1000, 5};
  ASSERT_EQ(online_profile_settings_write(0, blobs, sizes), ONLINE_OK);
  static uint8_t back[3][ONLINE_PROFILE_SETTING_SIZE];
  size_t back_sizes[3] = {};
  ASSERT_EQ(online_profile_settings_read(0, back, back_sizes), ONLINE_OK);
  EXPECT_EQ(back_sizes[2], 5u);
  EXPECT_EQ(memcmp(back[2], c, 5), 0);
  // The last byte of the second blob shows that all 1000 bytes came back, and in their own slot.
  EXPECT_EQ(back[1][999], 0xB);
  // One byte over the accepted 1000. The array b has no such byte, so the size must be refused
  // before the blob is copied.
  sizes[1] = 1001;
  EXPECT_EQ(online_profile_settings_write(0, blobs, sizes), ONLINE_REFUSED);

  ASSERT_EQ(online_achievement_award(0, 40), ONLINE_OK);
  EXPECT_EQ(online_achievement_award(0, ONLINE_ACHIEVEMENT_COUNT), ONLINE_REFUSED);
  // Setting the folder again drops what is in memory, so the answer below comes from the file.
  online_set_folder(dir_.path.c_str());
  EXPECT_TRUE(online_achievement_earned(0, 40));
  std::ofstream(dir_.path + "achievements.dat", std::ios::trunc) << "ZVKA";  // cut short
  online_set_folder(dir_.path.c_str());
  EXPECT_FALSE(online_achievement_earned(0, 40));

  // Files stretched to 4 GB (holes) are damaged and never read whole.
  ASSERT_EQ(online_achievement_award(0, 40), ONLINE_OK);
  // The profile file was written above and the award just now made the achievements file whole
  // again, so both start out valid.
  for (const char* name : {"profile_settings.dat", "achievements.dat"}) {
    ASSERT_EQ(truncate((dir_.path + name).c_str(), off_t{4} << 30), 0) << name;
  }
  // ru_maxrss is the peak in kB and does not fall when memory is freed, so even a short-lived
  // buffer for a whole file would show.
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(online_profile_settings_read(0, back, back_sizes), ONLINE_DAMAGED);
  online_set_folder(dir_.path.c_str());
  EXPECT_FALSE(online_achievement_earned(0, 40));
  getrusage(RUSAGE_SELF, &after);
  // 64 MB leaves room for ordinary growth and is far below the 4 GB of either file.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB taken for the damaged files";
}

}  // namespace
