/*
 * Writes texture containers from images, through the command line tool or by calling peg_build,
 * and reads them back with the engine's parser and decoder. A container has two halves: the cpu
 * file describes the bitmaps and the gpu file holds their texels, so the tests parse the first to
 * find data in the second. Exact pixels are expected wherever the format can hold them, and an
 * image that would lose bits must be refused. The rest covers mip levels, cube maps, signed texels
 * and PNG headers that claim enormous sizes.
 */
#include "tools/peg_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "base/message.h"
#include "base/random.h"
#include "base/whole_file.h"
#include "tool_run.h"

namespace {

// The same seed gives the same image, so a failure can be repeated. With exact_565 the pixels are
// ones that a 5-6-5 texel can hold.
rgba_image random_image(uint32_t w, uint32_t h, uint32_t seed, bool exact_565) {
  mt_random_generator rng(seed);
  rgba_image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(size_t{w} * h * 4);
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    uint8_t v = static_cast<uint8_t>(rng.next());
    // Keeps the top 5, 6 and 5 bits: a red of 0xb7 becomes 0xb0. Alpha is forced to 255 because
    // 5-6-5 has no place for it.
    const uint8_t mask_565[4] = {0xf8, 0xfc, 0xf8, 0xff};
    img.pixels[i] = exact_565 ? (i % 4 == 3 ? 255 : v & mask_565[i % 4]) : v;
  }
  return img;
}

// Reads both halves back and decodes one level of bitmap `index`.
bool read_back(const std::string& stem, size_t index, uint32_t level, peg_bitmap_info& info,
               std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> cpu, gpu;
  peg_header h;
  std::string c = stem + ".cpeg_pc", g = stem + ".gpeg_pc";
  // The steps depend on each other: the parse fills the header, which the gpu check needs and
  // whose bitmap count bounds the index.
  if (!read_whole_file(c.c_str(), cpu) || !read_whole_file(g.c_str(), gpu) ||
      !peg_parse_cpu(c.c_str(), cpu.data(), cpu.size(), h) || !peg_check_gpu(g.c_str(), gpu.data(), gpu.size(), h) ||
      index >= h.bitmaps.size()) {
    return false;
  }
  info = h.bitmaps[index];
  return peg_decode_rgba(info, gpu.data() + info.data_offset, 0, level, rgba);
}

TEST(peg_writer, png_to_peg_decodes_to_the_source_pixels) {
  scratch_dir scratch;
  const std::string& dir = scratch.path;
  // One image has arbitrary colours and alpha; the other fits 5-6-5 and is therefore written in
  // both formats below. Odd widths would reveal an assumed row padding.
  rgba_image argb = random_image(5, 3, 1, false), r565 = random_image(7, 4, 2, true);
  ASSERT_TRUE(png_write((dir + "crate.png").c_str(), argb));
  ASSERT_TRUE(png_write((dir + "road.png").c_str(), r565));

  tool_result r =
      run_command(tool_peg_main, {"create", dir + "a.cpeg_pc", dir + "a.gpeg_pc", dir + "crate.png", dir + "road.png"});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_command(tool_peg_main, {"create", "--format", "403", dir + "b.cpeg_pc", dir + "b.gpeg_pc", dir + "road.png"});
  ASSERT_EQ(r.code, 0) << r.output;

  struct row {
    const char* stem;
    size_t index;
    const rgba_image* source;
    const char* name;
    uint16_t format;
  } rows[] = {
      {"a", 0, &argb, "crate.tga", PEG_FORMAT_A8R8G8B8},
      {"a", 1, &r565, "road.tga", PEG_FORMAT_A8R8G8B8},
      {"b", 0, &r565, "road.tga", PEG_FORMAT_R5G6B5},
  };
  // Container a holds two bitmaps, so its second row also proves that each bitmap's data offset is
  // right. The stored name is the source's file name with .tga in place of .png.
  for (const row& w : rows) {
    peg_bitmap_info info;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(read_back(dir + w.stem, w.index, 0, info, rgba)) << thread_scratch_text();
    EXPECT_STREQ(info.name, w.name);
    EXPECT_EQ(info.format, w.format);
    EXPECT_EQ(info.width, w.source->width);
    EXPECT_EQ(rgba, w.source->pixels) << w.stem << " " << w.name;
  }

  r = run_command(tool_peg_main, {"list", dir + "a.cpeg_pc"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.output.find("crate.tga"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("7 x 4"), std::string::npos) << r.output;
}

// Flat quarters make the expected levels easy to work out by hand and leave rounding to the last
// one only.
TEST(peg_writer, mip_levels_average_the_level_above) {
  rgba_image img;  // 4 x 4 in four flat 2 x 2 quarters
  img.width = img.height = 4;
  const uint8_t quarter[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}};
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x)
      img.pixels.insert(img.pixels.end(), quarter[(y / 2) * 2 + x / 2], quarter[(y / 2) * 2 + x / 2] + 4);
  }
  peg_source s;
  s.name = "q.tga";
  s.image = img;
  // The full chain: 4 x 4, 2 x 2 and 1 x 1.
  s.levels = 3;
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(peg_build({s}, cpu, gpu)) << thread_scratch_text();
  peg_header h;
  ASSERT_TRUE(peg_parse_cpu("q", cpu.data(), cpu.size(), h));
  std::vector<uint8_t> level1, level2;
  ASSERT_TRUE(peg_decode_rgba(h.bitmaps[0], gpu.data() + h.bitmaps[0].data_offset, 0, 1, level1));
  ASSERT_TRUE(peg_decode_rgba(h.bitmaps[0], gpu.data() + h.bitmaps[0].data_offset, 0, 2, level2));
  // Each level 1 texel averages four equal pixels, so the level is the quarter table itself.
  EXPECT_EQ(level1, std::vector<uint8_t>(&quarter[0][0], &quarter[0][0] + 16));
  // Each channel is averaged on its own, without weighting by alpha: red (255 + 0 + 0 + 10) / 4 =
  // 66.25 gives 66, green 275 / 4 = 68.75 gives 69, and alpha 423 / 4 = 105.75 gives 106.
  EXPECT_EQ(level2, (std::vector<uint8_t>{66, 69, 71, 106}));  // rounded mean of the quarters
}

TEST(peg_writer, refuses_what_it_cannot_write_exactly) {
  scratch_dir scratch;
  const std::string& dir = scratch.path;
  // Random low bits and alpha do not fit 5-6-5, so the tool has to refuse the image instead of
  // rounding it.
  ASSERT_TRUE(png_write((dir + "soft.png").c_str(), random_image(3, 3, 5, false)));
  tool_result r =
      run_command(tool_peg_main, {"create", "--format", "403", dir + "s.cpeg_pc", dir + "s.gpeg_pc", dir + "soft.png"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("soft.tga"), std::string::npos) << r.output;
  // A refused image leaves no cpu file behind.
  EXPECT_EQ(access((dir + "s.cpeg_pc").c_str(), F_OK), -1);

  r = run_command(tool_peg_main, {"create", dir + "s.cpeg_pc", dir + "s.gpeg_pc", dir + "none.png"});
  // A missing source counts as a usage error, 2, unlike the 1 for an image that was read and
  // refused.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("none.png"), std::string::npos) << r.output;

  // Enough bytes to be read as a file, but not a container header.
  std::vector<uint8_t> bytes(20, 0);
  FILE* f = fopen((dir + "junk.cpeg_pc").c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  r = run_command(tool_peg_main, {"list", dir + "junk.cpeg_pc"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("junk.cpeg_pc"), std::string::npos) << r.output;

  EXPECT_EQ(run_command(tool_peg_main, {"create", "--format", "406", "a", "b", "c.png"}).code, 2);
  EXPECT_EQ(run_command(tool_peg_main, {"create", "--cube", "a", "b", "1.png", "2.png"}).code, 2);  // not six faces

  peg_source big;
  big.name = std::string(64, 'n');
  big.image = random_image(1, 1, 3, false);
  std::vector<uint8_t> cpu, gpu;
  EXPECT_FALSE(peg_build({big}, cpu, gpu));
  // A container without any bitmap is refused as well.
  EXPECT_FALSE(peg_build({}, cpu, gpu));
}

TEST(peg_writer, cube_maps_and_signed_two_channel_texels_decode_slice_by_slice) {
  scratch_dir scratch;
  const std::string& dir = scratch.path;
  std::vector<std::string> faces;
  std::vector<rgba_image> images;
  // Each face gets its own seed, so faces stored in the wrong order or written twice show up as a
  // pixel mismatch.
  for (uint32_t face = 0; face < 6; ++face) {
    images.push_back(random_image(4, 4, 10 + face, false));
    faces.push_back(dir + "sky_" + std::to_string(face) + ".png");
    ASSERT_TRUE(png_write(faces.back().c_str(), images.back()));
  }
  struct cube_case {
    const char* format;
    uint16_t code;
  } cases[] = {{"407", PEG_FORMAT_A8R8G8B8}, {"408", PEG_FORMAT_V8U8}};
  for (const cube_case& c : cases) {
    SCOPED_TRACE(c.format);
    std::vector<std::string> args = {"create",   "--format", c.format,          "--cube",
                                     "--levels", "3",        dir + "c.cpeg_pc", dir + "c.gpeg_pc"};
    args.insert(args.end(), faces.begin(), faces.end());
    tool_result r = run_command(tool_peg_main, args);
    ASSERT_EQ(r.code, 0) << r.output;
    std::vector<uint8_t> cpu, gpu;
    peg_header h;
    ASSERT_TRUE(read_whole_file((dir + "c.cpeg_pc").c_str(), cpu) && read_whole_file((dir + "c.gpeg_pc").c_str(), gpu));
    ASSERT_TRUE(peg_parse_cpu("c.cpeg_pc", cpu.data(), cpu.size(), h)) << thread_scratch_text();
    ASSERT_EQ(h.bitmaps.size(), 1u);
    const peg_bitmap_info& b = h.bitmaps[0];
    // The six files become one bitmap, named after the first face.
    EXPECT_STREQ(b.name, "sky_0.tga");
    EXPECT_EQ(b.format, c.code);
    EXPECT_EQ(b.flags & PEG_FLAG_CUBE, PEG_FLAG_CUBE);
    // The offset of face 1 at level 0 is the size of one face with all its levels; six of those
    // must fill the data exactly.
    EXPECT_EQ(b.data_size, 6 * peg_level_offset(b, 1, 0));
    for (uint32_t face = 0; face < 6; ++face) {
      // A copy, because the V8U8 case changes it and the faces are used again for the next format.
      std::vector<uint8_t> rgba, expected = images[face].pixels;
      ASSERT_TRUE(peg_decode_rgba(b, gpu.data() + b.data_offset, face, 0, rgba)) << thread_scratch_text();
      if (c.code == PEG_FORMAT_V8U8) {
        for (size_t i = 0; i < expected.size(); i += 4) {
          expected[i + 2] = 0;  // two channels: blue and alpha are not stored
          expected[i + 3] = 255;
        }
      }
      EXPECT_EQ(rgba, expected) << "face " << face;
      ASSERT_TRUE(peg_decode_rgba(b, gpu.data() + b.data_offset, face, 2, rgba));
      // Level 2 of a 4 x 4 face is a single texel.
      EXPECT_EQ(rgba.size(), 4u);
    }
    std::vector<uint8_t> rgba;
    // Faces are numbered 0 to 5, so 6 is the first one past the end.
    EXPECT_FALSE(peg_decode_rgba(b, gpu.data() + b.data_offset, 6, 0, rgba));
  }
  // Signed texels: U in the low byte, V in the high one, each the channel minus 128.
  peg_source flat;
  flat.name = "n.tga";
  flat.format = PEG_FORMAT_V8U8;
  flat.image.width = 1;
  flat.image.height = 1;
  // The extremes of red and green reach both ends of the signed range, 0 - 128 and 255 - 128; the
  // two nines are not stored.
  flat.image.pixels = {0, 255, 9, 9};
  std::vector<uint8_t> cpu, gpu;
  ASSERT_TRUE(peg_build({flat}, cpu, gpu));
  // The first texel follows directly after the gpu header.
  EXPECT_EQ(gpu[PEG_GPU_HEADER_SIZE], 0x80);      // -128
  EXPECT_EQ(gpu[PEG_GPU_HEADER_SIZE + 1], 0x7f);  // 127

  peg_source odd;
  odd.name = "odd.tga";
  odd.faces = {images.begin(), images.end()};
  // All six faces need the same size; a 4 x 2 face among 4 x 4 ones makes the build fail with the
  // bitmap's name in the message.
  odd.faces[3] = random_image(4, 2, 7, false);
  EXPECT_FALSE(peg_build({odd}, cpu, gpu));
  EXPECT_NE(std::string(thread_scratch_text()).find("odd.tga"), std::string::npos);
  odd.faces.resize(5);
  EXPECT_FALSE(peg_build({odd}, cpu, gpu));
}

// A valid 1 x 1 PNG whose header then claims `width` x `height` (its checksum made to match).
std::vector<uint8_t> png_claiming(const std::string& dir, uint32_t width, uint32_t height) {
  // Starts from a real file so that only the claimed size is wrong; the pixel data still belongs
  // to one pixel.
  std::string path = dir + "one.png";
  EXPECT_TRUE(png_write(path.c_str(), random_image(1, 1, 4, false)));
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(read_whole_file(path.c_str(), bytes));
  // The signature takes 8 bytes and the chunk length 4. Width then starts at ihdr + 4 and height
  // at ihdr + 8, both big-endian: 30000 is 00 00 75 30.
  const size_t ihdr = 12;  // after the signature and the chunk length: "IHDR", width, height, ...
  for (int i = 0; i < 4; ++i) {
    bytes[ihdr + 4 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    bytes[ihdr + 8 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // A PNG chunk's CRC covers the type and the data, here 4 + 13 = 17 bytes, and is stored right
  // after them. Were it left stale, the file could be refused for its checksum before its size is
  // looked at.
  uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data() + ihdr, 17));
  for (int i = 0; i < 4; ++i) bytes[ihdr + 17 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return bytes;
}

// The highest resident size so far, in kB on Linux. It does not drop when memory is freed, so even
// a buffer that was touched and released again is seen.
long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(peg_writer, huge_image_claims_are_refused_before_their_pixels_are_taken) {
  scratch_dir scratch;
  // The first claim would need 30000 * 30000 * 4 = 3.6 GB. The second is tiny in total, so it is
  // the side length that is refused. The third has 4.9 billion pixels, more than 32 bits can
  // count, so a wrapped product would look smaller than it is.
  struct row {
    uint32_t width, height;
    const char* reason;
  } rows[] = {
      {30000, 30000, "30000 x 30000 pixels"},
      {16385, 1, "16385 x 1 pixels"},
      {70000, 70000, "70000 x 70000 pixels"},
  };
  // Taken before the loop, so memory used by earlier tests does not count against the images.
  long peak = peak_rss_kb();
  for (const row& r : rows) {
    std::vector<uint8_t> png = png_claiming(scratch.path, r.width, r.height);
    // The file itself stays tiny, so a large rise in memory could only come from believing the
    // header.
    ASSERT_LT(png.size(), 256u);
    std::string path = scratch.path + "huge.png";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(png.data(), 1, png.size(), f);
    fclose(f);
    tool_result result =
        run_command(tool_peg_main, {"create", scratch.path + "h.cpeg_pc", scratch.path + "h.gpeg_pc", path});
    EXPECT_EQ(result.code, 1) << r.reason;
    EXPECT_NE(result.output.find(r.reason), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("huge.png"), std::string::npos) << result.output;
  }
  // The bound of 256 MB leaves room for ordinary use but is far below the 3.6 GB of the first
  // claim.
  EXPECT_LT(peak_rss_kb() - peak, 256 * 1024) << "kB taken for the refused images";
}

}  // namespace
