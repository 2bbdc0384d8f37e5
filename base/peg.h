#pragma once
// Texture containers: a CPU half (".cpeg_pc", the bitmap headers) and a GPU half (".gpeg_pc", the
// texel data). This file parses and validates both halves into native records and converts texels;
// the bitmap manager (base/bitmap.h) registers the parsed bitmaps. Layouts: docs/formats.md.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t PEG_CPU_MAGIC = 0x4745505a;  // "ZPEG"
constexpr uint32_t PEG_GPU_MAGIC = 0x4750475a;  // "ZGPG"
constexpr uint16_t PEG_VERSION = 1;
constexpr size_t PEG_CPU_HEADER_SIZE = 16;
constexpr size_t PEG_ENTRY_SIZE = 88;
constexpr size_t PEG_GPU_HEADER_SIZE = 16;
constexpr size_t PEG_NAME_SIZE = 64;
constexpr uint32_t PEG_MAX_LEVELS = 16;

// File format codes of texels.
enum peg_format : uint16_t {
  PEG_FORMAT_DXT1 = 400,
  PEG_FORMAT_DXT3 = 401,
  PEG_FORMAT_DXT5 = 402,
  PEG_FORMAT_R5G6B5 = 403,
  PEG_FORMAT_A8R8G8B8 = 407,
  PEG_FORMAT_V8U8 = 408,  // signed two-channel
};

// Flag word bits.
constexpr uint16_t PEG_FLAG_CUBE = 1u << 3;
constexpr uint16_t PEG_FLAG_LINEAR = 1u << 9;

// One bitmap of a container, as parsed from its CPU half.
struct peg_bitmap_info {
  char name[PEG_NAME_SIZE] = {};
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t format = 0;
  uint16_t flags = 0;
  uint8_t levels = 0;
  uint8_t frames_across = 1;  // animation frame sheet; 1 x 1 for a still bitmap
  uint8_t frames_down = 1;
  uint32_t data_offset = 0;  // from the start of the GPU half
  uint32_t data_size = 0;
};

// A parsed CPU half.
struct peg_header {
  uint32_t gpu_size = 0;  // the exact size of the GPU half this header belongs to
  std::vector<peg_bitmap_info> bitmaps;
};

// Size and row pitch of one mip level of a format; 0 for a format we cannot size.
uint32_t peg_level_pitch(uint16_t format, uint32_t width);
uint64_t peg_level_size(uint16_t format, uint32_t width, uint32_t height);
// The next mip level's extent: half, or 1 once the extent is 3 or less.
inline uint32_t peg_next_extent(uint32_t extent) { return extent > 3 ? extent / 2 : 1; }
// Slices stored for a bitmap: 6 for a cube map, else 1.
inline uint32_t peg_slice_count(uint16_t flags) { return (flags & PEG_FLAG_CUBE) ? 6 : 1; }
// Bytes of all levels of all slices; 0 for an unknown format.
uint64_t peg_texel_size(const peg_bitmap_info& bitmap);
// Offset of a level of a slice within the bitmap's texel data.
uint64_t peg_level_offset(const peg_bitmap_info& bitmap, uint32_t slice, uint32_t level);

// Parses a CPU half and checks every bitmap against it (names, sizes, formats, data inside the
// declared GPU half). False with a reason naming `file_name` on any fault.
bool peg_parse_cpu(const char* file_name, const uint8_t* data, size_t size, peg_header& out);
// Checks a GPU half's header and that its size is the one the CPU half declares.
bool peg_check_gpu(const char* file_name, const uint8_t* data, size_t size, const peg_header& header);

// Read the halves from files (through the file layer), each header first: the CPU half only when
// its size is the one its bitmap count states, the GPU half only when its size is the one the
// parsed CPU half states. False with a reason naming the file, before the body is read.
bool peg_read_cpu_file(const char* file_name, std::vector<uint8_t>& out);
bool peg_read_gpu_file(const char* file_name, const peg_header& header, std::vector<uint8_t>& out);

// The 32-bit colour of a 5-6-5 texel as red, green, blue, alpha (low bits zero, alpha 255).
void peg_expand_565(uint16_t texel, uint8_t rgba[4]);
// Decodes one level of one slice of a bitmap to red, green, blue, alpha bytes. `texels` is the
// bitmap's data. Handles every format: V8U8 gives red = U + 128, green = V + 128, blue 0, alpha 255.
bool peg_decode_rgba(const peg_bitmap_info& bitmap, const uint8_t* texels, uint32_t slice, uint32_t level,
                     std::vector<uint8_t>& rgba);
