#pragma once
// Bitmap fonts: a font file (".font_pc", layout in docs/formats.md) describes the glyphs of a
// glyph page bitmap kept in a texture container of the same name. A font index selects a font:
// 0 and up a loaded font, -1 the current font, -2 down to -7 a scaled alias of a loaded font.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bitmap.h"
#include "base/byte_stream.h"

constexpr uint32_t FONT_MAGIC = 0x544e465a;  // "ZFNT"
constexpr uint16_t FONT_VERSION = 1;
constexpr int FONT_MAX = 16;
constexpr int FONT_ALIAS_MAX = 6;
constexpr int FONT_NAME_SIZE = 64;
constexpr size_t FONT_HEADER_SIZE = 88;
constexpr size_t FONT_GLYPH_SIZE = 12;
constexpr size_t FONT_KERNING_SIZE = 8;
constexpr uint32_t FONT_MAX_KERNING = 65536;  // kerning pairs of one font

// Glyph flag bits.
constexpr uint8_t FONT_GLYPH_NO_BREAK_AFTER = 1u << 0;
constexpr uint8_t FONT_GLYPH_NO_BREAK_BEFORE = 1u << 1;
constexpr uint8_t FONT_GLYPH_ABSENT = 1u << 7;  // the source font has no such character

struct font_kerning_pair {
  uint16_t first;
  uint16_t second;
  int16_t amount;  // texels added to the first character's advance
};

// A loaded font. Glyph i shows character first_char + i.
struct font {
  char name[FONT_NAME_SIZE] = {};
  int16_t line_spacing = 0;      // step from one line to the next in the measure
  int16_t line_height = 0;       // height of a glyph cell in texels
  bitmap_handle bitmap = -1;     // the glyph page
  std::vector<int32_t> glyph_x;  // top-left texel of each glyph in the page
  std::vector<int32_t> glyph_y;
  std::vector<uint16_t> glyph_width;
  std::vector<uint8_t> glyph_flags;
  uint16_t first_char = 0;
  uint16_t glyph_count = 0;
  std::vector<font_kerning_pair> kerning;  // sorted by (first, second)
  int16_t spacing = 0;                     // added to every glyph width for its advance
  int16_t default_advance = 0;             // advance of a character the font lacks
};

// Loads "NAME.font_pc" and its glyph page container "NAME.cpeg_pc"/".gpeg_pc". A spacing of 0 or
// more replaces the file's spacing; -1 keeps it. The first font loaded becomes the current one.
// Returns the font index, or -1 with a reason naming the file.
// missing: the font's load into the caller's memory pool (records keep their own storage).
int font_load(const char* name, void* pool, int spacing_override);
// Forgets every font and alias (the glyph pages stay registered).
void font_unload_all();
// Writes a font record as a font file (the tool's writer and test fixtures); `page` names the
// glyph page bitmap. False when the record's arrays disagree with its glyph count.
bool font_write(const font& f, const char* page, data_sink& out);
// Parses a font file into `out` (bitmap left -1). False with a reason naming `file_name`.
bool font_parse(const char* file_name, const uint8_t* data, size_t size, font& out, char (&page)[FONT_NAME_SIZE]);

// The record of a font index, or null.
const font* font_get(int index);
// The alias's scale for an existing alias, else 1.
float font_get_scale(int index);
// A negative alias id showing the font at `scale` (an identical alias is reused); -1 when 6
// aliases exist or the index does not name a loaded font.
int font_scaled(int index, float scale);
void font_scaled_clear();
// Makes a font or alias current; returns its line height, 16 when there is none (current
// unchanged).
int font_set_current(int index);

// The glyph number of a character (or -1 when the font lacks it), with its width and advance
// times the font's scale. The advance adds the spacing and the kerning with the next character
// (none when that is 0 or a line feed); a missing character has width 0 and the default advance.
int font_glyph_lookup(uint32_t ch, uint32_t next, float* width, float* advance, int index);
// The same lookup in the interface's form: the glyph number (also stored in `glyph`) with the
// scaled advance; -1 in both when the font lacks the character (advance: the default advance).
int font_char_advance(uint32_t ch, uint32_t next, float* advance, int* glyph, int index);

// Width of the widest line (sum of advances) and the height (line height plus line spacing per
// line feed) of a text, both scaled. A length of -1 measures up to the terminator; with
// `stop_at_line_end` measuring ends at the first line feed. Other characters below 32 count
// nothing, as text drawing skips them. Null text gives 0 and 0.
void font_measure(float* width, float* height, const char* text, int length, int index, bool stop_at_line_end);
void font_measure_wide(float* width, float* height, const char16_t* text, int length, int index, bool stop_at_line_end);
