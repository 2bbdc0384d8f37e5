// CPU half (".cpeg_pc"), little-endian:
//   u32 magic "ZPEG", u16 version 1, u16 bitmap count, u32 size of the GPU half, u32 reserved 0,
//   then per bitmap 88 bytes: char name[64] (zero-terminated), u16 width, u16 height,
//   u16 format code, u16 flags, u8 mip levels, u8 frames across, u8 frames down, u8 reserved,
//   u32 data offset in the GPU half, u32 data size, u32 reserved.
// GPU half (".gpeg_pc"): u32 magic "ZGPG", u16 version 1, u16 reserved, u32 file size,
//   u32 reserved, then the texel data of each bitmap at its offset: slice after slice, each
//   slice's levels in order, rows of each level at its pitch (peg_level_pitch).
#include "base/peg.h"

#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"
#include "base/peg_dxt.h"
#include "base/whole_file.h"

uint32_t peg_level_pitch(uint16_t format, uint32_t width) {
  // Partial blocks count as whole ones: a width of 5 gives 2 blocks, so 16 bytes per block row in
  // DXT1 and 32 in DXT5.
  uint32_t blocks = (width + 3) / 4;
  switch (format) {
    case PEG_FORMAT_DXT1: return blocks * 8;
    case PEG_FORMAT_DXT3:
    case PEG_FORMAT_DXT5: return blocks * 16;
    case PEG_FORMAT_R5G6B5:
    // Rows of 2-byte texels are padded to a multiple of 4 bytes: 3 texels take 6 bytes and are
    // stored as 8.
    case PEG_FORMAT_V8U8: return (2 * width + 3) & ~3u;
    case PEG_FORMAT_A8R8G8B8: return 4 * width;
    // check_entry uses this 0 to recognise an unknown format.
    default: return 0;
  }
}

namespace {

bool is_block_format(uint16_t format) {
  return format == PEG_FORMAT_DXT1 || format == PEG_FORMAT_DXT3 || format == PEG_FORMAT_DXT5;
}

}  // namespace

uint64_t peg_level_size(uint16_t format, uint32_t width, uint32_t height) {
  // Block formats store one pitch per row of blocks, so the height is rounded up to blocks as
  // well. The 64-bit row count widens the product: 65535 x 65535 texels of 4 bytes pass 17
  // billion, far beyond 32 bits.
  uint64_t rows = is_block_format(format) ? (height + 3) / 4 : height;
  return peg_level_pitch(format, width) * rows;
}

namespace {

// Sums the first `level_count` levels. With b.levels that is a whole slice; with a smaller number
// it is the offset of that level inside its slice. An 8 x 8 DXT1 bitmap with 4 levels gives 32 + 8
// + 8 + 8 = 56, because the 2 x 2 and 1 x 1 levels still take a full block.
uint64_t slice_size(const peg_bitmap_info& b, uint32_t level_count) {
  uint64_t total = 0;
  uint32_t w = b.width, h = b.height;
  for (uint32_t level = 0; level < level_count; ++level) {
    total += peg_level_size(b.format, w, h);
    w = peg_next_extent(w);
    h = peg_next_extent(h);
  }
  return total;
}

}  // namespace

uint64_t peg_texel_size(const peg_bitmap_info& b) { return slice_size(b, b.levels) * peg_slice_count(b.flags); }

// Skips whole slices first, then the larger levels of the wanted slice. With six 56-byte slices
// whose first level is 32 bytes, slice 2 level 1 starts at 56 * 2 + 32 = 144.
uint64_t peg_level_offset(const peg_bitmap_info& b, uint32_t slice, uint32_t level) {
  return slice_size(b, b.levels) * slice + slice_size(b, level);
}

namespace {

// Checks one parsed entry; `index` and the file name go into the reason.
bool check_entry(const char* file_name, size_t index, const peg_bitmap_info& b, uint32_t gpu_size) {
  // The first failing test supplies the reason. The order matters for the size test further down,
  // which relies on a known format and a bounded level count.
  const char* fault = nullptr;
  if (memchr(b.name, 0, PEG_NAME_SIZE) == nullptr || b.name[0] == 0) {
    fault = "bad name";
  } else if (b.width == 0 || b.height == 0) {
    fault = "zero size";
  } else if (peg_level_pitch(b.format, 1) == 0) {
    // Has to be ruled out before the size comparison: an unknown format has a texel size of 0,
    // which a data size of 0 would match.
    fault = "unknown format";
  } else if (b.levels == 0 || b.levels > PEG_MAX_LEVELS) {
    // Sixteen levels are enough for the largest 16-bit extent: halving 65535 reaches 1 at the
    // sixteenth.
    fault = "bad mip-level count";
  } else if ((b.flags & PEG_FLAG_CUBE) && b.width != b.height) {
    fault = "cube map not square";
  } else if (b.frames_across == 0 || b.frames_down == 0) {
    fault = "zero frame count";
  } else if (b.data_size != peg_texel_size(b)) {
    // The computed size is 64-bit, so a bitmap of 4 GB or more cannot match the 32-bit field by
    // wrapping around.
    fault = "data size does not match the format";
  } else if (b.data_offset < PEG_GPU_HEADER_SIZE || uint64_t{b.data_offset} + b.data_size > gpu_size) {
    // One operand is widened before the addition; in 32 bits, a large offset plus size could wrap
    // to a small number and pass. Offsets inside the GPU header are refused too.
    fault = "data outside the texel file";
  }
  if (!fault) return true;
  msg_set("%s: bitmap %zu: %s", file_name, index, fault);
  return false;
}

}  // namespace

bool peg_parse_cpu(const char* file_name, const uint8_t* data, size_t size, peg_header& out) {
  // Clears results of an earlier parse, so an early failure leaves no old bitmaps behind.
  out = peg_header{};
  byte_reader r(data, size);
  uint32_t magic = r.u32();
  uint16_t version = r.u16();
  uint16_t count = r.u16();
  out.gpu_size = r.u32();
  r.u32();
  if (!check_file_header(file_name, "texture header", r.ok, magic, PEG_CPU_MAGIC, version, PEG_VERSION)) return false;
  // An exact match, not a minimum: 2 bitmaps need 16 + 2 * 88 = 192 bytes. This also guarantees
  // that the entry reads below stay inside the data, which is why they do not test r.ok again.
  if (size != PEG_CPU_HEADER_SIZE + count * PEG_ENTRY_SIZE) {
    msg_set("%s: %zu bytes, %u bitmaps need %zu", file_name, size, count, PEG_CPU_HEADER_SIZE + count * PEG_ENTRY_SIZE);
    return false;
  }
  out.bitmaps.resize(count);
  for (size_t i = 0; i < count; ++i) {
    peg_bitmap_info& b = out.bitmaps[i];
    // The reads must follow the file order and add up to PEG_ENTRY_SIZE: 64 name bytes, four u16,
    // four u8 and three u32 make 88. The reserved fields are read and discarded to keep the next
    // entry aligned.
    r.bytes(b.name, PEG_NAME_SIZE);
    b.width = r.u16();
    b.height = r.u16();
    b.format = r.u16();
    b.flags = r.u16();
    b.levels = r.u8();
    b.frames_across = r.u8();
    b.frames_down = r.u8();
    r.u8();
    b.data_offset = r.u32();
    b.data_size = r.u32();
    r.u32();
    if (!check_entry(file_name, i, b, out.gpu_size)) {
      // Drops the entries already accepted, so a failed parse never hands out a partial list;
      // gpu_size keeps its parsed value.
      out.bitmaps.clear();
      return false;
    }
  }
  return true;
}

bool peg_check_gpu(const char* file_name, const uint8_t* data, size_t size, const peg_header& header) {
  byte_reader r(data, size);
  uint32_t magic = r.u32();
  uint16_t version = r.u16();
  r.u16();
  uint32_t declared = r.u32();
  if (!check_file_header(file_name, "texel data", r.ok, magic, PEG_GPU_MAGIC, version, PEG_VERSION)) return false;
  // Three sizes have to agree: the one in this header, the actual byte count and the one from the
  // CPU half. That ties the two halves together, since bitmap ranges were checked only against
  // gpu_size.
  if (declared != size || size != header.gpu_size) {
    msg_set("%s: %zu bytes, its header file expects %u", file_name, size, header.gpu_size);
    return false;
  }
  return true;
}

namespace {

// Callback for read_stated_file: derives the full file size from the fixed header alone, or
// refuses after check_file_header fails. Even 65535 bitmaps come to only 5767096 bytes.
uint64_t cpu_stated_size(const char* file_name, const uint8_t* header, size_t size, uint64_t, void*) {
  byte_reader r(header, size);
  uint32_t magic = r.u32();
  uint16_t version = r.u16();
  uint16_t count = r.u16();
  if (!check_file_header(file_name, "texture header", r.ok, magic, PEG_CPU_MAGIC, version, PEG_VERSION)) {
    return WHOLE_FILE_REFUSED;
  }
  return PEG_CPU_HEADER_SIZE + uint64_t{count} * PEG_ENTRY_SIZE;
}

uint64_t gpu_stated_size(const char* file_name, const uint8_t* header, size_t size, uint64_t file_size, void* context) {
  // The context is the peg_header handed over by peg_read_gpu_file; it is only read here.
  uint32_t expected = static_cast<const peg_header*>(context)->gpu_size;
  byte_reader r(header, size);
  uint32_t magic = r.u32();
  uint16_t version = r.u16();
  r.u16();
  uint32_t declared = r.u32();
  if (!check_file_header(file_name, "texel data", r.ok, magic, PEG_GPU_MAGIC, version, PEG_VERSION)) {
    return WHOLE_FILE_REFUSED;
  }
  if (declared != expected) {
    msg_set("%s: %llu bytes, its header file expects %u", file_name, static_cast<unsigned long long>(file_size),
            expected);
    return WHOLE_FILE_REFUSED;
  }
  return declared;
}

}  // namespace

bool peg_read_cpu_file(const char* file_name, std::vector<uint8_t>& out) {
  return read_stated_file(file_name, PEG_CPU_HEADER_SIZE, cpu_stated_size, nullptr, out);
}

bool peg_read_gpu_file(const char* file_name, const peg_header& header, std::vector<uint8_t>& out) {
  // The callback context is a plain void pointer, hence the const_cast. gpu_stated_size casts it
  // back to const, so the caller's header is not modified.
  return read_stated_file(file_name, PEG_GPU_HEADER_SIZE, gpu_stated_size, const_cast<peg_header*>(&header), out);
}

void peg_expand_565(uint16_t t, uint8_t rgba[4]) {
  // Each channel is shifted to the top of its byte without filling the low bits, so 0xFFFF gives
  // 248, 252, 248. dxt_expand_565 fills them and gives 255 for all three.
  rgba[0] = static_cast<uint8_t>((t >> 8) & 0xf8);
  // The red bits above green also survive the shift, and the narrowing to 8 bits drops them.
  rgba[1] = static_cast<uint8_t>((t >> 5) * 4);
  rgba[2] = static_cast<uint8_t>(t * 8);
  rgba[3] = 255;
}

namespace {

// Decodes a block-compressed level of w x h texels into `rgba`, dropping the padding texels of the
// edge blocks.
void decode_blocks(uint16_t format, const uint8_t* base, uint32_t w, uint32_t h, uint8_t* rgba) {
  uint32_t block_size = dxt_block_size(format), pitch = peg_level_pitch(format, w);
  uint8_t texels[DXT_BLOCK_TEXELS * 4];
  for (uint32_t by = 0; by < h; by += 4) {
    // The pitch covers one row of blocks, meaning four texel rows, hence by / 4.
    const uint8_t* block = base + size_t{by / 4} * pitch;
    for (uint32_t bx = 0; bx < w; bx += 4, block += block_size) {
      dxt_decode_block(format, block, texels);
      // The extra bounds against h and w clip edge blocks. A 5 x 5 level has 2 x 2 blocks, and the
      // last one contributes a single texel.
      for (uint32_t y = by; y < h && y < by + 4; ++y) {
        for (uint32_t x = bx; x < w && x < bx + 4; ++x) {
          memcpy(rgba + (size_t{y} * w + x) * 4, texels + ((y - by) * 4 + (x - bx)) * 4, 4);
        }
      }
    }
  }
}

void decode_rows(uint16_t format, const uint8_t* base, uint32_t w, uint32_t h, uint8_t* rgba) {
  uint32_t pitch = peg_level_pitch(format, w);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = base + size_t{y} * pitch;
    // The output is packed at w * 4 bytes per row, while source rows advance by the padded pitch.
    uint8_t* dst = rgba + size_t{y} * w * 4;
    for (uint32_t x = 0; x < w; ++x, dst += 4) {
      if (format == PEG_FORMAT_R5G6B5) {
        peg_expand_565(static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8)), dst);
      } else if (format == PEG_FORMAT_V8U8) {  // signed U and V shown as value + 128
        // Flipping the top bit equals adding 128 to a signed byte: -128 becomes 0, 0 becomes 128
        // and 127 becomes 255.
        dst[0] = static_cast<uint8_t>(row[2 * x] ^ 0x80);
        dst[1] = static_cast<uint8_t>(row[2 * x + 1] ^ 0x80);
        dst[2] = 0;
        dst[3] = 255;
      } else {  // bytes blue, green, red, alpha: a little-endian ARGB word
        const uint8_t* s = row + 4 * x;
        dst[0] = s[2];
        dst[1] = s[1];
        dst[2] = s[0];
        dst[3] = s[3];
      }
    }
  }
}

}  // namespace

bool peg_decode_rgba(const peg_bitmap_info& b, const uint8_t* texels, uint32_t slice, uint32_t level,
                     std::vector<uint8_t>& rgba) {
  bool blocks = is_block_format(b.format);
  // decode_rows treats whatever it does not recognise as A8R8G8B8, so other formats have to be
  // stopped here.
  if (!blocks && b.format != PEG_FORMAT_A8R8G8B8 && b.format != PEG_FORMAT_R5G6B5 && b.format != PEG_FORMAT_V8U8) {
    msg_set("%s: format %u cannot be decoded", b.name, b.format);
    return false;
  }
  if (slice >= peg_slice_count(b.flags) || level >= b.levels) {
    msg_set("%s: no slice %u level %u", b.name, slice, level);
    return false;
  }
  uint32_t w = b.width, h = b.height;
  // Walks down with the same halving rule as slice_size, so the extents fit the offset computed
  // below.
  for (uint32_t i = 0; i < level; ++i) {
    w = peg_next_extent(w);
    h = peg_next_extent(h);
  }
  // `texels` is the start of this bitmap's own data, not of the GPU half. No length is passed, so
  // the caller must supply all peg_texel_size bytes of a checked bitmap.
  const uint8_t* base = texels + peg_level_offset(b, slice, level);
  // Sized only after the checks, so a refused call leaves the caller's vector as it was. Both
  // decoders then write all w * h texels.
  rgba.resize(size_t{w} * h * 4);
  if (blocks) {
    decode_blocks(b.format, base, w, h, rgba.data());
  } else {
    decode_rows(b.format, base, w, h, rgba.data());
  }
  return true;
}
