/*
 * Checks the decoding of DXT blocks by building them from bytes worked out by hand. The first
 * three tests pass one block to dxt_decode_block and compare all sixteen texels; put_colour_half
 * writes the colour half that the DXT1, DXT3 and DXT5 layouts share. The last two go through the
 * container code: peg_decode_rgba has to crop whole blocks to the level's real sides, and
 * peg_parse_cpu has to refuse sizes that do not cover each block.
 */
#include "base/peg_dxt.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/message.h"
#include "base/peg.h"
#include "peg_fixture.h"

namespace {

using texel = std::vector<uint8_t>;  // red, green, blue, alpha

// Writes the two 5:6:5 endpoints and then the 32 index bits, low byte first whatever the host's
// byte order. Texel 0 takes the lowest two index bits. The block must have room for 8 bytes; DXT3
// and DXT5 callers pass block + 8, since their alpha comes first.
void put_colour_half(uint8_t* block, uint16_t c0, uint16_t c1, uint32_t indices) {
  const uint8_t bytes[8] = {static_cast<uint8_t>(c0),
                            static_cast<uint8_t>(c0 >> 8),
                            static_cast<uint8_t>(c1),
                            static_cast<uint8_t>(c1 >> 8),
                            static_cast<uint8_t>(indices),
                            static_cast<uint8_t>(indices >> 8),
                            static_cast<uint8_t>(indices >> 16),
                            static_cast<uint8_t>(indices >> 24)};
  memcpy(block, bytes, 8);
}

// Texels are counted along each row, four bytes apiece, so texel 5 is bytes 20 to 23.
texel texel_at(const uint8_t* rgba, uint32_t i) { return texel(rgba + 4 * i, rgba + 4 * i + 4); }

// 0xe4 is 11 10 01 00 in binary; read from the low end that is 0, 1, 2, 3, and each byte holds one
// row.
constexpr uint32_t INDICES_0123 = 0xe4e4e4e4;  // texels 0, 1, 2, 3 of each row use indices 0, 1, 2, 3

// The order of the endpoints picks the mode. With c0 > c1, index 2 is two thirds of c0 and one
// third of c1: red and blue give (170, 0, 85). Otherwise index 2 is the midpoint, 127.5 rounded to
// 128, and index 3 is transparent black. In the last row 0x8410 has red 16, which widens to 16 <<
// 3 | 16 >> 2 = 132, and (2 * 132 + 8) / 3 = 90.67 rounds to 91.
TEST(peg_dxt, colour_blocks_decode_in_both_dxt1_modes) {
  struct row {
    const char* what;
    uint16_t c0, c1;
    texel expected[4];
  } rows[] = {
      {"four colours: c0 > c1",
       0xf800,
       0x001f,
       {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
      {"three colours: c0 < c1",
       0x001f,
       0xf800,
       {{0, 0, 255, 255}, {255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}}},
      {"three colours: c0 == c1", 0x07e0, 0x07e0, {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}}},
      {"endpoints repeat their top bits",
       0x8410,
       0x0821,
       {{132, 130, 132, 255}, {8, 4, 8, 255}, {91, 88, 91, 255}, {49, 46, 49, 255}}},
  };
  for (const row& r : rows) {
    uint8_t block[8], rgba[64];
    put_colour_half(block, r.c0, r.c1, INDICES_0123);
    ASSERT_TRUE(dxt_decode_block(PEG_FORMAT_DXT1, block, rgba));
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(texel_at(rgba, i), r.expected[i % 4]) << r.what << " texel " << i;
  }
  // An uncompressed format has no blocks, so the decoder must report failure.
  uint8_t block[16] = {}, rgba[64];
  EXPECT_FALSE(dxt_decode_block(PEG_FORMAT_A8R8G8B8, block, rgba));
}

TEST(peg_dxt, dxt3_reads_explicit_alpha_and_always_four_colours) {
  uint8_t block[16], rgba[64];
  // The even texel sits in the low four bits: byte 2 is 0x54, alpha 4 for texel 4 and 5 for texel
  // 5.
  for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>((2 * i) | (2 * i + 1) << 4);  // texel i: alpha i
  put_colour_half(block + 8, 0x0000, 0xffff, INDICES_0123);  // c0 < c1 would be three colours in DXT1
  ASSERT_TRUE(dxt_decode_block(PEG_FORMAT_DXT3, block, rgba));
  const uint8_t grey[4] = {0, 255, 85, 170};
  for (uint32_t i = 0; i < 16; ++i) {
    // Four-bit alpha widens by 17, so that 15 becomes exactly 255.
    uint8_t g = grey[i % 4], a = static_cast<uint8_t>(17 * i);
    EXPECT_EQ(texel_at(rgba, i), (texel{g, g, g, a})) << "texel " << i;
  }
}

TEST(peg_dxt, dxt5_interpolates_alpha_in_both_modes) {
  struct row {
    const char* what;
    uint8_t a0, a1;
    // Alpha by code, not by texel. Codes 0 and 1 are the endpoints. With 200 and 60, code 2 is (6
    // * 200 + 60) / 7 = 180; with 50 and 250 the steps are fifths, so code 2 is (4 * 50 + 250) / 5
    // = 90.
    uint8_t expected[8];
  } rows[] = {
      {"eight values: a0 > a1", 200, 60, {200, 60, 180, 160, 140, 120, 100, 80}},
      {"six values and 0, 255: a0 < a1", 50, 250, {50, 250, 90, 130, 170, 210, 0, 255}},
      {"six values: a0 == a1", 7, 7, {7, 7, 7, 7, 7, 7, 0, 255}},
  };
  // Running up and then down uses each code twice, at different bit positions.
  const uint32_t codes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
  for (const row& r : rows) {
    uint8_t block[16] = {r.a0, r.a1}, rgba[64];
    uint64_t bits = 0;
    // Texel i's code starts at bit 3 * i, so some codes straddle bytes: texel 2 takes bits 6 to 8.
    // The 48 bits fill block bytes 2 to 7.
    for (int i = 0; i < 16; ++i) bits |= uint64_t{codes[i]} << (3 * i);
    for (int k = 0; k < 6; ++k) block[2 + k] = static_cast<uint8_t>(bits >> (8 * k));
    // Both endpoints are white, so the colour stays constant and only alpha varies.
    put_colour_half(block + 8, 0xffff, 0xffff, 0);
    ASSERT_TRUE(dxt_decode_block(PEG_FORMAT_DXT5, block, rgba));
    for (uint32_t i = 0; i < 16; ++i) {
      EXPECT_EQ(texel_at(rgba, i), (texel{255, 255, 255, r.expected[codes[i]]})) << r.what << " texel " << i;
    }
  }
}

// A 5 x 3 level spans two blocks; the second shows only its first column. Level 1 (2 x 1) is one block.
TEST(peg_dxt, levels_whose_sides_are_not_multiples_of_four_drop_block_padding) {
  peg_bitmap_info b;
  b.width = 5;
  b.height = 3;
  b.format = PEG_FORMAT_DXT1;
  b.levels = 2;
  // Level 0 takes 2 x 1 blocks and level 1 takes one: 3 * 8 = 24 bytes.
  ASSERT_EQ(peg_texel_size(b), 24u);
  uint8_t texels[24];
  put_colour_half(texels, 0xf800, 0x001f, 0);            // all red
  put_colour_half(texels + 8, 0xf800, 0x001f, ~0u);      // all 1/3 red, 2/3 blue
  // 0x5555 gives index 1, blue, to the first two rows of the block; level 1 shows only the first
  // two texels of row 0.
  put_colour_half(texels + 16, 0x07e0, 0x001f, 0x5555);  // all blue
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(peg_decode_rgba(b, texels, 0, 0, rgba)) << thread_scratch_text();
  ASSERT_EQ(rgba.size(), 5u * 3 * 4);
  for (uint32_t i = 0; i < 15; ++i) {
    // Column 4 is the first column of the second block; its other three columns must not leak into
    // the next row.
    texel expected = i % 5 == 4 ? texel{85, 0, 170, 255} : texel{255, 0, 0, 255};
    EXPECT_EQ(texel_at(rgba.data(), i), expected) << "texel " << i;
  }
  ASSERT_TRUE(peg_decode_rgba(b, texels, 0, 1, rgba));
  EXPECT_EQ(rgba, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255}));
}

// A DXT level cut short, or edge blocks left out, must be refused by the header check.
TEST(peg_dxt, truncated_levels_are_refused_naming_the_file) {
  struct row {
    const char* what;
    fixture_bitmap bitmap;
    // Bytes cut from the end. The 8 x 8 DXT5 chain is 64 + 16 + 16 = 96 bytes and loses its last
    // block. The 6 x 6 DXT1 level needs 2 x 2 blocks, 32 bytes; cutting 24 leaves the 8 that 6 / 4
    // rounded down would ask for.
    uint32_t missing;
  } rows[] = {
      {"last level's block missing", {"a.tga", 8, 8, PEG_FORMAT_DXT5, 0, 3}, 16},
      {"edge blocks left out", {"b.tga", 6, 6, PEG_FORMAT_DXT1, 0, 1}, 24},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> cpu, gpu;
    build_peg({r.bitmap}, cpu, gpu);
    uint32_t size = static_cast<uint32_t>(peg_texel_size(r.bitmap.info())) - r.missing;
    // The file's length, the total in both headers and the entry's own size are all changed
    // together, so they agree with each other. Only a comparison with the size worked out from
    // format, sides and levels can then refuse the entry.
    gpu.resize(gpu.size() - r.missing);
    put_u32(gpu, 8, static_cast<uint32_t>(gpu.size()));
    put_u32(cpu, 8, static_cast<uint32_t>(gpu.size()));
    put_u32(cpu, 16 + 80, size);
    peg_header h;
    // Cleared first, so that a file name found below can only come from this parse.
    msg_clear();
    EXPECT_FALSE(peg_parse_cpu("cut.cpeg_pc", cpu.data(), cpu.size(), h)) << r.what;
    EXPECT_NE(strstr(thread_scratch_text(), "cut.cpeg_pc"), nullptr) << r.what << ": " << thread_scratch_text();
  }
}

}  // namespace
