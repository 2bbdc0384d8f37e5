#pragma once
// Builds texture containers (both halves) from RGBA images; the game reads them with base/peg.h.

#include <cstdint>
#include <string>
#include <vector>

#include "base/peg.h"
#include "tools/png_image.h"

struct peg_source {
  std::string name;  // the bitmap's name in the container (at most 63 characters)
  rgba_image image;
  // A cube map's six square faces of one size (+X, -X, +Y, -Y, +Z, -Z) in place of `image`.
  std::vector<rgba_image> faces;
  // A8R8G8B8, R5G6B5, DXT1, DXT3, DXT5, or V8U8 (signed two-channel from red and green, each
  // stored as the value - 128).
  uint16_t format = PEG_FORMAT_A8R8G8B8;
  uint8_t levels = 1;  // mip levels made by box filtering
  uint8_t frames_across = 1;
  uint8_t frames_down = 1;
};

// The GPU half states its size in 32 bits.
constexpr uint64_t PEG_GPU_MAX_SIZE = 0xffffffffu;

// Bytes of a source's texel data (every level) in its format, with the alignment before it.
uint64_t peg_source_size(const peg_source& source);

// True when every pixel is opaque and keeps its value through 5-6-5 (low bits clear).
bool image_is_565_exact(const rgba_image& image);

// Builds the CPU and GPU halves. False with a reason (bad name, size, format or level count, or
// texel data past PEG_GPU_MAX_SIZE, refused before any is made).
bool peg_build(const std::vector<peg_source>& sources, std::vector<uint8_t>& cpu, std::vector<uint8_t>& gpu);
// peg_build, then writes both files (both or neither).
bool peg_write_files(const char* cpu_path, const char* gpu_path, const std::vector<peg_source>& sources);
