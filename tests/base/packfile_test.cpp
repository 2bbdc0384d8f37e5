/*
 * Writes small archives into memory, mounts them from memory, from disk and as temporary mounts,
 * and compares what the cfile calls read with the source data. The damage tests then edit bytes of
 * a good image and check that the refusal leaves a fitting reason in the calling thread's message
 * text. They rely on the layout: a 64-byte header with the names offset at 20, the data offset at
 * 28 and the digest at 40, then one 28-byte record per entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/digest.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "file_fixture.h"

namespace {

const std::string TEXT(6000, 't');  // compresses well
const std::string NOISE = [] {      // does not
  std::string s(3000, '\0');
  uint32_t x = 12345;
  // The fixed seed gives the same bytes on every run, and the unsigned product wraps by
  // definition. The top byte is taken because the low bits of such a generator repeat after short
  // cycles.
  for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return s;
}();

std::vector<uint8_t> build(uint32_t flags) {
  // The first name mixes case and uses a backslash, so that reading it back under another spelling
  // tests the lookup. The last entry covers a size of zero.
  const packfile_input inputs[] = {
      {"Anims\\Walk.anim", TEXT.data(), static_cast<uint32_t>(TEXT.size())},
      {"noise.bin", NOISE.data(), static_cast<uint32_t>(NOISE.size())},
      {"empty.txt", "", 0},
  };
  memory_sink sink;
  EXPECT_TRUE(packfile_write(sink, inputs, 3, flags)) << thread_scratch_text();
  return sink.bytes();
}

std::string read_entry(const char* name) {
  cfile* f = cf_open(name, "rb");
  // A marker instead of an empty string, since empty.txt reads back as an empty string when all is
  // well.
  if (!f) return "<missing>";
  std::string out(cf_get_size(f), '\0');
  cf_read(out.data(), out.size(), f);
  cf_close(f);
  return out;
}

uint32_t get_u32(const std::vector<uint8_t>& image, size_t at) {
  byte_reader r(image.data() + at, 4);
  return r.u32();
}

// Stores the low byte first: 8192, or 0x2000, becomes 00 20 00 00.
void set_u32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Recomputes the digest after a hand edit, so the damage under test is the only fault.
void reseal(std::vector<uint8_t>& image) { save_digest(image.data() + 40, image.data() + 64, image.size() - 64); }

class packfile_test : public ::testing::Test {
 protected:
  void SetUp() override { cf_init(folder_.path.c_str()); }
  void TearDown() override {
    // Archives go before the file layer, so that it is not shut down while some are still mounted.
    packfile_shutdown();
    cf_shutdown();
  }
  temp_folder folder_;
};

}  // namespace

TEST_F(packfile_test, stored_compressed_and_block_compressed_archives_read_back_through_cfile) {
  // 0 to 3 cover every combination of the two lowest writer flags.
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    std::vector<uint8_t> image = build(flags);
    EXPECT_EQ(get_u32(image, 28) % PACKFILE_SECTOR_SIZE, 0u);
    packfile* p = packfile_load_preloaded_from_memory(image.data(), image.size(), "memory", PACKFILE_GROUP_MAIN);
    ASSERT_NE(p, nullptr) << thread_scratch_text();
    ASSERT_EQ(packfile_entry_count(p), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(packfile_entry_at(p, i)->data_offset % PACKFILE_SECTOR_SIZE, 0u);
    bool text_packed = packfile_entry_at(p, 0)->flags & PACKFILE_ENTRY_COMPRESSED;
    EXPECT_EQ(text_packed, (flags & PACKFILE_WRITE_COMPRESS_ENTRIES) != 0) << flags;
    EXPECT_FALSE(packfile_entry_at(p, 1)->flags & PACKFILE_ENTRY_COMPRESSED);  // noise stays stored
    EXPECT_EQ(read_entry("anims/WALK.ANIM"), TEXT) << flags;
    EXPECT_EQ(read_entry("NOISE.bin"), NOISE) << flags;
    EXPECT_EQ(read_entry("empty.txt"), "") << flags;
    // Each round mounts the same names, so the archive must be gone before the next one or a read
    // could be served from the old mount.
    EXPECT_TRUE(packfile_unmount(p));
    EXPECT_FALSE(cf_file_exists("noise.bin"));
  }
}

TEST_F(packfile_test, disk_and_preloaded_mounts_and_temporary_stack) {
  std::vector<uint8_t> image = build(PACKFILE_WRITE_COMPRESS_ENTRIES);
  std::string path = folder_.put("Data.qpf_pc", std::string(image.begin(), image.end()));

  packfile* on_disk = packfile_mount(path.c_str(), PACKFILE_GROUP_MAIN, PACKFILE_VERIFY);
  ASSERT_NE(on_disk, nullptr) << thread_scratch_text();
  EXPECT_EQ(read_entry("anims\\walk.anim"), TEXT);
  EXPECT_EQ(read_entry("noise.bin"), NOISE);
  cfile* typed = cf_open("noise.bin", "rb");
  EXPECT_EQ(cf_read_byte(typed), static_cast<uint8_t>(NOISE[0]));
  // After one byte is read, the pointer stands at the second, and the rest of the entry lies
  // contiguous in memory behind it.
  EXPECT_EQ(0, memcmp(cf_current_pointer(typed), NOISE.data() + 1, NOISE.size() - 1));
  cf_close(typed);
  EXPECT_TRUE(packfile_unmount(on_disk));

  std::string cut = folder_.put("cut.qpf_pc", std::string(image.begin(), image.end() - 1));
  EXPECT_EQ(packfile_mount(cut.c_str(), PACKFILE_GROUP_MAIN, 0), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("truncated"), std::string::npos);

  packfile* preloaded = nullptr;
  // The file was stored as Data.qpf_pc, so this also needs a lookup under the file root that
  // ignores case.
  ASSERT_TRUE(packfile_load_preloaded("data.QPF_PC", &preloaded, 0)) << thread_scratch_text();
  EXPECT_EQ(read_entry("noise.bin"), NOISE);
  cfile* open = cf_open("noise.bin", "rb");
  // The refusal must leave the archive mounted and intact, because the same call succeeds once the
  // file is closed.
  EXPECT_FALSE(packfile_unmount(preloaded));  // a file is still open
  cf_close(open);
  EXPECT_TRUE(packfile_unmount(preloaded));

  EXPECT_FALSE(packfile_mount_temp(path.c_str(), image.size() - 1));  // does not fit its pool
  EXPECT_NE(std::string(thread_scratch_text()).find("pool"), std::string::npos);
  // The second argument limits the pool: one byte less than the image was refused above and the
  // exact size fits. The 0 in the next call does not mean an empty pool, as that mount succeeds
  // too.
  ASSERT_TRUE(packfile_mount_temp(path.c_str(), image.size()));
  ASSERT_TRUE(packfile_mount_temp(path.c_str(), 0));
  EXPECT_TRUE(cf_file_exists("empty.txt"));
  // Drops only the newer of the two mounts; the older one still serves empty.txt.
  packfile_unmount_last_temp();
  EXPECT_TRUE(cf_file_exists("empty.txt"));
  packfile_unmount_all_temp();
  EXPECT_FALSE(cf_file_exists("empty.txt"));
}

// Each case damages a good archive by hand; every one must be refused with the archive's name.
TEST_F(packfile_test, damaged_archives_are_refused_with_a_reason) {
  const std::vector<uint8_t> good = build(0);
  const size_t names = get_u32(good, 20);
  struct damage {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the offset of the names is
    // passed in as an argument.
    void (*edit)(std::vector<uint8_t>&, size_t names);
    // Set for edits beyond byte 64, which the digest covers: without a new digest they would all
    // be refused for the digest alone. The other cases change the header, change the length, which
    // must be noticed first, or test the digest itself.
    bool reseal;
    const char* expect;
  };
  // Record fields are addressed as 64 + 28 * entry + field, with the name offset at 0 and the data
  // offset at 4. So 64 + 28 + 4 is the data offset of the second entry, and the duplicate case
  // copies the name offset of the third record, at 64 + 56, into the second.
  const damage cases[] = {
      {"short header", [](std::vector<uint8_t>& im, size_t) { im.erase(im.begin() + 40, im.end()); }, false,
       "truncated header"},
      {"truncated", [](std::vector<uint8_t>& im, size_t) { im.erase(im.end() - 100, im.end()); }, false, "truncated"},
      {"trailing", [](std::vector<uint8_t>& im, size_t) { im.push_back(0); }, false, "trailing"},
      {"magic", [](std::vector<uint8_t>& im, size_t) { im[0] ^= 1; }, false, "magic"},
      {"version", [](std::vector<uint8_t>& im, size_t) { set_u32(im, 4, 2); }, false, "version"},
      {"count", [](std::vector<uint8_t>& im, size_t) { set_u32(im, 12, 0x40000000); }, false, "not where"},
      {"digest", [](std::vector<uint8_t>& im, size_t) { im.back() ^= 1; }, false, "digest"},
      {"past end", [](std::vector<uint8_t>& im, size_t) { set_u32(im, 64 + 28 + 4, 8192); }, true, "past the end"},
      {"unaligned", [](std::vector<uint8_t>& im, size_t) { set_u32(im, 64 + 4, 16); }, true, "aligned"},
      {"sizes", [](std::vector<uint8_t>& im, size_t) { set_u32(im, 64 + 8, 5); }, true, "differs"},
      {"name offset", [](std::vector<uint8_t>& im, size_t) { set_u32(im, 64, 9999); }, true, "outside"},
      {"dot dot", [](std::vector<uint8_t>& im, size_t n) { memcpy(&im[n], "..\\", 3); }, true, "unsafe"},
      {"absolute", [](std::vector<uint8_t>& im, size_t n) { im[n] = '/'; }, true, "unsafe"},
      {"duplicate", [](std::vector<uint8_t>& im, size_t) { set_u32(im, 64 + 28, get_u32(im, 64 + 56)); }, true,
       "duplicate"},
      {"expansion",
       [](std::vector<uint8_t>& im, size_t) {
         set_u32(im, 64 + 28 + 20, 1);
         set_u32(im, 64 + 28 + 16, 1);
       },
       true, "impossible"},
  };
  for (const damage& d : cases) {
    // A fresh copy for each case, so damage does not add up.
    std::vector<uint8_t> image = good;
    d.edit(image, names);
    if (d.reseal) reseal(image);
    // Without this, a refusal that sets no message could pass on the text left by the case before.
    msg_clear();
    EXPECT_EQ(packfile_load_preloaded_from_memory(image.data(), image.size(), "bad.qpf_pc", 0), nullptr) << d.what;
    std::string reason = thread_scratch_text();
    EXPECT_NE(reason.find("bad.qpf_pc"), std::string::npos) << d.what << ": " << reason;
    EXPECT_NE(reason.find(d.expect), std::string::npos) << d.what << ": " << reason;
  }
}

TEST_F(packfile_test, damaged_compressed_data_is_refused_when_opened) {
  std::vector<uint8_t> image = build(PACKFILE_WRITE_COMPRESS_ENTRIES);
  size_t data = get_u32(image, 28);
  image[data + 2] ^= 0xff;  // inside the first entry's stream
  image[data + 5] ^= 0xff;
  reseal(image);
  packfile* p = packfile_load_preloaded_from_memory(image.data(), image.size(), "bad.qpf_pc", 0);
  // The mount succeeds because the new digest matches the damaged bytes; the fault shows only when
  // the entry is expanded on opening.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cf_open("anims\\walk.anim", "rb"), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("bad.qpf_pc"), std::string::npos);
  EXPECT_TRUE(packfile_unmount(p));  // the failed open left no reference

  std::vector<uint8_t> block = build(PACKFILE_WRITE_COMPRESS_BLOCK);
  block[get_u32(block, 28) + 3] ^= 0xff;
  reseal(block);
  // With block compression the same kind of damage is already found at load, as the block of data
  // is expanded there.
  EXPECT_EQ(packfile_load_preloaded_from_memory(block.data(), block.size(), "block.qpf_pc", 0), nullptr);
  EXPECT_NE(std::string(thread_scratch_text()).find("data block"), std::string::npos);
}

// Loaders read entries on worker threads: each open expands into its own memory.
TEST_F(packfile_test, entries_read_in_parallel_from_one_mount) {
  std::vector<uint8_t> image = build(PACKFILE_WRITE_COMPRESS_ENTRIES);
  std::string path = folder_.put("data.qpf_pc", std::string(image.begin(), image.end()));
  packfile* p = packfile_mount(path.c_str(), PACKFILE_GROUP_MAIN, 0);
  ASSERT_NE(p, nullptr);
  // Each worker adds to its own slot, so no lock is needed, and the slots are read only after the
  // joins.
  int good[4] = {};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the workers run.
    workers.emplace_back([&good, t] {
      for (int i = 0; i < 25; ++i)
        good[t] += read_entry("anims\\walk.anim") == TEXT && read_entry("noise.bin") == NOISE;
    });
  }
  for (std::thread& w : workers) w.join();
  for (int count : good) EXPECT_EQ(count, 25);
  EXPECT_TRUE(packfile_unmount(p));
}

TEST(packfile_writer, refuses_unsafe_and_repeated_names) {
  memory_sink sink;
  const packfile_input up[] = {{"..\\up.txt", "x", 1}};
  EXPECT_FALSE(packfile_write(sink, up, 1, 0));
  // The two names differ only in case and slash, so they would be the same entry to a lookup.
  const packfile_input twice[] = {{"a\\b", "x", 1}, {"A/B", "y", 1}};
  EXPECT_FALSE(packfile_write(sink, twice, 2, 0));
  EXPECT_NE(std::string(thread_scratch_text()).find("already"), std::string::npos);
}
