/*
 * Builds small valid containers in memory, which tests then read back or damage byte by byte.
 * build_peg writes the texel half first, because the CPU half records each bitmap's offset and
 * size and the texel half's total. put_u16 and put_u32 then patch fields at fixed offsets in the
 * finished bytes, so those offsets in the tests depend on the field order written here.
 */
#pragma once
// Hand-built texture containers and scratch files for the bitmap, peg and font tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/peg.h"
#include "tests/base/scratch_dir.h"

// A bitmap whose texels are a counting pattern.
struct fixture_bitmap {
  std::string name;
  uint16_t width = 4;
  uint16_t height = 4;
  uint16_t format = PEG_FORMAT_A8R8G8B8;
  uint16_t flags = 0;
  uint8_t levels = 1;

  // Only the name is required; the rest defaults to one 4 x 4 level of A8R8G8B8.
  fixture_bitmap(const char* n, uint16_t w = 4, uint16_t h = 4, uint16_t f = PEG_FORMAT_A8R8G8B8, uint16_t fl = 0,
                 uint8_t lv = 1)
      : name(n), width(w), height(h), format(f), flags(fl), levels(lv) {}
  fixture_bitmap(const std::string& n, uint16_t w, uint16_t h) : fixture_bitmap(n.c_str(), w, h) {}

  // Gives the shape that peg_texel_size needs; offset and size are worked out by build_peg.
  peg_bitmap_info info() const {
    peg_bitmap_info b;
    b.width = width;
    b.height = height;
    b.format = format;
    b.flags = flags;
    b.levels = levels;
    return b;
  }
};

// Both halves of a container holding `bitmaps`, texel data 16-aligned after the GPU header.
inline void build_peg(const std::vector<fixture_bitmap>& bitmaps, std::vector<uint8_t>& cpu,
                      std::vector<uint8_t>& gpu) {
  memory_sink cs, gs;
  byte_writer c(cs), g(gs);
  std::vector<uint32_t> offsets, sizes;
  // Holds the header's place until the total size is known.
  g.zeros(PEG_GPU_HEADER_SIZE);
  for (const fixture_bitmap& b : bitmaps) {
    std::vector<uint8_t> data(peg_texel_size(b.info()));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    // Aligning has to come before the offset is noted, or the entry would point at the padding.
    g.align(16);
    offsets.push_back(static_cast<uint32_t>(g.tell()));
    sizes.push_back(static_cast<uint32_t>(data.size()));
    g.bytes(data.data(), data.size());
  }
  c.u32(PEG_CPU_MAGIC);
  c.u16(PEG_VERSION);
  c.u16(static_cast<uint16_t>(bitmaps.size()));
  c.u32(static_cast<uint32_t>(g.tell()));
  c.u32(0);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    char name[PEG_NAME_SIZE] = {};
    // A long name is cut to leave room for its terminator, and the rest of the field stays zero.
    snprintf(name, sizeof name, "%s", bitmaps[i].name.c_str());
    c.bytes(name, sizeof name);
    c.u16(bitmaps[i].width);
    c.u16(bitmaps[i].height);
    c.u16(bitmaps[i].format);
    c.u16(bitmaps[i].flags);
    c.u8(bitmaps[i].levels);
    c.u8(1);
    c.u8(1);
    c.u8(0);
    c.u32(offsets[i]);
    c.u32(sizes[i]);
    c.u32(0);
  }
  // Read before seeking back to 0, while the position is still the end of the data.
  uint32_t gpu_size = static_cast<uint32_t>(g.tell());
  g.sink->seek(0);
  g.u32(PEG_GPU_MAGIC);
  g.u16(PEG_VERSION);
  g.u16(0);
  g.u32(gpu_size);
  cpu = cs.bytes();
  gpu = gs.bytes();
}

// Overwrites two bytes, low byte first, without growing the vector: at + 1 must already be inside
// it.
inline void put_u16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  // ASSERT_NE returns from this helper only; the calling test goes on with the failure recorded.
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}
