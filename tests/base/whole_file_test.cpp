/*
 * Checks that the loaders turn away a file whose size does not match its header, and do so before
 * reading it into memory. A fixture writes one valid texture and font under the shared name
 * "page". Each table row then stretches a single file to 4 GB, expects a refusal that names the
 * file and the reason, and puts the file back. Peak memory, measured around the whole run, shows
 * that the contents were not read.
 */
#include "base/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/font.h"
#include "base/message.h"
#include "peg_fixture.h"

namespace {

// 4294967296, one more than the 4294967295 bytes that the plain reader names as its limit.
constexpr uint64_t FOUR_GB = uint64_t{4} << 30;

// Writes `bytes`, then stretches the file to `size` with a hole (no disk space taken).
void write_sparse(const std::string& path, const std::vector<uint8_t>& bytes, uint64_t size) {
  write_bytes(path, bytes);
  // Opened without O_TRUNC, so the bytes just written stay at the front and only the length
  // changes.
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0) << path;
  close(fd);
}

// The highest resident size so far, in kB on Linux. It never falls, so a difference between two
// calls shows growth even if the memory was freed in between.
long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A one-glyph font on the 8 x 8 page "page.tga".
std::vector<uint8_t> small_font() {
  font f;
  f.line_height = 8;
  f.first_char = 'A';
  f.glyph_count = 1;
  f.glyph_x = {0};
  f.glyph_y = {0};
  f.glyph_width = {8};
  f.glyph_flags = {0};
  memory_sink sink;
  EXPECT_TRUE(font_write(f, "page.tga", sink));
  return sink.bytes();
}

class whole_files : public testing::Test {
 protected:
  void SetUp() override {
    bitmap_init();
    font_unload_all();
    build_peg({{"page.tga", 8, 8}}, cpu_, gpu_);
    write_bytes(dir_ + "page.cpeg_pc", cpu_);
    write_bytes(dir_ + "page.gpeg_pc", gpu_);
    write_bytes(dir_ + "page.font_pc", small_font());
  }
  void TearDown() override {
    font_unload_all();
    bitmap_shutdown();
  }
  scratch_dir scratch_;
  const std::string& dir_ = scratch_.path;
  std::vector<uint8_t> cpu_, gpu_;
};

TEST_F(whole_files, sizes_are_checked_from_the_header_before_a_huge_file_is_read) {
  // The untouched files must load first, or the later refusals could have another cause. Font and
  // texture are then dropped so that the next loads go back to disk.
  ASSERT_GE(font_load((dir_ + "page").c_str(), nullptr, -1), 0) << thread_scratch_text();
  font_unload_all();
  ASSERT_TRUE(peg_release("page"));

  using load_fn = bool (*)(const std::string& dir);
  struct row {
    const char* what;
    const char* file;  // stretched to 4 GB
    std::vector<uint8_t> head;
    load_fn load;
    const char* reason;
  } rows[] = {
      {"plain file",
       "blob.bin",
       {1, 2, 3},
       [](const std::string& d) {
         std::vector<uint8_t> out;
         return read_whole_file((d + "blob.bin").c_str(), out);
       },
       "more than the 4294967295"},
      {"texture header", "page.cpeg_pc", cpu_,
       [](const std::string& d) { return peg_load((d + "page").c_str(), nullptr, 0); }, "its header states"},
      {"texel data", "page.gpeg_pc", gpu_,
       [](const std::string& d) { return peg_load((d + "page").c_str(), nullptr, 0); }, "its header states"},
      {"font", "page.font_pc", small_font(),
       [](const std::string& d) { return font_load((d + "page").c_str(), nullptr, -1) >= 0; }, "its header states"},
  };
  long peak = peak_rss_kb();
  for (const row& r : rows) {
    write_sparse(dir_ + r.file, r.head, FOUR_GB);
    EXPECT_FALSE(r.load(dir_)) << r.what;
    EXPECT_NE(strstr(thread_scratch_text(), r.file), nullptr) << r.what << ": " << thread_scratch_text();
    EXPECT_NE(strstr(thread_scratch_text(), r.reason), nullptr) << r.what << ": " << thread_scratch_text();
    EXPECT_FALSE(peg_is_registered("page")) << r.what;
    // The rows share the page files, so a file left stretched would make a later row fail for the
    // wrong reason.
    write_bytes(dir_ + r.file, r.head);
  }
  // A count past the format's limit is refused even when the file is as large as it states.
  std::vector<uint8_t> font = small_font();
  put_u32(font, 20, 0x20000000);
  // The length agrees with the count of 536870912 now in the header, so only the limit on kerning
  // pairs can refuse the file.
  write_sparse(dir_ + "page.font_pc", font, font.size() + uint64_t{0x20000000} * FONT_KERNING_SIZE);
  EXPECT_EQ(font_load((dir_ + "page").c_str(), nullptr, -1), -1);
  EXPECT_NE(strstr(thread_scratch_text(), "kerning pairs, at most 65536"), nullptr) << thread_scratch_text();
  EXPECT_LT(peak_rss_kb() - peak, 64 * 1024) << "kB taken for the refused files";
}

}  // namespace
