/*
 * Renders characters 32 to 255 of a font face through FreeType into one texture page and produces
 * the font file and the pair of peg files that go with it. A table of glyph cells carries the work
 * from step to step: measuring fills in index and width, packing sets the positions, and the
 * record and the rendering both read the result. The steps therefore have to run in that order. A
 * face whose metrics fall outside the accepted range is refused with a message before anything is
 * packed.
 */
#include "tools/font_writer.h"

#include <algorithm>
#include <cstring>
#include <ft2build.h>
#include <memory>
#include <string>
#include FT_FREETYPE_H

#include "base/byte_stream.h"
#include "base/font.h"
#include "base/message.h"
#include "tools/peg_writer.h"
#include "tools/tool_files.h"

namespace {

constexpr uint32_t FIRST_CHAR = 32;
constexpr uint32_t LAST_CHAR = 255;
// 255 - 32 + 1 = 224 cells; cell i stands for character 32 + i, so '?' (63) is cell 31.
constexpr uint32_t GLYPH_COUNT = LAST_CHAR - FIRST_CHAR + 1;

// Lets unique_ptr release the library through FreeType's own call, on the early returns of
// font_build as well.
struct library_deleter {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct face_deleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using library_ptr = std::unique_ptr<FT_LibraryRec_, library_deleter>;
using face_ptr = std::unique_ptr<FT_FaceRec_, face_deleter>;

struct glyph_cell {
  FT_UInt index = 0;  // 0: the font lacks the character
  int32_t x = 0;
  int32_t y = 0;
  // The advance in whole pixels, not the width of the bitmap, so a glyph may reach outside its
  // cell.
  uint16_t width = 0;
};

struct font_metrics {
  // Pixels from the top of a cell down to the baseline.
  int ascent = 0;
  int line_height = 0;
  int line_spacing = 0;
};

// 26.6 fixed point to whole pixels, rounded, in 64 bits so hostile values cannot wrap.
int64_t round_26_6(FT_Pos value) { return (int64_t{value} + 32) >> 6; }

// Places the cells in rows across a page of `page_width`; returns the page height.
uint32_t pack_cells(glyph_cell* cells, uint32_t page_width, int line_height) {
  // Expects each cell to be no wider than the page, which size_page ensures first; a wider one
  // would stick out even at the start of a row.
  int32_t x = 0, y = 0;
  for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
    if (!cells[i].index) continue;
    // On a 128-pixel page at x = 120, a cell of width 8 just fits, while one of width 9 starts the
    // next row.
    if (x + cells[i].width > static_cast<int32_t>(page_width)) {
      x = 0;
      y += line_height;
    }
    cells[i].x = x;
    cells[i].y = y;
    x += cells[i].width;
  }
  // The height is rounded up to a multiple of 4: y = 40 with a line height of 18 gives 58, stored
  // as 60.
  return static_cast<uint32_t>((y + line_height + 3) & ~3);
}

// Copies the rendered glyph's coverage into its cell as white with alpha, clipped to the cell.
void blit_glyph(const FT_GlyphSlot slot, const glyph_cell& cell, int ascent, int line_height, rgba_image& page) {
  const FT_Bitmap& bm = slot->bitmap;
  for (uint32_t row = 0; row < bm.rows; ++row) {
    // bitmap_top is the distance from the baseline up to the bitmap's first row. With an ascent of
    // 14 and a bitmap_top of 10, row 0 lands at y = 4 of the cell.
    int y = ascent - slot->bitmap_top + static_cast<int>(row);
    // Cells touch each other on the page, so pixels outside this one would land in a neighbour's
    // glyph. They are dropped.
    if (y < 0 || y >= line_height) continue;
    for (uint32_t col = 0; col < bm.width; ++col) {
      int x = slot->bitmap_left + static_cast<int>(col);
      if (x < 0 || x >= cell.width) continue;
      uint8_t* p = &page.pixels[(size_t(cell.y + y) * page.width + size_t(cell.x + x)) * 4];
      p[0] = p[1] = p[2] = 255;
      // Rows are stepped by pitch, not width, because FreeType may pad them.
      p[3] = bm.buffer[static_cast<ptrdiff_t>(row) * bm.pitch + col];
    }
  }
}

// A metric of the face in whole pixels, refused unless it lies in [lowest, limit].
bool metric_ok(const char* ttf_path, const char* what, int64_t value, int64_t lowest, int64_t limit) {
  if (value >= lowest && value <= limit) return true;
  msg_set("%s: %s %lld outside %lld to %lld pixels: not a usable face", ttf_path, what, static_cast<long long>(value),
          static_cast<long long>(lowest), static_cast<long long>(limit));
  return false;
}

bool measure_cells(FT_Face face, const char* ttf_path, int limit, glyph_cell* cells) {
  for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
    // FreeType returns 0 for a character the face lacks. Such a cell keeps index 0 and width 0,
    // and the later steps go by that index.
    FT_UInt index = FT_Get_Char_Index(face, FIRST_CHAR + i);
    if (!index) continue;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT)) {
      msg_set("%s: cannot load the glyph of character %u", ttf_path, FIRST_CHAR + i);
      return false;
    }
    // FreeType gives advances in 64ths of a pixel: 678 becomes (678 + 32) >> 6 = 11.
    int64_t advance = round_26_6(face->glyph->advance.x);
    // Checked while still 64 bits wide, because the cast to uint16_t below would hide an oversized
    // or negative value.
    if (!metric_ok(ttf_path, "glyph advance", advance, 0, limit)) return false;
    cells[i].index = index;
    cells[i].width = static_cast<uint16_t>(advance);
  }
  return true;
}

bool measure_face(FT_Face face, const char* ttf_path, int limit, font_metrics& m) {
  const FT_Size_Metrics& size = face->size->metrics;
  int64_t ascent = round_26_6(size.ascender);
  // The descender is normally negative, below the baseline, so subtracting it adds its depth: 14 -
  // (-4) = 18.
  int64_t line_height = ascent - round_26_6(size.descender);
  int64_t line_spacing = round_26_6(size.height);
  // The lowest line height is 1 because at 0 the packer would put all its rows on top of each
  // other. The ascent alone may be negative.
  if (!metric_ok(ttf_path, "line height", line_height, 1, limit) ||
      !metric_ok(ttf_path, "line spacing", line_spacing, 1, limit) ||
      !metric_ok(ttf_path, "ascent", ascent, -limit, limit)) {
    return false;
  }
  m.ascent = static_cast<int>(ascent);
  m.line_height = static_cast<int>(line_height);
  m.line_spacing = static_cast<int>(line_spacing);
  return true;
}

// The narrowest square-or-wider page (a power of two from 128) that holds every cell; false with a
// reason when that would pass FONT_PAGE_MAX_SIDE.
bool size_page(glyph_cell* cells, const char* ttf_path, int line_height, rgba_image& page) {
  page.width = 128;
  // Widens the page until the widest cell fits in a row. If that already passes the maximum side,
  // the loop below does not run and the size is refused.
  for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
    while (cells[i].width > page.width) page.width *= 2;
  }
  while (page.width <= FONT_PAGE_MAX_SIDE) {
    // Each try packs again from the start and overwrites the positions, so the cells match the
    // final width. If 128 gives a height of 200, the page grows to 256 and is accepted once the
    // height is at most 256. The height need not be a power of two.
    page.height = pack_cells(cells, page.width, line_height);
    if (page.height <= page.width) return true;
    page.width *= 2;
  }
  msg_set("%s: the glyphs need a page larger than %u x %u", ttf_path, FONT_PAGE_MAX_SIDE, FONT_PAGE_MAX_SIDE);
  return false;
}

bool render_page(FT_Face face, const char* ttf_path, const glyph_cell* cells, const font_metrics& m, rgba_image& page) {
  page.pixels.assign(size_t{page.width} * page.height * 4, 0);
  // Empty pixels are white with alpha 0, so filtering at a glyph's edge blends only the alpha and
  // brings in no dark fringe.
  for (size_t p = 0; p < page.pixels.size(); p += 4) memset(&page.pixels[p], 255, 3);
  for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
    if (!cells[i].index) continue;
    if (FT_Load_Glyph(face, cells[i].index, FT_LOAD_RENDER)) {
      msg_set("%s: cannot render the glyph of character %u", ttf_path, FIRST_CHAR + i);
      return false;
    }
    blit_glyph(face->glyph, cells[i], m.ascent, m.line_height, page);
  }
  return true;
}

// The font record of the measured cells, with the kerning pairs between present characters.
bool make_record(const glyph_cell* cells, const font_metrics& m, FT_Face face, const char* ttf_path, int limit,
                 font& f) {
  // A face without kerning data skips both loops, and a missing first character skips the inner
  // one.
  for (uint32_t a = 0; a < GLYPH_COUNT && FT_HAS_KERNING(face); ++a) {
    for (uint32_t b = 0; b < GLYPH_COUNT && cells[a].index; ++b) {
      FT_Vector k{};
      // A pair whose lookup fails is treated as having no kerning, not as an error.
      if (!cells[b].index || FT_Get_Kerning(face, cells[a].index, cells[b].index, FT_KERNING_DEFAULT, &k)) continue;
      int64_t amount = round_26_6(k.x);
      if (!metric_ok(ttf_path, "kerning amount", amount, -limit, limit)) return false;
      // Amounts that round to 0 are left out: -20 gives (-20 + 32) >> 6 = 0 and is dropped, -64
      // gives -1 and is kept.
      if (amount) f.kerning.push_back({uint16_t(FIRST_CHAR + a), uint16_t(FIRST_CHAR + b), int16_t(amount)});
    }
  }
  const glyph_cell& question = cells['?' - FIRST_CHAR];
  f.line_height = static_cast<int16_t>(m.line_height);
  f.line_spacing = static_cast<int16_t>(m.line_spacing);
  // Without a '?' in the face the default advance is half the line height, so 18 gives 9.
  f.default_advance = static_cast<int16_t>(question.index ? question.width : m.line_height / 2);
  f.first_char = FIRST_CHAR;
  f.glyph_count = GLYPH_COUNT;
  // Missing characters get an entry too, marked absent, so character minus first_char indexes all
  // four arrays directly.
  for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
    f.glyph_x.push_back(cells[i].x);
    f.glyph_y.push_back(cells[i].y);
    f.glyph_width.push_back(cells[i].width);
    f.glyph_flags.push_back(cells[i].index ? 0 : FONT_GLYPH_ABSENT);
  }
  return true;
}

}  // namespace

bool font_build(const char* ttf_path, int pixel_size, const char* name, font_build_output& out) {
  std::string page_name = std::string(name) + ".tga";
  // The length test covers ".tga" as well, and its >= keeps one byte free for a terminator.
  if (pixel_size < 4 || pixel_size > 256 || page_name.size() >= FONT_NAME_SIZE) {
    msg_set("%s: bad size %d or font name '%s'", ttf_path, pixel_size, name);
    return false;
  }
  FT_Library raw_lib = nullptr;
  FT_Face raw_face = nullptr;
  if (FT_Init_FreeType(&raw_lib)) {
    msg_set("cannot start FreeType");
    return false;
  }
  library_ptr lib(raw_lib);
  if (FT_New_Face(raw_lib, ttf_path, 0, &raw_face)) {
    msg_set("%s: not a font FreeType can read", ttf_path);
    return false;
  }
  // Declared after lib so that it is destroyed first: the face must be released before the library
  // it belongs to.
  face_ptr face(raw_face);
  glyph_cell cells[GLYPH_COUNT];
  if (FT_Set_Pixel_Sizes(raw_face, 0, static_cast<FT_UInt>(pixel_size))) {
    msg_set("%s: cannot use size %d", ttf_path, pixel_size);
    return false;
  }
  // The bound for each metric grows with the pixel size but never passes the largest page side.
  int limit = std::min<int>(pixel_size * FONT_METRIC_MAX_SCALE, FONT_PAGE_MAX_SIDE);
  font_metrics m;
  if (!measure_face(raw_face, ttf_path, limit, m) || !measure_cells(raw_face, ttf_path, limit, cells)) return false;
  peg_source page;
  page.name = page_name;
  font record;
  // size_page has to come first: it sets the cell positions that make_record copies and the page
  // size that render_page allocates.
  if (!size_page(cells, ttf_path, m.line_height, page.image) ||
      !make_record(cells, m, raw_face, ttf_path, limit, record) ||
      !render_page(raw_face, ttf_path, cells, m, page.image)) {
    return false;
  }
  memory_sink font_file;
  if (!font_write(record, page_name.c_str(), font_file)) return false;
  out.font_file = std::move(font_file.bytes());
  // If this fails, out.font_file is already filled, so out is complete only when true is returned.
  return peg_build({page}, out.peg_cpu, out.peg_gpu);
}

bool font_write_files(const char* out_path, const char* ttf_path, int pixel_size) {
  std::string base(out_path);
  size_t dot = base.find_last_of('.'), sep = base.find_last_of('/');
  // The dot must come after the last slash; otherwise "set.font_pc/small" would be cut inside its
  // folder name.
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep) && base.compare(dot, 8, ".font_pc") == 0) {
    base.resize(dot);
  }
  // For "ui/small.font_pc" the base is "ui/small" and the name "small". sep still holds after the
  // resize because the cut lies behind it.
  std::string name = sep == std::string::npos ? base : base.substr(sep + 1);
  font_build_output out;
  // The three files are written only after the whole build has succeeded, so a refused face leaves
  // existing files as they were.
  return font_build(ttf_path, pixel_size, name.c_str(), out) && write_files({{base + ".font_pc", &out.font_file},
                                                                             {base + ".cpeg_pc", &out.peg_cpu},
                                                                             {base + ".gpeg_pc", &out.peg_gpu}});
}
