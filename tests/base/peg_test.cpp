/*
 * Tests the container reader on halves made by build_peg: first the size formula, then an intact
 * pair, then pairs damaged one field at a time, and last the decoding of uncompressed texels. The
 * CPU half is parsed first, because the header it fills is what the GPU half is checked against.
 * Refusals are checked through the thread's message text, which must name the damaged file.
 */
#include "base/peg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/message.h"
#include "peg_fixture.h"

// Sides halve at each level but stop at 1, and each level is padded on its own. For 10 x 5 in
// R5G6B5, rows of 20 bytes give 100; the next level is 5 x 2, whose 10-byte rows pad to 12 and
// give 24. A cube map counts the whole chain six times, and an unknown format has size 0.
TEST(peg, level_sizes_follow_format_and_mip_chain) {
  struct row {
    uint16_t format, flags, width, height;
    uint8_t levels;
    uint64_t size;
  } rows[] = {
      {PEG_FORMAT_A8R8G8B8, 0, 4, 4, 3, 64 + 16 + 4},
      {PEG_FORMAT_A8R8G8B8, PEG_FLAG_CUBE, 4, 4, 3, 6 * 84},
      {PEG_FORMAT_R5G6B5, 0, 3, 2, 2, 8 * 2 + 4},  // rows padded to 4 bytes; 3 x 2 -> 1 x 1
      {PEG_FORMAT_R5G6B5, 0, 10, 5, 2, 20 * 5 + 12 * 2},
      {PEG_FORMAT_V8U8, 0, 1, 1, 1, 4},
      {PEG_FORMAT_DXT1, 0, 8, 8, 4, 32 + 8 + 8 + 8},  // 8, 4, 2, 1: at least one block each
      {PEG_FORMAT_DXT5, 0, 5, 4, 1, 2 * 16},
      {PEG_FORMAT_A8R8G8B8, 0, 65535, 65535, 1, 4ull * 65535 * 65535},  // past 32 bits
      {404, 0, 4, 4, 1, 0},
  };
  for (const row& r : rows) {
    // The row lists format and flags first, while fixture_bitmap takes the sides first.
    fixture_bitmap b("x", r.width, r.height, r.format, r.flags, r.levels);
    EXPECT_EQ(peg_texel_size(b.info()), r.size) << r.format << " " << r.width << "x" << r.height;
  }
}

TEST(peg, parses_entries_and_texels_of_both_halves) {
  std::vector<uint8_t> cpu, gpu;
  build_peg({{"a.tga", 4, 2, PEG_FORMAT_A8R8G8B8, 0, 2}, {"sky.tga", 8, 8, PEG_FORMAT_DXT1, PEG_FLAG_CUBE, 1}}, cpu,
            gpu);
  peg_header h;
  ASSERT_TRUE(peg_parse_cpu("x.cpeg_pc", cpu.data(), cpu.size(), h)) << thread_scratch_text();
  ASSERT_TRUE(peg_check_gpu("x.gpeg_pc", gpu.data(), gpu.size(), h)) << thread_scratch_text();
  ASSERT_EQ(h.bitmaps.size(), 2u);
  EXPECT_STREQ(h.bitmaps[1].name, "sky.tga");
  EXPECT_EQ(h.bitmaps[0].width, 4);
  EXPECT_EQ(h.bitmaps[0].levels, 2);
  // a.tga takes 32 + 8 = 40 bytes from offset 16 and ends at 56, so the second bitmap only meets
  // the alignment check below if padding was added.
  EXPECT_EQ(h.bitmaps[0].data_offset, 16u);
  EXPECT_EQ(h.bitmaps[1].flags, PEG_FLAG_CUBE);
  // Six faces of 2 x 2 blocks, 8 bytes per block.
  EXPECT_EQ(h.bitmaps[1].data_size, 6u * 32);
  EXPECT_EQ(h.bitmaps[1].data_offset % 16, 0u);
}

// Each damage must be refused with a reason naming the damaged file.
TEST(peg, damaged_halves_are_refused_naming_the_file) {
  struct damage {
    const char* what;
    // Picks both the half to damage and the file name the message must hold.
    bool gpu_half;
    // The offsets follow build_peg. The CPU header is 16 bytes, with the version at 4, the bitmap
    // count at 6 and the GPU size at 8. Within the entry after it, the name is at 0, width at 64,
    // height at 66, format at 68, flags at 70, levels at 72, data offset at 76 and data size at
    // 80.
    std::function<void(std::vector<uint8_t>&)> apply;
  } cases[] = {
      {"truncated header", false, [](auto& b) { b.erase(b.begin() + 10, b.end()); }},
      {"wrong magic", false, [](auto& b) { b[0] ^= 1; }},
      {"wrong version", false, [](auto& b) { put_u16(b, 4, 2); }},
      {"count past the end", false, [](auto& b) { put_u16(b, 6, 3); }},
      {"trailing bytes", false, [](auto& b) { b.push_back(0); }},
      {"unterminated name", false, [](auto& b) { memset(&b[16], 'a', PEG_NAME_SIZE); }},
      {"empty name", false, [](auto& b) { b[16] = 0; }},
      {"zero width", false, [](auto& b) { put_u16(b, 16 + 64, 0); }},
      {"unknown format", false, [](auto& b) { put_u16(b, 16 + 68, 405); }},
      {"zero levels", false, [](auto& b) { b[16 + 72] = 0; }},
      {"too many levels", false, [](auto& b) { b[16 + 72] = 17; }},
      {"cube map not square", false, [](auto& b) { put_u16(b, 16 + 70, PEG_FLAG_CUBE); }},
      {"size not the format's", false, [](auto& b) { put_u32(b, 16 + 80, 60); }},
      {"data past the end", false, [](auto& b) { put_u32(b, 16 + 76, 0xfffffff0u); }},
      {"data inside the texel header", false, [](auto& b) { put_u32(b, 16 + 76, 0); }},
      {"texel file truncated", true, [](auto& b) { b.pop_back(); }},
      {"texel file wrong magic", true, [](auto& b) { b[3] = 0; }},
      {"texel file wrong version", true, [](auto& b) { put_u16(b, 4, 9); }},
      {"texel file header too short", true, [](auto& b) { b.erase(b.begin() + 6, b.end()); }},
  };
  for (const damage& d : cases) {
    std::vector<uint8_t> cpu, gpu;
    // Built afresh for each case, so one damage never hides another. The 4 x 2 sides matter:
    // setting the cube flag alone makes the entry invalid.
    build_peg({{"a.tga", 4, 2, PEG_FORMAT_A8R8G8B8, 0, 1}}, cpu, gpu);
    d.apply(d.gpu_half ? gpu : cpu);
    peg_header h;
    msg_clear();
    // The second check runs only if the first passes, so a damaged GPU half is reported only when
    // the intact CPU half was accepted.
    bool ok = peg_parse_cpu("bad.cpeg_pc", cpu.data(), cpu.size(), h) &&
              peg_check_gpu("bad.gpeg_pc", gpu.data(), gpu.size(), h);
    EXPECT_FALSE(ok) << d.what;
    EXPECT_NE(strstr(thread_scratch_text(), d.gpu_half ? "bad.gpeg_pc" : "bad.cpeg_pc"), nullptr)
        << d.what << ": " << thread_scratch_text();
  }

  // 32768 x 32770 x 4 bytes is 2^32 + 262144: a size taken modulo 2^32 would fit this file.
  std::vector<uint8_t> cpu, gpu;
  build_peg({{"a.tga", 1, 1}}, cpu, gpu);
  // Every stored size is made to agree with 262144 bytes of texels, so only a product kept in more
  // than 32 bits shows that the entry does not fit.
  gpu.resize(16 + 262144);
  put_u32(gpu, 8, static_cast<uint32_t>(gpu.size()));
  put_u32(cpu, 8, static_cast<uint32_t>(gpu.size()));
  put_u16(cpu, 16 + 64, 32768);
  put_u16(cpu, 16 + 66, 32770);
  put_u32(cpu, 16 + 80, 262144);
  peg_header h;
  EXPECT_FALSE(peg_parse_cpu("wrap.cpeg_pc", cpu.data(), cpu.size(), h));
}

TEST(peg, decodes_argb_words_and_expands_565) {
  uint8_t rgba[4];
  // Here the low bits stay zero, 31 << 3 = 248 and 63 << 2 = 252, whereas DXT endpoints repeat
  // their top bits. The same 0x8410 gives 128 here and 132 for red in a DXT block.
  peg_expand_565(0xffff, rgba);
  EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{248, 252, 248, 255}));
  peg_expand_565(0x8410, rgba);  // 10000 100000 10000
  EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{128, 128, 128, 255}));

  peg_bitmap_info argb;
  argb.width = 1;
  argb.height = 2;
  argb.format = PEG_FORMAT_A8R8G8B8;
  // 1 x 2 shrinks to 1 x 1, so level 1 is the last four bytes, after the eight of level 0.
  argb.levels = 2;
  const uint8_t texels[] = {0x30, 0x20, 0x10, 0x40, 1, 2, 3, 4, 5, 6, 7, 8};  // B G R A per texel
  std::vector<uint8_t> out;
  ASSERT_TRUE(peg_decode_rgba(argb, texels, 0, 0, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 3, 2, 1, 4}));
  ASSERT_TRUE(peg_decode_rgba(argb, texels, 0, 1, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{7, 6, 5, 8}));
  // Levels count from 0, so 2 is past the end; on the next line, face 1 is refused because the
  // bitmap is not a cube map.
  EXPECT_FALSE(peg_decode_rgba(argb, texels, 0, 2, out));
  EXPECT_FALSE(peg_decode_rgba(argb, texels, 1, 0, out));

  // Height stays 2 from the copy. Each row is one 2-byte texel padded to 4, and the 0xee filler
  // would show up in the output if the padding were read as texels.
  peg_bitmap_info r565 = argb;
  r565.format = PEG_FORMAT_R5G6B5;
  r565.width = 1;
  r565.levels = 1;
  const uint8_t t565[] = {0x1f, 0x00, 0xee, 0xee, 0x00, 0xf8, 0xee, 0xee};  // padded rows: blue, red
  ASSERT_TRUE(peg_decode_rgba(r565, t565, 0, 0, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 248, 255, 248, 0, 0, 255}));
  r565.format = PEG_FORMAT_V8U8;  // same padded rows: (U, V) = (31, 0) and (0, -8)
  // The signed bytes are moved up by 128 into red and green: 31 becomes 159 and -8 becomes 120.
  // Blue is 0 and alpha 255.
  ASSERT_TRUE(peg_decode_rgba(r565, t565, 0, 0, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{159, 128, 0, 255, 128, 120, 0, 255}));
  r565.format = 406;
  EXPECT_FALSE(peg_decode_rgba(r565, t565, 0, 0, out));
}
