/*
 * Encodes images to DXT1, DXT3 and DXT5 through the container writer, decodes them with the
 * engine's reader and compares the texels. Blocks built from two exactly storable colours must
 * come back unchanged, while smooth ramps may differ by a small limit for each format. The last
 * test goes through the command line tool and checks the size of a mip chain whose levels are not
 * whole blocks.
 */
#include "tools/peg_dxt_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/message.h"
#include "base/peg.h"
#include "base/random.h"
#include "base/whole_file.h"
#include "tool_run.h"
#include "tools/peg_writer.h"

namespace {

// An image whose every 4 x 4 block draws its pixels from two colours exact in 5-6-5 (and, per
// format, two alphas the format keeps exactly). DXT1 may also hold transparent black.
rgba_image two_colour_blocks(uint32_t w, uint32_t h, uint16_t format, uint32_t seed) {
  mt_random_generator rng(seed);
  rgba_image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(size_t{w} * h * 4);
  // Rounded up so that partial blocks at the edges get colours too: 7 pixels across make 2 blocks.
  uint32_t blocks_across = (w + 3) / 4;
  std::vector<uint8_t> pairs;  // per block: two texels
  for (uint32_t b = 0; b < blocks_across * ((h + 3) / 4); ++b) {
    for (int k = 0; k < 2; ++k) {
      uint8_t texel[4];
      dxt_expand_565(static_cast<uint16_t>(rng.next()), texel);
      uint8_t alpha = static_cast<uint8_t>(rng.next());
      // DXT3 keeps 4 bits of alpha, which expand to multiples of 17: 200 becomes 11 * 17 = 187.
      // DXT5 stores its two end alphas in 8 bits, so any pair is exact.
      texel[3] = format == PEG_FORMAT_DXT1 ? 255 : format == PEG_FORMAT_DXT3 ? alpha / 17 * 17 : alpha;
      if (format == PEG_FORMAT_DXT1 && k == 1 && b % 3 == 0) texel[0] = texel[1] = texel[2] = texel[3] = 0;
      pairs.insert(pairs.end(), texel, texel + 4);
    }
  }
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // Two texels of 4 bytes make 8 bytes per block. In an image 7 wide, pixel (5, 2) is in block
      // 1 and its pair starts at byte 8.
      const uint8_t* pair = &pairs[((y / 4) * blocks_across + x / 4) * 8];
      memcpy(&img.pixels[(size_t{y} * w + x) * 4], pair + 4 * (rng.next() & 1), 4);
    }
  }
  return img;
}

// Stops at the first failing step. The order matters: peg_parse_cpu fills the header that the
// later steps use, and the data is checked before it is decoded.
bool build_and_decode(const rgba_image& img, uint16_t format, std::vector<uint8_t>& rgba) {
  peg_source s;
  s.name = "t.tga";
  s.image = img;
  s.format = format;
  std::vector<uint8_t> cpu, gpu;
  peg_header h;
  return peg_build({s}, cpu, gpu) && peg_parse_cpu("t.cpeg_pc", cpu.data(), cpu.size(), h) &&
         peg_check_gpu("t.gpeg_pc", gpu.data(), gpu.size(), h) &&
         peg_decode_rgba(h.bitmaps[0], gpu.data() + h.bitmaps[0].data_offset, 0, 0, rgba);
}

TEST(peg_dxt_encoder, two_colour_blocks_round_trip_exactly) {
  const uint16_t formats[] = {PEG_FORMAT_DXT1, PEG_FORMAT_DXT3, PEG_FORMAT_DXT5};
  // The last three sizes are not multiples of 4, so their edge blocks are only partly covered by
  // the image.
  const uint32_t sizes[][2] = {{4, 4}, {16, 8}, {7, 5}, {1, 1}, {2, 9}};
  uint32_t seed = 1;
  for (uint16_t format : formats) {
    for (const auto& size : sizes) {
      rgba_image img = two_colour_blocks(size[0], size[1], format, seed++);
      std::vector<uint8_t> rgba;
      ASSERT_TRUE(build_and_decode(img, format, rgba)) << thread_scratch_text();
      EXPECT_EQ(rgba, img.pixels) << format << " " << size[0] << "x" << size[1];
    }
  }
}

// Colour and alpha ramps: the decoded texels stay within a palette step of the source.
TEST(peg_dxt_encoder, gradients_stay_close) {
  rgba_image img;
  img.width = img.height = 16;
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      // Runs from 0 to 255 over the image, so none of the channels below overflows a byte: t / 2 +
      // 40 ends at 167 and y * 17 at 255.
      uint32_t t = x * 16 + y;
      const uint8_t p[4] = {static_cast<uint8_t>(t), static_cast<uint8_t>(255 - t), static_cast<uint8_t>(t / 2 + 40),
                            static_cast<uint8_t>(y * 17)};
      img.pixels.insert(img.pixels.end(), p, p + 4);
    }
  }
  const struct {
    uint16_t format;
    int colour_limit, alpha_limit;
  } rows[] = {{PEG_FORMAT_DXT1, 12, 0}, {PEG_FORMAT_DXT3, 12, 8}, {PEG_FORMAT_DXT5, 12, 4}};
  for (const auto& r : rows) {
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(build_and_decode(img, r.format, rgba)) << thread_scratch_text();
    for (size_t i = 0; i < rgba.size(); ++i) {
      int limit = i % 4 != 3 ? r.colour_limit : r.alpha_limit;
      // DXT1 has one bit of alpha, cut at 128: rows 0 to 7 (up to 119) turn transparent and rows 8
      // to 15 (from 136) opaque.
      if (r.format == PEG_FORMAT_DXT1 && i % 4 == 3) {
        EXPECT_EQ(rgba[i], img.pixels[i] < 128 ? 0 : 255) << "texel " << i / 4;
      } else if (r.format == PEG_FORMAT_DXT1 && img.pixels[i - i % 4 + 3] < 128) {
        // A transparent texel loses its colour and decodes as black, so the colour limit cannot
        // apply to it.
        EXPECT_EQ(rgba[i], 0) << "transparent texel " << i / 4;
      } else {
        EXPECT_LE(abs(rgba[i] - img.pixels[i]), limit) << r.format << " byte " << i;
      }
    }
  }
}

TEST(peg_dxt_encoder, tool_writes_dxt_containers) {
  scratch_dir scratch;
  const std::string& dir = scratch.path;
  rgba_image img = two_colour_blocks(6, 10, PEG_FORMAT_DXT5, 99);
  ASSERT_TRUE(png_write((dir + "leaf.png").c_str(), img));
  tool_result r = run_command(tool_peg_main, {"create", "--format", "402", "--levels", "3", dir + "l.cpeg_pc",
                                              dir + "l.gpeg_pc", dir + "leaf.png"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<uint8_t> cpu, gpu, rgba;
  peg_header h;
  ASSERT_TRUE(read_whole_file((dir + "l.cpeg_pc").c_str(), cpu) && read_whole_file((dir + "l.gpeg_pc").c_str(), gpu));
  ASSERT_TRUE(peg_parse_cpu("l.cpeg_pc", cpu.data(), cpu.size(), h)) << thread_scratch_text();
  const peg_bitmap_info& b = h.bitmaps[0];
  EXPECT_EQ(b.format, PEG_FORMAT_DXT5);
  // In blocks of 16 bytes: 2 x 3 blocks for the full image, 1 x 2 for the next level and 1 for the
  // last, 96 + 32 + 16 = 144.
  EXPECT_EQ(b.data_size, 2u * 3 * 16 + 2 * 16 + 16);  // 6 x 10, 3 x 5, 1 x 2
  ASSERT_TRUE(peg_decode_rgba(b, gpu.data() + b.data_offset, 0, 0, rgba));
  EXPECT_EQ(rgba, img.pixels);
  ASSERT_TRUE(peg_decode_rgba(b, gpu.data() + b.data_offset, 0, 1, rgba));
  // The decoded level has its true 3 x 5 size, without the padding of its blocks.
  EXPECT_EQ(rgba.size(), 3u * 5 * 4);

  uint8_t block[16];
  // The block encoder takes only the DXT formats and reports others by returning false.
  EXPECT_FALSE(dxt_encode_block(PEG_FORMAT_R5G6B5, img.pixels.data(), block));
}

}  // namespace
