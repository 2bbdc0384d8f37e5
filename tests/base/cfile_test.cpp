/*
 * Checks the file layer end to end: names are resolved over loose folders and mounted archives,
 * and the resulting handles are read, written and positioned. Each test starts on an empty
 * temporary folder, puts loose files there or mounts small archives built in memory, and then
 * looks names up through the ordered list of search sources. Typed reads and writes run mostly
 * over caller-owned buffers, so byte layout and limits can be checked exactly. Several checks read
 * the thread's scratch text, which has to happen right after the failing call, before another
 * message replaces it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "file_fixture.h"

namespace {

// TearDown runs before the members are destroyed, so archives are unmounted while the bytes in
// images_ and the files in folder_ still exist.
class cfile_test : public ::testing::Test {
 protected:
  void SetUp() override { cf_init(folder_.path.c_str()); }
  void TearDown() override {
    packfile_shutdown();
    cf_shutdown();
  }

  // Mounts a one-entry archive holding `name` = `text` in `group`.
  packfile* mount(const char* name, const std::string& text, int group) {
    // The input only points at the caller's text, which has to stay alive until the write below is
    // done.
    const packfile_input input{name, text.data(), static_cast<uint32_t>(text.size())};
    memory_sink sink;
    packfile_write(sink, &input, 1, 0);
    // The fixture keeps a copy because the sink dies with this call while the archive stays
    // mounted. Growing images_ moves the inner vectors, and a moved vector keeps its heap buffer,
    // so pointers given out for earlier mounts stay valid.
    images_.push_back(sink.bytes());
    return packfile_load_preloaded_from_memory(images_.back().data(), images_.back().size(), name, group);
  }

  // Gives a marker text rather than an empty string for a failed open, so a missing file can't
  // pass for an empty one. The handle's own size sets how much is read, and a short read fails the
  // test.
  std::string read_all(const char* name, int search = CF_SEARCH_ALL) {
    cfile* f = cf_open(name, "rb", search);
    if (!f) return "<missing>";
    std::string out(cf_get_size(f), '\0');
    EXPECT_EQ(cf_read(out.data(), out.size(), f), out.size());
    cf_close(f);
    return out;
  }

  temp_folder folder_;
  std::vector<std::vector<uint8_t>> images_;
};

}  // namespace

TEST_F(cfile_test, loose_names_resolve_in_any_case_with_either_separator) {
  // Stored in mixed case so that neither lookup below matches the name on disk exactly; the first
  // also uses the other separator.
  folder_.put("Tables/Weapons.XTBL", "<Table/>");
  EXPECT_EQ(read_all("tables\\weapons.xtbl"), "<Table/>");
  EXPECT_EQ(read_all("TABLES/weapons.xtbl"), "<Table/>");
  int64_t size = 0;
  EXPECT_TRUE(cf_get_file_size(&size, "tables\\WEAPONS.xtbl"));
  EXPECT_EQ(size, 8);
  EXPECT_FALSE(cf_file_exists("tables"));  // folders are not files
  EXPECT_FALSE(cf_file_exists("missing.xtbl"));
  EXPECT_NE(std::string(thread_scratch_text()).find("missing.xtbl"), std::string::npos);
  // A name that climbs out of the root with ".." is refused at open, with a message of its own
  // instead of the not-found one.
  EXPECT_EQ(cf_open("..\\outside.txt", "rb"), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("safe"), std::string::npos);
  // Append is not an accepted mode, so the open fails whatever the name.
  EXPECT_EQ(cf_open("x", "ab"), nullptr);
}

TEST_F(cfile_test, archives_come_before_loose_files_until_a_folder_is_put_first) {
  folder_.put("shared.txt", "loose");
  ASSERT_NE(mount("Shared.txt", "main", PACKFILE_GROUP_MAIN), nullptr);
  EXPECT_EQ(read_all("shared.txt"), "main");
  // The search argument narrows the lookup to one kind of source, which reaches the loose copy
  // that the archive hides by default.
  EXPECT_EQ(read_all("shared.txt", CF_SEARCH_FOLDERS), "loose");

  // The temp group is searched ahead of the main group, so this entry hides both "main" and
  // "loose" until it is unmounted.
  packfile* temp = mount("shared.txt", "temp", PACKFILE_GROUP_TEMP);
  EXPECT_EQ(read_all("shared.txt"), "temp");
  ASSERT_TRUE(packfile_unmount(temp));
  packfile* newer = mount("SHARED.TXT", "newer", PACKFILE_GROUP_MAIN);
  EXPECT_EQ(read_all("shared.txt", CF_SEARCH_PACKFILES), "newer");  // the latest mount wins
  ASSERT_TRUE(packfile_unmount(newer));
  EXPECT_EQ(read_all("shared.txt"), "main");

  // A caller brackets a load with the loose folder in front; removing it restores the order.
  ASSERT_TRUE(cf_add_source(CF_SOURCE_FOLDER, 0, true));
  cf_find_record found;
  ASSERT_TRUE(cf_find_file(&found, "SHARED.txt", CF_SEARCH_ALL));
  EXPECT_EQ(found.found_kind, CF_SOURCE_FOLDER);
  // The record holds the full path with the name as spelled on disk, not as asked for.
  EXPECT_EQ(std::string(found.name), folder_.path + "/shared.txt");
  ASSERT_TRUE(cf_remove_source(CF_SOURCE_FOLDER, 0));
  ASSERT_TRUE(cf_find_file(&found, "SHARED.txt", CF_SEARCH_ALL));
  EXPECT_EQ(found.found_kind, CF_SOURCE_PACKFILE);
  // Four bytes is the length of "main"; the loose copy has five, so the size also tells which one
  // was found.
  EXPECT_EQ(found.size, 4);

  // Three sources are in the list at this point, so the loop starts at 3 and fills the remaining
  // places. The same archive group may be added repeatedly. One more source is then refused, as is
  // removing a folder source that was never added.
  for (int i = 3; i < CF_MAX_SOURCES; ++i) EXPECT_TRUE(cf_add_source(CF_SOURCE_PACKFILE, PACKFILE_GROUP_CACHE, false));
  EXPECT_FALSE(cf_add_source(CF_SOURCE_PACKFILE, PACKFILE_GROUP_CACHE, false));
  EXPECT_FALSE(cf_remove_source(CF_SOURCE_FOLDER, 5));
}

TEST_F(cfile_test, typed_values_round_trip_through_a_memory_file) {
  uint8_t buffer[128];
  cfile* w = cf_open_memory(buffer, sizeof buffer, "wb");
  ASSERT_NE(w, nullptr);
  const float vector[3] = {1.5f, -2.0f, 3.25f};
  float matrix[12];
  for (int i = 0; i < 12; ++i) matrix[i] = static_cast<float>(i) * 0.5f;
  // Sizes up to the padding are 4 + 2 + 1 + 4 + 12 + 6 = 29 bytes, the string taking a two-byte
  // length and four characters. Padding to a multiple of 4 gives 32, and twelve floats add 48 for
  // a total of 80.
  EXPECT_TRUE(cf_write_int(-123456, w));
  EXPECT_TRUE(cf_write_u16(0xBEEF, w));
  EXPECT_TRUE(cf_write_byte(0x7F, w));
  EXPECT_TRUE(cf_write_float(0.1f, w));
  EXPECT_TRUE(cf_write_vector(vector, w));
  EXPECT_TRUE(cf_write_string16("Zone", w));
  EXPECT_TRUE(cf_write_padding(4, w));
  EXPECT_EQ(cf_tell(w), 32);
  EXPECT_TRUE(cf_write_matrix(matrix, w));
  // For a file being written the size is the number of bytes written so far, not the 128 bytes of
  // room. It becomes the length of the reader's view below.
  size_t written = cf_get_size(w);
  EXPECT_EQ(written, 80u);
  // Little-endian on the page, whatever the host.
  EXPECT_EQ(buffer[0], 0xC0);
  // -123456 is 0xFFFE1DC0 in two's complement, so its lowest byte 0xC0 comes first and 0xFF
  // fourth. The u16 0xBEEF follows with 0xEF first.
  EXPECT_EQ(buffer[3], 0xFF);
  EXPECT_EQ(buffer[4], 0xEF);
  EXPECT_TRUE(cf_close(w));

  cfile* r = cf_open_memory(buffer, written, "rb");
  EXPECT_EQ(cf_read_int(r), -123456);
  // The two bytes written as unsigned 0xBEEF come back sign-extended, as -16657.
  EXPECT_EQ(cf_read_s16(r), static_cast<int16_t>(0xBEEF));
  EXPECT_EQ(cf_read_byte(r), 0x7F);
  EXPECT_EQ(cf_read_float(r), 0.1f);
  float v[3], m[12];
  EXPECT_TRUE(cf_read_vector(v, r));
  EXPECT_EQ(0, memcmp(v, vector, sizeof v));
  char small[3];
  EXPECT_TRUE(cf_read_string16(small, 3, r));  // bounded: "Zo" and the terminator
  EXPECT_STREQ(small, "Zo");
  // The cut string still consumed its whole 6 bytes, leaving the reader at 29, so aligning skips
  // the same three padding bytes the writer added.
  EXPECT_TRUE(cf_align_read(r, 4));
  EXPECT_EQ(cf_current_pointer(r), buffer + 32);
  EXPECT_TRUE(cf_read_matrix(m, r));
  EXPECT_EQ(0, memcmp(m, matrix, sizeof m));
  EXPECT_TRUE(cf_eof(r));
  EXPECT_EQ(cf_get_error(r), CF_ERROR_NONE);
  // Reaching the end is not an error in itself; only a read beyond it returns 0 and records a
  // short read.
  EXPECT_EQ(cf_read_int(r), 0);
  EXPECT_EQ(cf_get_error(r), CF_ERROR_SHORT_READ);
  cf_close(r);
}

TEST_F(cfile_test, narrow_strings_are_a_16_bit_length_and_the_characters) {
  struct string_case {
    std::string text;
    size_t capacity;  // of the reader's buffer
    std::string read;
  } cases[] = {
      {"t00_z05_x07", 64, "t00_z05_x07"},
      {"", 8, ""},
      {"bulldozer", 4, "bul"},  // bounded; the rest is skipped
      {std::string(300, 'n'), 400, std::string(300, 'n')},
  };
  for (const string_case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    // Room for exactly the length word, the characters and one trailing byte. The 0xEE fill makes
    // a byte that was never written show up in the comparison.
    std::vector<uint8_t> buffer(c.text.size() + 3, 0xEE);
    cfile* w = cf_open_memory(buffer.data(), buffer.size(), "wb");
    ASSERT_TRUE(cf_write_string16(c.text.c_str(), w));
    ASSERT_TRUE(cf_write_byte(0x5A, w));
    ASSERT_TRUE(cf_close(w));
    // The length goes low byte first: 300 is 0x012C, stored as 0x2C, 0x01. No terminator is
    // stored.
    std::vector<uint8_t> expected = {static_cast<uint8_t>(c.text.size()), static_cast<uint8_t>(c.text.size() >> 8)};
    expected.insert(expected.end(), c.text.begin(), c.text.end());
    expected.push_back(0x5A);
    EXPECT_EQ(buffer, expected);

    cfile* r = cf_open_memory(buffer.data(), buffer.size(), "rb");
    // Filled with 'x' so the terminator has to come from the read itself.
    std::vector<char> out(c.capacity, 'x');
    EXPECT_TRUE(cf_read_string16(out.data(), out.size(), r));
    EXPECT_EQ(std::string(out.data()), c.read);
    EXPECT_EQ(cf_read_byte(r), 0x5A);  // the reader stays in step after a cut
    cf_close(r);
  }
  // A length past the end is a short read; a text too long for the length word is refused.
  uint8_t damaged[] = {9, 0, 'a', 'b'};
  // The length word says 9 but only two characters follow.
  cfile* r = cf_open_memory(damaged, sizeof damaged, "rb");
  char out[16] = "keep";
  EXPECT_FALSE(cf_read_string16(out, sizeof out, r));
  EXPECT_EQ(cf_get_error(r), CF_ERROR_SHORT_READ);
  cf_close(r);
  std::vector<uint8_t> room(70000);
  cfile* w = cf_open_memory(room.data(), room.size(), "wb");
  // 65536 is one more than a 16-bit length can hold. The buffer has room for it, so the length
  // alone causes the refusal, and the position of 0 shows that not even the length word was
  // written.
  EXPECT_FALSE(cf_write_string16(std::string(65536, 'a').c_str(), w));
  EXPECT_EQ(cf_tell(w), 0);
  cf_close(w);
}

TEST_F(cfile_test, short_reads_full_buffers_and_seeks_report_errors) {
  uint8_t buffer[6];
  cfile* w = cf_open_memory(buffer, sizeof buffer, "wb");
  EXPECT_TRUE(cf_write_int(1, w));
  EXPECT_FALSE(cf_write_int(2, w));  // only 2 bytes left: nothing is written
  EXPECT_EQ(cf_tell(w), 4);
  EXPECT_NE(cf_get_error(w), CF_ERROR_NONE);
  EXPECT_EQ(cf_read_int(w), 0);  // not open for reading
  // Close reports the failures recorded earlier on the handle, so its result must be checked even
  // when single writes were not.
  EXPECT_FALSE(cf_close(w));

  const char text[] = "one\ntwo";
  // The length 7 leaves out the literal's terminator, so the second line ends at the end of the
  // file rather than at a newline.
  cfile* r = cf_open_memory(const_cast<char*>(text), 7, "rb");
  char line[8];
  ASSERT_TRUE(cf_read_line(line, sizeof line, r));
  // The newline is kept in the line, which is how a complete line differs from a last one without
  // it.
  EXPECT_STREQ(line, "one\n");
  ASSERT_TRUE(cf_read_line(line, sizeof line, r));
  EXPECT_STREQ(line, "two");
  EXPECT_FALSE(cf_read_line(line, sizeof line, r));
  // The third argument picks the origin: 2 counts from the end, so 7 - 3 = 4; 1 counts from the
  // current position, so 4 - 5 would be negative. A refused seek leaves the position at 4.
  EXPECT_TRUE(cf_seek(r, -3, 2));
  EXPECT_FALSE(cf_seek(r, 1, 2));
  EXPECT_FALSE(cf_seek(r, -5, 1));
  EXPECT_EQ(cf_tell(r), 4);
  char out[8] = {};
  // Three bytes remain from position 4; they are delivered and counted even though the request for
  // 8 is flagged as short.
  EXPECT_EQ(cf_read(out, 8, r), 3u);
  EXPECT_EQ(cf_get_error(r), CF_ERROR_SHORT_READ);
  cf_close(r);
  EXPECT_EQ(cf_get_size(nullptr), 0u);
}

// Positional reads serve several threads at once: they neither move the read position nor set
// the error, whether the bytes come from a loose file, an archive entry on disk or memory.
TEST_F(cfile_test, positional_reads_leave_the_position_and_error_alone) {
  const std::string text = "0123456789abcdef";
  folder_.put("loose.bin", text);
  // Two entries share one archive, so offsets have to count from the start of entry.bin and stop
  // at its end.
  const packfile_input inputs[] = {{"first.bin", "padding", 7}, {"entry.bin", text.data(), 16}};
  memory_sink image;
  ASSERT_TRUE(packfile_write(image, inputs, 2, 0));
  // Written to disk and mounted by path, unlike the fixture's mount(), so that the entry is read
  // from a file and not from memory.
  std::string path = folder_.put("pack.qpf_pc", std::string(image.bytes().begin(), image.bytes().end()));
  ASSERT_NE(packfile_mount(path.c_str(), PACKFILE_GROUP_MAIN, 0), nullptr) << thread_scratch_text();
  std::string memory = text;
  cfile* files[] = {cf_open("loose.bin", "rb"), cf_open("entry.bin", "rb"),
                    cf_open_memory(memory.data(), memory.size(), "rb")};
  const bool in_memory[] = {false, false, true};
  struct read_case {
    int64_t offset;
    size_t size;
    const char* expected;  // the bytes read
  };
  // A read crossing the end is cut: offset 12 with size 10 gives the 4 bytes left of 16. Starting
  // at the end or at a negative offset gives 0 bytes.
  const read_case cases[] = {{0, 4, "0123"}, {10, 6, "abcdef"}, {12, 10, "cdef"}, {16, 4, ""}, {-1, 4, ""}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(files[i], nullptr) << thread_scratch_text();
    EXPECT_EQ(cf_is_in_memory(files[i]), in_memory[i]);
    // A position other than 0 makes both a moved and a rewound position visible afterwards.
    ASSERT_TRUE(cf_seek(files[i], 5, 0));
    for (const read_case& c : cases) {
      // The zero fill terminates whatever was read, so the buffer can be compared as a string; the
      // largest request is 10 of its 16 bytes.
      char out[16] = {};
      EXPECT_EQ(cf_read_at(files[i], out, c.size, c.offset), strlen(c.expected)) << c.offset;
      EXPECT_STREQ(out, c.expected) << c.offset;
    }
    EXPECT_EQ(cf_tell(files[i]), 5);
    EXPECT_EQ(cf_get_error(files[i]), CF_ERROR_NONE);
    cf_close(files[i]);
  }
  char buffer[4];
  cfile* w = cf_open_memory(buffer, sizeof buffer, "wb");
  EXPECT_EQ(cf_read_at(w, buffer, 4, 0), 0u);  // not open for reading
  cf_close(w);
}

// A table image writer only sees a data_sink: it can patch counts by seeking back.
TEST_F(cfile_test, loose_writes_go_through_the_data_sink_and_read_back) {
  // Puts the Saves folder in place, because opening a file for writing does not create missing
  // folders, as the last check shows.
  folder_.put("Saves/keep.txt", "");
  cfile* f = cf_open("saves\\Slot.dat", "wb");
  ASSERT_NE(f, nullptr) << thread_scratch_text();
  data_sink& sink = *f;
  byte_writer w(sink);
  // Holds the place of the count, which is known only after the payload is written.
  w.u32(0);
  w.bytes("abc", 3);
  w.align(8);
  // The end is 4 + 3 bytes aligned to 8. It must be remembered, since patching the count leaves
  // the position at 4 and later writes would overwrite the payload.
  int64_t end = w.tell();
  ASSERT_TRUE(sink.seek(0));
  w.u32(3);
  ASSERT_TRUE(sink.seek(end));
  EXPECT_TRUE(w.ok);
  EXPECT_TRUE(cf_close(f));
  // The explicit length of 8 is needed because the expected bytes contain zeros.
  EXPECT_EQ(folder_.get("Saves/Slot.dat"), std::string("\3\0\0\0abc\0", 8));
  // Typed reads and in-place pointers work on files read from disk too.
  cfile* r = cf_open("SAVES/slot.dat", "rb");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cf_get_size(r), 8u);
  EXPECT_EQ(cf_read_int(r), 3);
  // The int moved the position to 4, so the pointer is at the payload.
  ASSERT_NE(cf_current_pointer(r), nullptr);
  EXPECT_EQ(0, memcmp(cf_current_pointer(r), "abc", 3));
  EXPECT_EQ(cf_write_int(1, r), false);
  EXPECT_EQ(cf_get_error(r), CF_ERROR_MODE);
  cf_close(r);
  EXPECT_EQ(cf_open("nofolder\\x.dat", "wb"), nullptr);
}

TEST_F(cfile_test, names_are_collected_once_from_folders_and_archives) {
  folder_.put("A.anim", "1");
  folder_.put("b.rig", "2");
  folder_.put("anims/c.anim", "3");
  mount("a.ANIM", "x", PACKFILE_GROUP_MAIN);
  mount("anims\\d.anim", "y", PACKFILE_GROUP_MAIN);
  char names[8][CF_NAME_SIZE];
  std::vector<std::string> got;
  // Archives are listed before loose files, newest mount first, and the first spelling of a
  // repeated name stays. Archive entries match with their folder part, while the loose
  // anims/c.anim is not listed because subfolders on disk are not entered.
  int n = cf_collect_names_by_extension(names, 8, "anim");
  for (int i = 0; i < n; ++i) got.push_back(names[i]);
  EXPECT_EQ(got, (std::vector<std::string>{"anims\\d.anim", "a.ANIM"}));  // A.anim repeats a.ANIM

  got.clear();
  // The extension may carry its dot, the folder matches in any case, and names come back without
  // the folder part.
  n = cf_collect_names_by_extension_in_dir(names, 8, ".anim", "Anims");
  for (int i = 0; i < n; ++i) got.push_back(names[i]);
  EXPECT_EQ(got, (std::vector<std::string>{"d.anim", "c.anim"}));

  // The count stops at the capacity of the array, although more names match.
  EXPECT_EQ(cf_collect_names_by_pattern(names, 1, "*"), 1);
  EXPECT_EQ(cf_collect_names_by_pattern(names, 8, "b.*"), 1);
  EXPECT_STREQ(names[0], "b.rig");
}

TEST_F(cfile_test, late_open_flag_and_handle_pool_limits) {
  EXPECT_TRUE(cf_get_late_open_flag());
  cf_set_late_open_flag(false);
  EXPECT_FALSE(cf_get_late_open_flag());
  uint8_t byte = 0;
  std::vector<cfile*> open;
  // The handles can all share one byte, since the limit is on open handles and not on the memory
  // behind them.
  for (int i = 0; i < CF_MAX_OPEN_FILES; ++i) open.push_back(cf_open_memory(&byte, 1, "rb"));
  EXPECT_EQ(cf_open_memory(&byte, 1, "rb"), nullptr);
  for (cfile* f : open) EXPECT_TRUE(cf_close(f));
  // Closing returned the handles to the pool, so opening works again.
  EXPECT_NE(cf_open_memory(&byte, 1, "rb"), nullptr);
}
