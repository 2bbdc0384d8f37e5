/*
 * Checks saved games from the commit to the file on disk and back, including damaged files,
 * oversized data and writes that fail or are cut off. A commit only starts a write; save_io_poll,
 * a game frame or the shut-down then finishes it, and a second commit is refused until that has
 * happened. Most cases go through the fixture's commit, which does both steps, and work in a
 * scratch folder. The crash test uses a child process, with a write hook that ends it at a chosen
 * step.
 */
#include "app/save.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "app/profile.h"
#include "base/message.h"
#include "tests/app/online_folder.h"
#include "tests/app/shell_fixture.h"

namespace {

class save_test : public online_folder_test {
 protected:
  // Commits `data` for `info` and runs the write to its end (a write that does not end within
  // a bounded number of steps fails the test instead of hanging it).
  bool commit(save_slot_info info, std::vector<uint8_t> data) {
    if (!save_commit(info, data)) return false;
    bool finished = false;
    for (int step = 0; step < 1000 && !finished; ++step) finished = save_io_poll();
    EXPECT_TRUE(finished) << "the save write did not finish";
    // The end of the polling says only that the write is over; save_last_write_ok says whether it
    // worked.
    return finished && save_last_write_ok();
  }

  // Fills the data with a pattern set by the seed, so that saves can be told apart: seed 3 gives
  // 3, 10, 17 and so on.
  static std::vector<uint8_t> body(size_t size, uint8_t seed) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
  }

  // A number of -1 leaves the choice of a free number to the commit, while any other one names the
  // save to write.
  static save_slot_info slot(int32_t number, int32_t missions, bool autosave = false) {
    save_slot_info s;
    s.save_number = number;
    s.missions_completed = missions;
    s.autosave = autosave;
    return s;
  }
};

TEST(save_commit_length, data_and_digest_fill_whole_blocks) {
  // Lengths go up in steps of 512 from 496. So 496 bytes still fit the first, and 497 need 1008.
  // Even no data at all takes 496.
  struct row {
    size_t size, length;
  } rows[] = {{0, 496}, {1, 496}, {496, 496}, {497, 1008}, {1008, 1008}, {1009, 1520}};
  for (const row& r : rows) {
    EXPECT_EQ(save_commit_length(r.size), r.length) << r.size;
    EXPECT_EQ((save_commit_length(r.size) + SAVE_DIGEST_SIZE) % SAVE_BLOCK_SIZE, 0u);
  }
}

TEST(save_slot_record, fields_sit_at_their_offsets) {
  save_slot_info s;
  s.missions_completed = 1;
  s.mini_missions_completed = 2;
  s.districts_liberated = 3;
  s.territory_id = 4;
  s.district_index = 5;
  s.day = 6;
  s.month = 7;
  s.year = 8;
  s.hour = 9;
  s.minute = 10;
  s.second = 11;
  s.autosave = true;
  s.content_package_id = -2;
  s.holds_save = true;
  s.save_number = 17;
  uint8_t bytes[SAVE_SLOT_INFO_SIZE];
  save_slot_write(s, bytes);
  // The fields were given 1 to 11 in their stored order, so field i must hold i + 1 in the lowest
  // of its four bytes.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(bytes[4 * i], i + 1) << i;
  EXPECT_EQ(bytes[44], 1);
  // As a little-endian 32-bit value -2 is FE FF FF FF, so the lowest byte is checked here and the
  // highest below.
  EXPECT_EQ(bytes[48], 0xFE);
  EXPECT_EQ(bytes[51], 0xFF);
  save_slot_info back = save_slot_read(bytes);
  EXPECT_EQ(back.second, 11);
  EXPECT_TRUE(back.autosave && back.holds_save);
  EXPECT_EQ(back.content_package_id, -2);
  EXPECT_EQ(back.save_number, 17);
}

TEST(save_slot_record, time_is_local_with_two_digit_year) {
  // With the zone fixed to UTC the local time no longer depends on the machine; tzset makes the
  // change take effect.
  setenv("TZ", "UTC", 1);
  tzset();
  save_slot_info s;
  save_slot_set_time(&s, 1789313045);  // 2026-09-13 15:24:05 UTC
  EXPECT_EQ(s.year, 26);
  EXPECT_EQ(s.month, 9);
  EXPECT_EQ(s.day, 13);
  EXPECT_EQ(s.hour, 15);
  EXPECT_EQ(s.minute, 24);
  EXPECT_EQ(s.second, 5);
}

TEST_F(save_test, commit_at_the_limit_fails_and_writes_nothing) {
  // With its digest this size ends exactly one block below the limit. One more byte rounds up to
  // another block and reaches the limit itself, which is already refused.
  size_t largest = SAVE_COMMIT_LIMIT - SAVE_BLOCK_SIZE - SAVE_DIGEST_SIZE;
  std::vector<uint8_t> data;
  for (size_t size : {largest + 1, SAVE_COMMIT_LIMIT - SAVE_DIGEST_SIZE, SAVE_COMMIT_LIMIT}) {
    data.resize(size);
    EXPECT_FALSE(save_commit(slot(0, 1), data)) << size;
    // A refused commit must leave the caller's data at its own length, without padding.
    EXPECT_EQ(data.size(), size);
    EXPECT_NE(strstr(thread_scratch_text(), "too large"), nullptr);
    EXPECT_EQ(save_in_progress, 0);
  }
  save_slot_info list[SAVE_LIST_MAX];
  EXPECT_EQ(save_list_enumerate(list), 0);
  data.resize(largest);
  ASSERT_TRUE(commit(slot(0, 1), std::move(data)));
  ASSERT_EQ(save_list_enumerate(list), 1);
  EXPECT_EQ(std::filesystem::file_size(path("save_000.zvks_pc")),
            SAVE_ENVELOPE_HEADER_SIZE + SAVE_COMMIT_LIMIT - SAVE_BLOCK_SIZE);
}

TEST_F(save_test, write_list_read_and_delete) {
  // On an empty folder the two new saves get the numbers 0 and 1.
  ASSERT_TRUE(commit(slot(-1, 3), body(700, 1)));
  ASSERT_TRUE(commit(slot(-1, 4, true), body(100, 2)));
  ASSERT_TRUE(commit(slot(0, 5), body(40, 3)));  // overwrites save 0
  save_slot_info list[SAVE_LIST_MAX];
  ASSERT_EQ(save_list_read(list), 2);
  EXPECT_EQ(list[0].save_number, 0);
  EXPECT_EQ(list[0].missions_completed, 5);
  EXPECT_TRUE(list[0].holds_save);
  EXPECT_EQ(list[1].save_number, 1);
  EXPECT_TRUE(list[1].autosave);
  EXPECT_TRUE(autosave_exists());
  EXPECT_EQ(save_autosave_record().save_number, 1);

  std::vector<uint8_t> named;
  ASSERT_TRUE(save_read_named(path("save_001.zvks_pc").c_str(), named));
  EXPECT_EQ(named.size(), 496u);

  std::vector<uint8_t> read;
  ASSERT_TRUE(save_read(list[0], read));
  std::vector<uint8_t> expected = body(40, 3);
  // The padding is zeros: 40 bytes of data are followed by 456 of them.
  expected.resize(496, 0);
  EXPECT_EQ(read, expected);

  save_load_select(list[1]);
  ASSERT_TRUE(save_load_selected(read));
  EXPECT_EQ(read.size(), 496u);

  ASSERT_TRUE(save_delete(list[1]));
  EXPECT_FALSE(autosave_exists());
  // With no autosave left the record carries the number -1.
  EXPECT_EQ(save_autosave_record().save_number, -1);
  EXPECT_FALSE(save_delete(list[1]));
  ASSERT_EQ(save_list_read(list), 1);
  // The freed number is reused by the next new save.
  ASSERT_TRUE(commit(slot(-1, 6), body(10, 4)));
  ASSERT_EQ(save_list_read(list), 2);
  EXPECT_EQ(list[1].save_number, 1);
}

TEST_F(save_test, one_write_at_a_time) {
  std::vector<uint8_t> a = body(10, 1), b = body(10, 2);
  ASSERT_TRUE(save_commit(slot(0, 1), a));
  EXPECT_NE(save_in_progress, 0);
  // The refusal does not depend on the slot: this commit names another one than the write in
  // progress.
  EXPECT_FALSE(save_commit(slot(1, 1), b));
  EXPECT_TRUE(save_io_poll());
  EXPECT_EQ(save_in_progress, 0);
  EXPECT_TRUE(save_commit(slot(1, 1), b));
  EXPECT_TRUE(save_io_poll());
}

// A commit only hands the save over: the game's frame writes it, and a save handed over on the
// last frame is written by the shut-down.
TEST_F(save_test, the_frame_and_the_shut_down_write_a_handed_over_save) {
  shell_test::reset_shell();
  std::vector<uint8_t> first = body(10, 1);
  ASSERT_TRUE(save_commit(slot(0, 1), first));
  EXPECT_FALSE(std::filesystem::exists(path("save_000.zvks_pc")));
  // Nothing in this test polls; the frame itself has to finish the write.
  frame_run();
  EXPECT_TRUE(std::filesystem::exists(path("save_000.zvks_pc")));
  EXPECT_EQ(save_in_progress, 0);
  EXPECT_TRUE(save_last_write_ok());

  std::vector<uint8_t> last = body(10, 2);
  ASSERT_TRUE(save_commit(slot(1, 2), last));
  // No frame runs after the second commit, so the shut-down alone can have written save 1.
  shutdown_sequence();
  save_slot_info list[SAVE_LIST_MAX];
  ASSERT_EQ(save_list_enumerate(list), 2);
  EXPECT_EQ(list[1].missions_completed, 2);
  EXPECT_EQ(save_in_progress, 0);
  shell_test::reset_shell();
}

TEST_F(save_test, damaged_saves_are_refused_and_left_on_disk) {
  ASSERT_TRUE(commit(slot(0, 1), body(1000, 9)));
  const std::vector<uint8_t> good = file_bytes("save_000.zvks_pc");
  // The reasons follow from how much of the file is still readable. An empty one has no magic to
  // recognise, whereas 20 bytes still hold magic and version and fail on the size. Data and digest
  // bytes leave the header intact, so those changes show up only in the digest check.
  struct damage {
    const char* what;
    size_t at;  // byte to flip, or the length to cut to
    bool truncate;
    const char* reason;
  } cases[] = {
      {"truncated", 600, true, "size does not match"},
      {"header only", 20, true, "size does not match"},
      {"empty", 0, true, "not a saved game"},
      {"magic", 0, false, "not a saved game"},
      {"version", 4, false, "version"},
      {"length", 9, false, "size does not match"},
      {"data byte", SAVE_ENVELOPE_HEADER_SIZE + 5, false, "digest"},
      {"digest byte", good.size() - 1, false, "digest"},
  };
  for (const damage& d : cases) {
    std::vector<uint8_t> bad = good;
    if (d.truncate) {
      bad.resize(d.at);
    } else {
      // An exclusive or with a nonzero value changes the byte whatever it held before.
      bad[d.at] ^= 0x40;
    }
    put_file("save_000.zvks_pc", bad);
    std::vector<uint8_t> out;
    EXPECT_FALSE(save_read(slot(0, 0), out)) << d.what;
    EXPECT_NE(strstr(thread_scratch_text(), "save_000.zvks_pc"), nullptr) << d.what;
    EXPECT_NE(strstr(thread_scratch_text(), d.reason), nullptr) << d.what << ": " << thread_scratch_text();
    EXPECT_EQ(file_bytes("save_000.zvks_pc"), bad) << d.what;
  }
  // A damaged header keeps the save out of the list.
  std::vector<uint8_t> bad = good;
  bad[4] ^= 1;
  put_file("save_000.zvks_pc", bad);
  save_slot_info list[SAVE_LIST_MAX];
  EXPECT_EQ(save_list_enumerate(list), 0);
}

TEST_F(save_test, a_huge_file_is_refused_from_its_header_in_bounded_memory) {
  ASSERT_TRUE(commit(slot(0, 1), body(1000, 9)));
  // Extends the file to 4 GiB without writing data. That is 2 to the power of 32, a size that
  // would become 0 if it were cut to 32 bits. The off_t operand keeps the shift itself from
  // overflowing an int.
  ASSERT_EQ(truncate(path("save_000.zvks_pc").c_str(), off_t{4} << 30), 0);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  save_slot_info list[SAVE_LIST_MAX];
  EXPECT_EQ(save_list_enumerate(list), 0);
  std::vector<uint8_t> out;
  for (bool named : {false, true}) {
    EXPECT_FALSE(named ? save_read_named(path("save_000.zvks_pc").c_str(), out) : save_read(slot(0, 0), out));
    EXPECT_NE(strstr(thread_scratch_text(), "save_000.zvks_pc"), nullptr) << thread_scratch_text();
    EXPECT_NE(strstr(thread_scratch_text(), "size does not match (4294967296 bytes"), nullptr) << thread_scratch_text();
  }
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the peak of the process, counted in kB on Linux, so the allowed growth is 64 MiB.
  // Reading the whole file into memory would go far beyond it.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB taken for the refused save";
}

// The step a child process dies before, or the step a write hook fails.
online_write_step g_step;

bool die_before_step(const char*, online_write_step step) {
  // _exit ends the process without running destructors or flushing streams, much as a crash would.
  // The status 0 tells the parent that the step was reached.
  if (step == g_step) _exit(0);
  return true;
}

// Returning false makes the write fail at that step, which is reported as an input/output error.
bool fail_step(const char*, online_write_step step) { return step != g_step; }

// A child commits a new save (2 missions) over slot 0 (1 mission) and dies before a step of the
// write: before the rename the previous save must still load; once renamed, the new one.
TEST_F(save_test, crash_during_a_write_leaves_a_whole_save) {
  // The second and later fields describe the save expected afterwards: the old one with 300 bytes
  // if the child dies before the rename, the new one with 5000 if it dies after.
  struct row {
    online_write_step dies_before;
    int32_t missions;
    size_t body_size;
    uint8_t seed;
  } rows[] = {{ONLINE_WRITE_RENAME, 1, 300, 5}, {ONLINE_WRITE_FOLDER_SYNC, 2, 5000, 6}};
  for (const row& r : rows) {
    // Puts the one-mission save back into slot 0, since the row before may have left another one
    // there.
    ASSERT_TRUE(commit(slot(0, 1), body(300, 5)));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      g_step = r.dies_before;
      // Set after the fork, so the hook exists only in the child and the parent's own commits run
      // normally.
      online_set_write_hook(die_before_step);
      std::vector<uint8_t> next = body(5000, 6);
      save_commit(slot(0, 2), next);
      save_io_poll();
      _exit(3);  // the hook never ran
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    save_slot_info list[SAVE_LIST_MAX];
    // Whatever the interrupted write left in the folder must not be listed as a second save.
    ASSERT_EQ(save_list_enumerate(list), 1) << r.dies_before;
    EXPECT_EQ(list[0].missions_completed, r.missions) << r.dies_before;
    std::vector<uint8_t> read;
    ASSERT_TRUE(save_read(list[0], read)) << thread_scratch_text();
    std::vector<uint8_t> expected = body(r.body_size, r.seed);
    // The expected data is padded like the stored one: 300 bytes become 496 and 5000 become 5104.
    expected.resize(save_commit_length(r.body_size), 0);
    EXPECT_EQ(read, expected) << r.dies_before;
  }
}

// A failed rename or folder sync reports the save as failed, naming it and the system's reason.
TEST_F(save_test, a_failed_rename_or_folder_sync_fails_the_save) {
  for (online_write_step step : {ONLINE_WRITE_RENAME, ONLINE_WRITE_FOLDER_SYNC}) {
    // The failing hook of the previous pass is still set and would make the first commit fail.
    online_set_write_hook(nullptr);
    ASSERT_TRUE(commit(slot(0, 1), body(300, 5)));
    g_step = step;
    online_set_write_hook(fail_step);
    // For the folder sync the rename has already gone through, yet the save still counts as
    // failed.
    EXPECT_FALSE(commit(slot(0, 2), body(40, 6))) << step;
    EXPECT_NE(strstr(thread_scratch_text(), "Failed to write saved game save_000.zvks_pc: Input/output error"), nullptr)
        << thread_scratch_text();
    // A failed write must also end, or later commits would go on being refused.
    EXPECT_EQ(save_in_progress, 0);
  }
}

}  // namespace
