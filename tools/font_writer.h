#pragma once
// Builds a bitmap font from a TrueType font (FreeType): the font file plus a texture container
// holding its glyph page. The game reads them with base/font.h.

#include <cstdint>
#include <vector>

// The largest glyph page side; a face whose glyphs need more is refused.
constexpr uint32_t FONT_PAGE_MAX_SIDE = 4096;
// A line height, line step, glyph advance or kerning amount above this many times the pixel size
// is refused as absurd (real faces stay within about twice the size).
constexpr int FONT_METRIC_MAX_SCALE = 8;

struct font_build_output {
  std::vector<uint8_t> font_file;  // "NAME.font_pc"
  std::vector<uint8_t> peg_cpu;    // "NAME.cpeg_pc"
  std::vector<uint8_t> peg_gpu;    // "NAME.gpeg_pc"
};

// Rasterises characters 32 to 255 of `ttf_path` at `pixel_size` (4 to 256) into a glyph page
// named "NAME.tga". Each glyph cell is its rounded advance wide and the line height tall;
// kerning pairs come from the font's kerning table. False with a reason naming the file, also for
// a face with non-positive or absurd metrics or one whose glyphs need a page side over 4096.
bool font_build(const char* ttf_path, int pixel_size, const char* name, font_build_output& out);
// font_build, then writes OUT.font_pc, OUT.cpeg_pc and OUT.gpeg_pc (the font is named after OUT),
// all three or none.
bool font_write_files(const char* out_path, const char* ttf_path, int pixel_size);
