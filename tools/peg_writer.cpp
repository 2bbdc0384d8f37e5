/*
 * Packs images into a texture container of two buffers: one with a record for each bitmap, the
 * other with the texels. peg_build checks the sources and the total size before writing, then lays
 * out slices and mip levels one after another, recording offsets as it goes, and returns to both
 * headers once the sizes are known. The caller's buffers change only on success, and
 * peg_write_files writes nothing unless the build succeeds.
 */
#include "tools/peg_writer.h"

#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"
#include "tools/peg_dxt_encoder.h"
#include "tools/tool_files.h"

namespace {

constexpr size_t DATA_ALIGN = 16;

// The next mip level by averaging the source texels each target texel covers.
rgba_image next_level(const rgba_image& src) {
  rgba_image dst;
  dst.width = peg_next_extent(src.width);
  dst.height = peg_next_extent(src.height);
  dst.pixels.resize(size_t{dst.width} * dst.height * 4);
  for (uint32_t y = 0; y < dst.height; ++y) {
    // Neighbouring ranges share their bounds, so the source is covered without gaps or overlap: 5
    // rows going to 2 split into rows 0 to 1 and 2 to 4. No range is empty while the target is no
    // larger than the source; the division by n below relies on that.
    uint32_t y0 = y * src.height / dst.height, y1 = (y + 1) * src.height / dst.height;
    for (uint32_t x = 0; x < dst.width; ++x) {
      uint32_t x0 = x * src.width / dst.width, x1 = (x + 1) * src.width / dst.width;
      uint32_t sum[4] = {}, n = (x1 - x0) * (y1 - y0);
      for (uint32_t sy = y0; sy < y1; ++sy) {
        for (uint32_t sx = x0; sx < x1; ++sx) {
          for (int c = 0; c < 4; ++c) sum[c] += src.pixels[(size_t{sy} * src.width + sx) * 4 + c];
        }
      }
      // Adding n / 2 rounds to nearest: four texels summing to 10 give 3 rather than 2.
      for (int c = 0; c < 4; ++c)
        dst.pixels[(size_t{y} * dst.width + x) * 4 + c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return dst;
}

// Bytes of one texel of the formats written row by row.
uint32_t texel_bytes(uint16_t format) { return format == PEG_FORMAT_A8R8G8B8 ? 4 : 2; }

void write_texel(byte_writer& w, const uint8_t* p, uint16_t format) {
  switch (format) {
    // Dropping the low bits loses nothing in the first level, because check_source admits exact
    // images only; averaged mip levels can lose some.
    case PEG_FORMAT_R5G6B5: w.u16(static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3))); break;
    case PEG_FORMAT_V8U8:  // U in the low byte, V in the high one, both signed
      // Flipping the top bit moves 0..255 to -128..127, so 128 becomes 0 and 255 becomes 127.
      w.u8(static_cast<uint8_t>(p[0] ^ 0x80));
      w.u8(static_cast<uint8_t>(p[1] ^ 0x80));
      break;
    default: w.u32(uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]); break;
  }
}

void write_level(byte_writer& w, const rgba_image& level, uint16_t format) {
  if (dxt_block_size(format) != 0) {
    dxt_write_level(w, level, format);
    return;
  }
  uint32_t pitch = peg_level_pitch(format, level.width);
  for (uint32_t y = 0; y < level.height; ++y) {
    const uint8_t* p = level.pixels.data() + size_t{y} * level.width * 4;
    for (uint32_t x = 0; x < level.width; ++x, p += 4) write_texel(w, p, format);
    // Fills the row up to its pitch, which must not be less than the row's own bytes, as the
    // difference is unsigned.
    w.zeros(pitch - texel_bytes(format) * level.width);
  }
}

// The images of a bitmap's slices: the six faces of a cube map, else the one image.
std::vector<const rgba_image*> slices_of(const peg_source& s) {
  // The pointers lead into `s` and hold only while it exists and its faces stay in place.
  std::vector<const rgba_image*> slices;
  if (s.faces.empty()) {
    slices.push_back(&s.image);
  } else {
    for (const rgba_image& face : s.faces) slices.push_back(&face);
  }
  return slices;
}

// Width and height go into 16-bit fields, and the level code indexes the pixels without further
// checks.
bool image_size_ok(const rgba_image& image) {
  return image.width > 0 && image.height > 0 && image.width <= 0xffff && image.height <= 0xffff &&
         image.pixels.size() == size_t{image.width} * image.height * 4;
}

bool writable_format(uint16_t format) {
  return format == PEG_FORMAT_A8R8G8B8 || format == PEG_FORMAT_R5G6B5 || format == PEG_FORMAT_V8U8 ||
         dxt_block_size(format) != 0;
}

bool check_source(const peg_source& s) {
  const char* fault = nullptr;
  std::vector<const rgba_image*> slices = slices_of(s);
  const rgba_image& first = *slices[0];
  bool faces_ok = true;
  for (const rgba_image* face : slices) {
    faces_ok = faces_ok && image_size_ok(*face) && face->width == first.width && face->height == first.height;
  }
  // The name has to leave room for a zero at the end of its fixed field. The first failing test
  // names the fault, and the exactness test comes last, once sizes and format have passed.
  if (s.name.empty() || s.name.size() >= PEG_NAME_SIZE) {
    fault = "name empty or longer than 63 characters";
  } else if (!s.faces.empty() && (s.faces.size() != 6 || first.width != first.height)) {
    fault = "a cube map needs six square faces";
  } else if (!faces_ok) {
    fault = "bad image size";
  } else if (!writable_format(s.format)) {
    fault = "only A8R8G8B8 (407), R5G6B5 (403), V8U8 (408) and DXT1, DXT3, DXT5 (400, 401, 402) are written";
  } else if (s.levels == 0 || s.levels > PEG_MAX_LEVELS || s.frames_across == 0 || s.frames_down == 0) {
    fault = "bad level or frame count";
  } else if (s.format == PEG_FORMAT_R5G6B5) {
    for (const rgba_image* face : slices)
      if (!image_is_565_exact(*face)) fault = "image is not exact in R5G6B5 (translucent, or low colour bits set)";
  }
  if (fault) msg_set("%s: %s", s.name.c_str(), fault);
  return fault == nullptr;
}

}  // namespace

bool image_is_565_exact(const rgba_image& image) {
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const uint8_t* p = &image.pixels[i];
    // The bits that 5-6-5 drops have to be zero, so a red of 248 passes and 255 does not.
    if ((p[0] & 7) || (p[1] & 3) || (p[2] & 7) || p[3] != 255) return false;
  }
  return true;
}

uint64_t peg_source_size(const peg_source& s) {
  peg_bitmap_info b;
  b.width = static_cast<uint16_t>(s.image.width);
  b.height = static_cast<uint16_t>(s.image.height);
  b.format = s.format;
  b.levels = s.levels;
  // The extra 16 bytes leave room for the padding before a bitmap's texels, at most 15.
  return DATA_ALIGN + peg_texel_size(b);
}

bool peg_build(const std::vector<peg_source>& sources, std::vector<uint8_t>& cpu, std::vector<uint8_t>& gpu) {
  if (sources.empty() || sources.size() > 0xffff) {
    msg_set("peg_build: %zu images (1 to 65535 needed)", sources.size());
    return false;
  }
  uint64_t total = PEG_GPU_HEADER_SIZE;
  for (const peg_source& s : sources) {
    if (!check_source(s)) return false;
    total += peg_source_size(s);
  }
  if (total > PEG_GPU_MAX_SIZE) {
    msg_set("peg_build: %llu bytes of texel data, more than a container holds", static_cast<unsigned long long>(total));
    return false;
  }
  memory_sink cpu_sink, gpu_sink;
  byte_writer c(cpu_sink), g(gpu_sink);
  // Reserves the headers, which are filled in at the end; texel offsets therefore count from the
  // start of the buffer, header included.
  g.zeros(PEG_GPU_HEADER_SIZE);
  c.zeros(PEG_CPU_HEADER_SIZE);
  for (const peg_source& s : sources) {
    g.align(DATA_ALIGN);
    uint32_t offset = static_cast<uint32_t>(g.tell());
    std::vector<const rgba_image*> slices = slices_of(s);
    for (const rgba_image* slice : slices) {
      rgba_image level = *slice;
      for (uint8_t i = 0; i < s.levels; ++i) {
        // Each level is made from the one before, so the levels have to be produced in order.
        if (i > 0) level = next_level(level);
        write_level(g, level, s.format);
      }
    }
    // Zeroed first, so the bytes after a short name are zeros in the output.
    char name[PEG_NAME_SIZE] = {};
    memcpy(name, s.name.data(), s.name.size());
    c.bytes(name, sizeof name);
    c.u16(static_cast<uint16_t>(slices[0]->width));
    c.u16(static_cast<uint16_t>(slices[0]->height));
    c.u16(s.format);
    c.u16(s.faces.empty() ? 0 : PEG_FLAG_CUBE);
    c.u8(s.levels);
    c.u8(s.frames_across);
    c.u8(s.frames_down);
    c.u8(0);
    c.u32(offset);
    c.u32(static_cast<uint32_t>(g.tell() - offset));
    c.u32(0);
  }
  // Taken before seeking back, since the position no longer tells the size afterwards.
  uint32_t gpu_size = static_cast<uint32_t>(g.tell());
  c.sink->seek(0);
  c.u32(PEG_CPU_MAGIC);
  c.u16(PEG_VERSION);
  c.u16(static_cast<uint16_t>(sources.size()));
  c.u32(gpu_size);
  g.sink->seek(0);
  g.u32(PEG_GPU_MAGIC);
  g.u16(PEG_VERSION);
  g.u16(0);
  g.u32(gpu_size);
  if (!c.ok || !g.ok || gpu_sink.bytes().size() > 0xffffffffu) {
    msg_set("peg_build: texel data too large");
    return false;
  }
  cpu = std::move(cpu_sink.bytes());
  gpu = std::move(gpu_sink.bytes());
  return true;
}

bool peg_write_files(const char* cpu_path, const char* gpu_path, const std::vector<peg_source>& sources) {
  std::vector<uint8_t> cpu, gpu;
  return peg_build(sources, cpu, gpu) && write_files({{cpu_path, &cpu}, {gpu_path, &gpu}});
}
