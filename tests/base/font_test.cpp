/*
 * Writes a three-glyph font and its page container into a scratch folder, loads them and checks
 * the numbers that text layout gets back. Most tests go through the fixture's load, which
 * serialises a tiny_font and returns the font's index; lookups, measuring and scaled aliases then
 * work on that index. The damage test writes altered files itself and expects each to be refused
 * without leaving a font or page behind. Fonts are unloaded around each test, so the first one
 * loaded has index 0.
 */
#include "base/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "peg_fixture.h"

namespace {

// "tiny": characters 'A' to 'C' ('C' absent) on a 32 x 16 page; line height 10, line spacing 12,
// spacing 1, default advance 4; kerning A-B -2 and B-A +1.
struct tiny_font {
  // The numbers fit the 32 x 16 page exactly: C starts at y 6 and 6 + 10 = 16. A line height of 11
  // reaches 17 and must be refused, although C is marked absent and has no width.
  int16_t line_height = 10;
  int32_t glyph_x[3] = {0, 5, 11};
  int32_t glyph_y[3] = {0, 0, 6};
  uint16_t widths[3] = {5, 6, 0};
  uint8_t flags[3] = {0, FONT_GLYPH_NO_BREAK_BEFORE, FONT_GLYPH_ABSENT};
  // Must stay sorted by first and then second character; the damage test swaps the two pairs to
  // get a refusal.
  std::vector<font_kerning_pair> kerning = {{'A', 'B', -2}, {'B', 'A', 1}};
  const char* page = "tiny.tga";

  // Goes through font_write, so the loader is tested on what the writer produces. Each call reads
  // the current members, which lets a test change one before serialising.
  std::vector<uint8_t> bytes() const {
    font f;
    f.line_height = line_height;
    f.line_spacing = 12;
    f.spacing = 1;
    f.default_advance = 4;
    f.first_char = 'A';
    f.glyph_count = 3;
    f.glyph_x.assign(glyph_x, glyph_x + 3);
    f.glyph_y.assign(glyph_y, glyph_y + 3);
    f.glyph_width.assign(widths, widths + 3);
    f.glyph_flags.assign(flags, flags + 3);
    f.kerning = kerning;
    memory_sink sink;
    EXPECT_TRUE(font_write(f, page, sink));
    return sink.bytes();
  }
};

class fonts : public testing::Test {
 protected:
  // Unloading first makes index 0 predictable. The page container is written as a cpeg and gpeg
  // pair under the font's base name, ready for the load.
  void SetUp() override {
    font_unload_all();
    bitmap_init();
    std::vector<uint8_t> cpu, gpu;
    build_peg({{"tiny.tga", 32, 16}}, cpu, gpu);
    write_bytes(dir_ + "tiny.cpeg_pc", cpu);
    write_bytes(dir_ + "tiny.gpeg_pc", gpu);
  }
  // Fonts refer to bitmaps, so they are unloaded before the bitmap system shuts down.
  void TearDown() override {
    font_unload_all();
    bitmap_shutdown();
  }
  // The path is passed without its extension. A spacing of -1 keeps the one stored in the file,
  // here 1.
  int load(const tiny_font& f, int spacing = -1) {
    write_bytes(dir_ + "tiny.font_pc", f.bytes());
    return font_load((dir_ + "tiny").c_str(), nullptr, spacing);
  }
  scratch_dir scratch_;
  // Bound to a member of scratch_, which therefore has to be declared before it.
  const std::string& dir_ = scratch_.path;
};

struct lookup {
  int glyph;
  float width, advance;
};

lookup look(uint32_t ch, uint32_t next, int index) {
  // Zeroed, so that an output the lookup leaves alone doesn't read as a random number.
  lookup r{};
  r.glyph = font_glyph_lookup(ch, next, &r.width, &r.advance, index);
  return r;
}

void expect_lookup(uint32_t ch, uint32_t next, int index, int glyph, float width, float advance) {
  lookup r = look(ch, next, index);
  EXPECT_EQ(r.glyph, glyph) << char(ch) << char(next);
  EXPECT_EQ(r.width, width) << char(ch) << char(next);
  EXPECT_EQ(r.advance, advance) << char(ch) << char(next);
  // The interface's form of the same lookup agrees on every case.
  float char_advance = -99;
  // Values no case expects, so both outputs must have been written, even for a missing font.
  int char_glyph = -99;
  EXPECT_EQ(font_char_advance(ch, next, &char_advance, &char_glyph, index), glyph);
  EXPECT_EQ(char_glyph, glyph);
  EXPECT_EQ(char_advance, advance);
}

TEST_F(fonts, glyph_advance_adds_spacing_and_kerning_with_the_next_character) {
  int f = load(tiny_font{});
  ASSERT_EQ(f, 0) << thread_scratch_text();
  // No file was written under the upper-case name; the hit comes from comparing names without
  // regard to case.
  EXPECT_EQ(font_load((dir_ + "TINY").c_str(), nullptr, -1), f);  // loaded once
  const font* rec = font_get(f);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(font_get(-1), rec);  // the first font is current
  EXPECT_EQ(rec->bitmap, bitmap_find_or_create("tiny.tga"));
  EXPECT_EQ(rec->glyph_flags[1], FONT_GLYPH_NO_BREAK_BEFORE);
  // A before B advances 5 + 1 - 2 = 4, and B before A 6 + 1 + 1 = 8. Without a pair it is width
  // plus spacing, as in 6 for A alone. A character without a glyph gets the default advance 4,
  // with no spacing added.
  expect_lookup('A', 'B', f, 0, 5, 4);
  expect_lookup('A', 0, f, 0, 5, 6);
  expect_lookup('A', '\n', f, 0, 5, 6);
  expect_lookup('B', 'A', f, 1, 6, 8);
  expect_lookup('B', 'B', -1, 1, 6, 7);
  expect_lookup('C', 0, f, -1, 0, 4);  // absent in the source font
  expect_lookup('Z', 0, f, -1, 0, 4);
  expect_lookup(' ', 0, f, -1, 0, 4);
  expect_lookup('A', 0, 3, -1, 0, 0);  // no such font
}

TEST_F(fonts, scaled_aliases_multiply_widths_and_are_limited_to_six) {
  int f = load(tiny_font{});
  ASSERT_EQ(f, 0);
  int big = font_scaled(f, 2.0f);
  // Aliases are numbered downwards from -2, since -1 already stands for the current font. Asking
  // again for the same font and scale returns the existing alias.
  EXPECT_EQ(big, -2);
  EXPECT_EQ(font_scaled(f, 2.0f), big);
  EXPECT_EQ(font_get(big), font_get(f));
  EXPECT_EQ(font_get_scale(big), 2.0f);
  EXPECT_EQ(font_get_scale(f), 1.0f);
  expect_lookup('A', 'B', big, 0, 10, 8);
  expect_lookup('Z', 0, big, -1, 0, 8);
  float w = 0, h = 0;
  // The first line is 4 + 7 = 11 and the second 7, so the width is 11 x 2 = 22. The height is (10
  // + 12) x 2 = 44.
  font_measure(&w, &h, "AB\nB", -1, big, false);
  EXPECT_EQ(w, 22);
  EXPECT_EQ(h, 44);

  // Returns the font's own line height, 10 and not 20, even for an alias of scale 2. The scale is
  // still in force for index -1.
  EXPECT_EQ(font_set_current(big), 10);
  EXPECT_EQ(font_get_scale(-1), 2.0f);
  // Scales 4 to 8 take the remaining places, -3 to -7; the next request finds the table full.
  for (int i = 1; i < FONT_ALIAS_MAX; ++i) EXPECT_EQ(font_scaled(f, 3.0f + i), -2 - i);
  EXPECT_EQ(font_scaled(f, 9.0f), -1);
  EXPECT_EQ(font_scaled(big, 3.0f), -1);
  EXPECT_EQ(font_scaled(7, 3.0f), -1);
  font_scaled_clear();
  EXPECT_EQ(font_get(big), nullptr);
  EXPECT_EQ(font_get_scale(big), 1.0f);
  EXPECT_EQ(font_set_current(f), 10);
  // An index without a font answers 16 and leaves the current font as it was.
  EXPECT_EQ(font_set_current(5), 16);
  EXPECT_EQ(font_get(-1), font_get(f));
}

TEST_F(fonts, measure_takes_the_widest_line_and_counts_line_feeds) {
  // With spacing 3, A advances 8 and B 9 before kerning. Height is 10 for the first line and 12
  // for each line feed, so two line feeds alone give 34 and an empty text still gives 10.
  ASSERT_EQ(load(tiny_font{}, 3), 0);  // spacing override 3 (file says 1)
  struct row {
    const char* text;
    int length;
    bool stop;
    float width, height;
  } rows[] = {
      {"AB\nBAB", -1, false, 10 + 6 + 9, 22},                           // B-A 6 + 3 + 1, A-B 5 + 3 - 2, B 6 + 3
      {"AB\nBAB", -1, true, 6 + 9, 10},       {"AB", 1, false, 8, 10},  // the length also ends kerning
      {"A\tZ", -1, false, 8 + 4, 10},         {"\n\n", -1, false, 0, 34}, {"", -1, false, 0, 10},
  };
  for (const row& r : rows) {
    float w = -1, h = -1;
    font_measure(&w, &h, r.text, r.length, 0, r.stop);
    EXPECT_EQ(w, r.width) << r.text;
    EXPECT_EQ(h, r.height) << r.text;
    // The wide form must agree on each row; the texts are ASCII, so widening each char is enough.
    std::u16string wide(r.text, r.text + strlen(r.text));
    font_measure_wide(&w, &h, wide.c_str(), r.length, 0, r.stop);
    EXPECT_EQ(w, r.width) << r.text;
    EXPECT_EQ(h, r.height) << r.text;
  }
  float w = -1, h = -1;
  font_measure(&w, &h, nullptr, -1, 0, false);
  // Both started at -1, so a sum of 0 means they were written. No text and no such font measure 0
  // x 0, unlike the empty text.
  EXPECT_EQ(w + h, 0);
  font_measure(&w, &h, "A", -1, 9, false);
  EXPECT_EQ(w + h, 0);
}

TEST_F(fonts, damaged_fonts_are_refused_naming_the_file) {
  using bytes_fn = void (*)(std::vector<uint8_t>&);
  using font_fn = void (*)(tiny_font&);
  // A case either changes the font before it is written, giving a well-formed file with bad
  // values, or patches the finished bytes, for example a glyph count of 4 where three are stored.
  struct damage {
    const char* what;
    font_fn on_font;
    bytes_fn on_bytes;
  } cases[] = {
      {"truncated", nullptr, [](auto& b) { b.erase(b.begin() + 30, b.end()); }},
      {"wrong magic", nullptr, [](auto& b) { b[1] = 'X'; }},
      {"wrong version", nullptr, [](auto& b) { put_u16(b, 4, 7); }},
      {"glyph count past the end", nullptr, [](auto& b) { put_u16(b, 18, 4); }},
      {"kerning count past the end", nullptr, [](auto& b) { put_u32(b, 20, 3); }},
      {"unterminated page name", nullptr, [](auto& b) { memset(&b[24], 'p', FONT_NAME_SIZE); }},
      {"zero line height", [](tiny_font& f) { f.line_height = 0; }, nullptr},
      {"kerning out of order", [](tiny_font& f) { std::swap(f.kerning[0], f.kerning[1]); }, nullptr},
      {"glyph right of its page", [](tiny_font& f) { f.glyph_x[1] = 27; }, nullptr},
      {"glyph below its page", [](tiny_font& f) { f.line_height = 11; }, nullptr},
      {"negative glyph position", [](tiny_font& f) { f.glyph_y[0] = -1; }, nullptr},
      {"glyph page not in the container", [](tiny_font& f) { f.page = "other.tga"; }, nullptr},
  };
  for (const damage& d : cases) {
    // Built anew for each case, so one kind of damage can't hide behind another.
    tiny_font f;
    if (d.on_font) d.on_font(f);
    std::vector<uint8_t> bytes = f.bytes();
    if (d.on_bytes) d.on_bytes(bytes);
    write_bytes(dir_ + "tiny.font_pc", bytes);
    EXPECT_EQ(font_load((dir_ + "tiny").c_str(), nullptr, -1), -1) << d.what;
    EXPECT_NE(strstr(thread_scratch_text(), "tiny.font_pc"), nullptr) << d.what << ": " << thread_scratch_text();
    // A refused font must not leave its page container registered.
    EXPECT_FALSE(peg_is_registered("tiny")) << d.what;
    EXPECT_EQ(font_get(-1), nullptr);
  }
  EXPECT_EQ(font_load((dir_ + "absent").c_str(), nullptr, -1), -1);
  EXPECT_NE(strstr(thread_scratch_text(), "absent.font_pc"), nullptr) << thread_scratch_text();
}

}  // namespace
