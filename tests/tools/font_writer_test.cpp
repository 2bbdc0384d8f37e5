/*
 * Runs the font tool on the demo TrueType face and checks what it writes against FreeType, and
 * what it refuses by exit code and message. The fixture makes one font with the tool for the whole
 * suite, then loads it afresh for each of its tests through the engine's font and bitmap code.
 * freetype_measure opens the same face independently and supplies the expected widths. The refusal
 * tests do without the fixture and call the tool in a scratch folder, partly with faces damaged by
 * hostile_face.
 */
#include "tools/font_writer.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include <string>
#include <unistd.h>
#include <vector>
#include FT_FREETYPE_H

#include "base/font.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "tests/tools/hostile_face.h"
#include "tool_run.h"
#include "tools/tool_files.h"

namespace {

// Used both for the tool's create call and for freetype_measure; hinted advances depend on the
// pixel size, so the two must agree for the widths to match.
constexpr int SIZE = 16;

// Width of a one-line text by FreeType's own hinted advances and kerning, in whole pixels.
struct freetype_measure {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // EXPECT is used because gtest's ASSERT macros return from the function and do not compile in a
  // constructor.
  freetype_measure() {
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, DEMO_TTF, 0, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, SIZE), 0);
  }
  // The face goes first: FT_Done_FreeType also destroys the faces the library still owns, so the
  // other order would release the face twice.
  ~freetype_measure() {
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  // Sums the adjustment of each neighbouring pair; a text of one character has no pair and gives
  // 0. FreeType's values are in 1/64 pixel and each is rounded on its own: -70 becomes (-70 + 32)
  // >> 6 = -1.
  int kerning(const char* text) const {
    int total = 0;
    for (const char* p = text; p[0] && p[1]; ++p) {
      FT_Vector k{};
      FT_Get_Kerning(face, FT_Get_Char_Index(face, p[0]), FT_Get_Char_Index(face, p[1]), FT_KERNING_DEFAULT, &k);
      total += static_cast<int>((k.x + 32) >> 6);
    }
    return total;
  }
  int width(const char* text) const {
    int total = kerning(text);
    for (const char* p = text; *p; ++p) {
      EXPECT_EQ(FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT), 0);
      total += static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    return total;
  }
};

// The suite owns the folder with the font file, while the loaded font belongs to a single test, so
// one test cannot leave engine state to the next.
class font_writer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    font_dir = new scratch_dir;
    tool_result r = run_command(tool_font_main, {"create", font_dir->path + "body", DEMO_TTF, std::to_string(SIZE)});
    ASSERT_EQ(r.code, 0) << r.output;
  }
  static void TearDownTestSuite() {
    delete font_dir;
    font_dir = nullptr;
  }
  void SetUp() override {
    // Starts from an empty font table, which is why the load below must return index 0.
    font_unload_all();
    bitmap_init();
    index_ = font_load((font_dir->path + "body").c_str(), nullptr, -1);
    ASSERT_EQ(index_, 0) << thread_scratch_text();
  }
  void TearDown() override {
    // The font refers to its glyph page by a bitmap handle, so fonts are unloaded while the bitmap
    // code is still up.
    font_unload_all();
    bitmap_shutdown();
  }
  static scratch_dir* font_dir;
  int index_ = -1;
};

scratch_dir* font_writer::font_dir = nullptr;

TEST_F(font_writer, measures_text_as_freetype_does_with_kerning) {
  freetype_measure ft;
  // With a sum of 0 the width check below would pass even if kerning were ignored.
  ASSERT_NE(ft.kerning("AVATAR To"), 0);  // the demo font kerns these pairs
  for (const char* text : {"Hello, world", "AVATAR To", "x"}) {
    float w = 0, h = 0;
    font_measure(&w, &h, text, -1, index_, false);
    // Exact comparison of floats holds because both sides are sums of whole pixels.
    EXPECT_EQ(w, ft.width(text)) << text;
    EXPECT_EQ(h, font_get(index_)->line_height);
  }
}

TEST_F(font_writer, glyph_page_holds_each_glyph_in_its_cell) {
  const font* f = font_get(index_);
  bitmap_entry* page = bitmap_get_entry(f->bitmap);
  ASSERT_TRUE(bitmap_is_loaded(f->bitmap));
  peg_bitmap_info info;
  info.width = page->width;
  info.height = page->height;
  info.format = page->format;
  info.levels = page->levels;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(peg_decode_rgba(info, page->texels, 0, 0, rgba));
  // Total coverage inside a character's cell.
  auto ink = [&](char c) {
    // Cells are indexed from first_char: with 32 as the first, 'H' (72) is glyph 40. Only the
    // fourth byte of each RGBA texel, its alpha, is summed.
    int g = c - f->first_char, sum = 0;
    for (int y = 0; y < f->line_height; ++y) {
      for (int x = 0; x < f->glyph_width[g]; ++x)
        sum += rgba[((f->glyph_y[g] + y) * info.width + f->glyph_x[g] + x) * 4 + 3];
    }
    return sum;
  };
  // At least the ink of ten fully opaque texels, a loose bound that does not depend on the exact
  // hinting.
  EXPECT_GT(ink('H'), 255 * 10);
  EXPECT_GT(ink('g'), 255 * 5);
  // The blank cell also shows that no neighbour's ink reaches into it.
  EXPECT_EQ(ink(' '), 0);
  float w = 0, advance = 0;
  // A missing character gives -1 but still sets the advance, to the font's default.
  EXPECT_EQ(font_glyph_lookup(0x7f, 0, &w, &advance, index_), -1);  // control characters are absent
  EXPECT_EQ(advance, f->default_advance);
  EXPECT_EQ(font_glyph_lookup(0xe9, 0, &w, &advance, index_), 0xe9 - 32);  // Latin-1 e acute
}

TEST(font_writer_refusals, bad_arguments_and_unreadable_fonts) {
  scratch_dir scratch;
  const std::string& dir = scratch.path;
  EXPECT_EQ(run_command(tool_font_main, {"create", dir + "x", DEMO_TTF, "2"}).code, 2);
  tool_result r = run_command(tool_font_main, {"create", dir + "x", dir + "none.ttf", "12"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("none.ttf"), std::string::npos) << r.output;
  EXPECT_EQ(access((dir + "x.font_pc").c_str(), F_OK), -1);
}

// Exit code 1 stands for a face that was read but cannot become a font, where a missing file gives
// 2. In the last row 12000 units at size 256 and 2048 units per em are 1500 pixels, so at most two
// cells fit across 4096 and 224 glyphs cannot fit in the height.
TEST(font_writer_refusals, hostile_faces_are_refused_with_a_message) {
  scratch_dir scratch;
  struct row {
    const char* what;
    face_damage damage;
    const char* size;
    const char* reason;
  } rows[] = {
      {"negative line height", face_damage::negative_line_height, "16", "line height -"},
      {"16 units per em", face_damage::tiny_em, "16", "outside 1 to 128 pixels"},
      {"wide glyphs at the largest size", face_damage::wide_advances, "256", "larger than 4096 x 4096"},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> face = hostile_face(r.damage);
    // hostile_face returns nothing when the demo face or one of its tables is missing; stopping
    // here names the font as the cause.
    ASSERT_FALSE(face.empty()) << DEMO_TTF;
    std::string ttf = scratch.path + "hostile.ttf";
    FILE* file = fopen(ttf.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(face.data(), 1, face.size(), file);
    fclose(file);
    tool_result result = run_command(tool_font_main, {"create", scratch.path + "x", ttf, r.size});
    EXPECT_EQ(result.code, 1) << r.what;
    EXPECT_NE(result.output.find(r.reason), std::string::npos) << r.what << ": " << result.output;
    EXPECT_EQ(access((scratch.path + "x.font_pc").c_str(), F_OK), -1) << r.what;
  }
}

}  // namespace

TEST(font_writer_refusals, info_prints_a_font_and_refuses_a_cut_one) {
  scratch_dir scratch;
  const std::string& dir = scratch.path;
  ASSERT_EQ(run_command(tool_font_main, {"create", dir + "body", DEMO_TTF, "16"}).code, 0);
  tool_result r = run_command(tool_font_main, {"info", dir + "body.font_pc"});
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* line : {"glyph page \"body.tga\"", "characters 32 to 255: 224 glyphs", "kerning: "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_whole_file((dir + "body.font_pc").c_str(), bytes));
  bytes.resize(30);
  ASSERT_TRUE(write_whole_file((dir + "cut.font_pc").c_str(), bytes));
  r = run_command(tool_font_main, {"info", dir + "cut.font_pc"});
  EXPECT_EQ(r.code, 1);
  // Nothing may reach the standard output before the cut file is refused.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cut.font_pc"), std::string::npos) << r.err;
  EXPECT_EQ(run_command(tool_font_main, {"info", dir + "none.font_pc"}).code, 2);
}
