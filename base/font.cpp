// Font file (".font_pc"), little-endian:
//   u32 magic "ZFNT", u16 version 1, u16 reserved, i16 line height, i16 line spacing,
//   i16 spacing, i16 default advance, u16 first character, u16 glyph count,
//   u32 kerning pair count, char page[64] (the glyph page's bitmap name, zero-terminated),
//   then per glyph 12 bytes: i32 x, i32 y, u16 width, u8 flags, u8 reserved,
//   then per kerning pair 8 bytes: u16 first, u16 second, i16 amount, u16 reserved,
//   sorted by (first, second) without repeats.
#include "base/font.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/byte_stream.h"
#include "base/message.h"
#include "base/whole_file.h"

namespace {

// A font of -1 marks the slot as free.
struct font_alias {
  int font = -1;
  float scale = 1.0f;
};

// Slots 0 to count - 1 hold loaded fonts. An index of 0 or more names such a slot, -1 names the
// current font, and lower values name aliases: -2 is alias 0, -5 is alias 3. current may itself
// hold an alias index.
struct font_state {
  font fonts[FONT_MAX];
  int count = 0;
  int current = -1;
  font_alias aliases[FONT_ALIAS_MAX];
};

font_state g_fonts;

// Needs glyph_count set; font_parse has already matched it against the file size, so these tables
// are no larger than the data behind them.
bool read_glyphs(byte_reader& r, font& f) {
  f.glyph_x.resize(f.glyph_count);
  f.glyph_y.resize(f.glyph_count);
  f.glyph_width.resize(f.glyph_count);
  f.glyph_flags.resize(f.glyph_count);
  for (size_t i = 0; i < f.glyph_count; ++i) {
    f.glyph_x[i] = r.i32();
    f.glyph_y[i] = r.i32();
    f.glyph_width[i] = r.u16();
    f.glyph_flags[i] = r.u8();
    r.u8();
  }
  return r.ok;
}

// Strict order by first, then second: (65, 86) is less than (65, 87), which is less than (66, 10).
bool pair_less(const font_kerning_pair& a, const font_kerning_pair& b) {
  return a.first != b.first ? a.first < b.first : a.second < b.second;
}

bool read_kerning(byte_reader& r, font& f, uint32_t count) {
  f.kerning.resize(count);
  for (size_t i = 0; i < count; ++i) {
    font_kerning_pair& k = f.kerning[i];
    k.first = r.u16();
    k.second = r.u16();
    k.amount = r.i16();
    r.u16();
    // The binary search in kerning_amount depends on this order. Equal pairs are not less than
    // each other, so a repeat fails too.
    if (i > 0 && !pair_less(f.kerning[i - 1], k)) return false;
  }
  return r.ok;
}

// Every glyph cell lies inside the page.
bool glyphs_inside(const char* file_name, const font& f, int page_width, int page_height) {
  for (size_t i = 0; i < f.glyph_count; ++i) {
    // Widened to 64 bits because a file's x near the int32 maximum plus the glyph width would
    // overflow an int.
    int64_t x = f.glyph_x[i], y = f.glyph_y[i];
    // A cell may touch the page edge: on a page 256 wide, x 250 with width 6 passes and x 251 does
    // not.
    if (x < 0 || y < 0 || x + f.glyph_width[i] > page_width || y + f.line_height > page_height) {
      msg_set("%s: glyph %zu (%lld, %lld, %u x %d) outside its %d x %d page", file_name, i, static_cast<long long>(x),
              static_cast<long long>(y), f.glyph_width[i], f.line_height, page_width, page_height);
      return false;
    }
  }
  return true;
}

// Binary search over the half-open range [lo, hi); a pair that is not listed gives 0, no
// adjustment.
int kerning_amount(const font& f, uint32_t first, uint32_t second) {
  size_t lo = 0, hi = f.kerning.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const font_kerning_pair& k = f.kerning[mid];
    if (k.first == first && k.second == second) return k.amount;
    if (k.first < first || (k.first == first && k.second < second)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return 0;
}

bool kerning_count_ok(const char* file_name, uint32_t count) {
  if (count <= FONT_MAX_KERNING) return true;
  msg_set("%s: %u kerning pairs, at most %u", file_name, count, FONT_MAX_KERNING);
  return false;
}

// The size a font file's header states (its counts within the format's limits).
uint64_t stated_font_size(const char* file_name, const uint8_t* header, size_t size, uint64_t, void*) {
  byte_reader r(header, size);
  uint32_t magic = r.u32();
  uint16_t version = r.u16();
  // Steps over the reserved field, four metrics and the first character: 2 + 8 + 2 bytes.
  r.skip(12);
  uint16_t glyph_count = r.u16();
  uint32_t kerning_count = r.u32();
  if (!check_file_header(file_name, "font", r.ok, magic, FONT_MAGIC, version, FONT_VERSION)) return WHOLE_FILE_REFUSED;
  if (!kerning_count_ok(file_name, kerning_count)) return WHOLE_FILE_REFUSED;
  // For 95 glyphs and 10 pairs this is 88 + 95 * 12 + 10 * 8 = 1308 bytes.
  return FONT_HEADER_SIZE + uint64_t{glyph_count} * FONT_GLYPH_SIZE + uint64_t{kerning_count} * FONT_KERNING_SIZE;
}

// Both slash kinds separate, so "ui\hud/small" gives "small"; the result points into path.
const char* base_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

// Adds up advances line by line and keeps the widest line. Advances arrive already scaled, so only
// the height is multiplied by the scale at the end. Empty text still measures one line height;
// null text or an unknown font measures 0 by 0.
template <typename char_t>
void measure(float* width, float* height, const char_t* text, int length, int index, bool stop_at_line_end) {
  *width = 0.0f;
  *height = 0.0f;
  const font* f = font_get(index);
  if (!text || !f) return;
  float scale = font_get_scale(index);
  float line = 0.0f, widest = 0.0f;
  int line_feeds = 0;
  // A negative length means the text runs to its terminating zero; a zero also ends the text
  // before a given length.
  size_t end = length < 0 ? SIZE_MAX : static_cast<size_t>(length);
  for (size_t i = 0; i < end && text[i]; ++i) {
    // Without the unsigned step a char of 0xE9 could sign-extend to 0xFFFFFFE9 instead of 233 and
    // miss its glyph.
    uint32_t c = static_cast<std::make_unsigned_t<char_t>>(text[i]);
    if (c == '\n') {
      if (stop_at_line_end) break;
      widest = line > widest ? line : widest;
      line = 0.0f;
      // With line height 20 and line spacing 22, one line feed makes the height 42 before scaling.
      ++line_feeds;
      continue;
    }
    if (c < 32) continue;
    // The last character gets 0 as its neighbour, which turns kerning off and avoids reading past
    // a given length.
    uint32_t next = i + 1 < end ? static_cast<std::make_unsigned_t<char_t>>(text[i + 1]) : 0;
    float w = 0.0f, advance = 0.0f;
    font_glyph_lookup(c, next, &w, &advance, index);
    line += advance;
  }
  *width = line > widest ? line : widest;
  *height = static_cast<float>(f->line_height + line_feeds * f->line_spacing) * scale;
}

}  // namespace

// Field order and widths must mirror font_parse. Kerning pairs are written in the order given, so
// the caller must have them sorted and free of repeats, or font_parse will refuse the result.
bool font_write(const font& f, const char* page, data_sink& out) {
  size_t n = f.glyph_count;
  if (f.glyph_x.size() != n || f.glyph_y.size() != n || f.glyph_width.size() != n || f.glyph_flags.size() != n ||
      f.kerning.size() > FONT_MAX_KERNING || !page || strlen(page) >= FONT_NAME_SIZE) {
    msg_set("font_write: %s: glyph tables or page name do not fit", f.name);
    return false;
  }
  byte_writer w(out);
  w.u32(FONT_MAGIC);
  w.u16(FONT_VERSION);
  w.u16(0);
  w.i16(f.line_height);
  w.i16(f.line_spacing);
  w.i16(f.spacing);
  w.i16(f.default_advance);
  w.u16(f.first_char);
  w.u16(f.glyph_count);
  w.u32(static_cast<uint32_t>(f.kerning.size()));
  // The zeroed buffer pads the name and, with the length check above, guarantees its terminator.
  char name[FONT_NAME_SIZE] = {};
  memcpy(name, page, strlen(page));
  w.bytes(name, sizeof name);
  for (size_t i = 0; i < n; ++i) {
    w.i32(f.glyph_x[i]);
    w.i32(f.glyph_y[i]);
    w.u16(f.glyph_width[i]);
    w.u8(f.glyph_flags[i]);
    w.u8(0);
  }
  for (const font_kerning_pair& k : f.kerning) {
    w.u16(k.first);
    w.u16(k.second);
    w.i16(k.amount);
    w.u16(0);
  }
  return w.ok;
}

// Resets out before reading, so a failed parse can leave it partly filled; font_load counts the
// slot only after success.
bool font_parse(const char* file_name, const uint8_t* data, size_t size, font& out, char (&page)[FONT_NAME_SIZE]) {
  out = font{};
  byte_reader r(data, size);
  uint32_t magic = r.u32();
  uint16_t version = r.u16();
  r.u16();
  out.line_height = r.i16();
  out.line_spacing = r.i16();
  out.spacing = r.i16();
  out.default_advance = r.i16();
  out.first_char = r.u16();
  out.glyph_count = r.u16();
  uint32_t kerning_count = r.u32();
  r.bytes(page, FONT_NAME_SIZE);
  if (!check_file_header(file_name, "font", r.ok, magic, FONT_MAGIC, version, FONT_VERSION)) return false;
  // Computed in 64 bits because the pair count has not been checked yet, and a large one times its
  // record size would wrap in 32.
  uint64_t expect =
      FONT_HEADER_SIZE + uint64_t{out.glyph_count} * FONT_GLYPH_SIZE + uint64_t{kerning_count} * FONT_KERNING_SIZE;
  if (!kerning_count_ok(file_name, kerning_count)) return false;
  if (size != expect) {
    msg_set("%s: %zu bytes, its counts need %llu", file_name, size, static_cast<unsigned long long>(expect));
    return false;
  }
  // The last character code must fit 16 bits: first character 32 allows at most 65504 glyphs. The
  // page name must be terminated and not empty.
  if (out.line_height <= 0 || out.glyph_count == 0 || uint32_t{out.first_char} + out.glyph_count > 0x10000 ||
      !memchr(page, 0, FONT_NAME_SIZE) || !page[0]) {
    msg_set("%s: bad header", file_name);
    return false;
  }
  if (!read_glyphs(r, out) || !read_kerning(r, out, kerning_count)) {
    msg_set("%s: kerning pairs out of order", file_name);
    return false;
  }
  return true;
}

// Parses into the first unused slot, makes sure the glyph page is loaded, then checks the cells
// against the page's real size. Raising count is the last step, so on any failure the slot stays
// unused.
int font_load(const char* name, void*, int spacing_override) {
  if (!name || !name[0]) {
    msg_set("font_load: no font name");
    return -1;
  }
  const char* short_name = base_name(name);
  for (int i = 0; i < g_fonts.count; ++i) {
    // Matching ignores directory and case. A font already loaded is returned as it is, and
    // spacing_override has no effect on it.
    if (strcasecmp(g_fonts.fonts[i].name, short_name) == 0) return i;
  }
  if (g_fonts.count == FONT_MAX || strlen(short_name) >= FONT_NAME_SIZE) {
    msg_set("font_load: cannot add font '%s' (%d of %d loaded)", name, g_fonts.count, FONT_MAX);
    return -1;
  }
  std::string file = std::string(name) + ".font_pc";
  std::vector<uint8_t> bytes;
  font& f = g_fonts.fonts[g_fonts.count];
  char page[FONT_NAME_SIZE];
  if (!read_stated_file(file.c_str(), FONT_HEADER_SIZE, stated_font_size, nullptr, bytes) ||
      !font_parse(file.c_str(), bytes.data(), bytes.size(), f, page)) {
    return -1;
  }
  // Remembers whether this call loads the page, so that the failure path releases only what it
  // loaded itself.
  bool own_page = !peg_is_registered(name);
  if (own_page && !peg_load(name, nullptr, 0)) return -1;
  f.bitmap = bitmap_find_or_create(page);
  int page_width = 0, page_height = 0;
  if (!bitmap_get_size(f.bitmap, &page_width, &page_height)) {
    msg_set("%s: glyph page '%s' is not loaded", file.c_str(), page);
  } else if (glyphs_inside(file.c_str(), f, page_width, page_height)) {
    snprintf(f.name, FONT_NAME_SIZE, "%s", short_name);
    // A negative override keeps the spacing from the file; 0 is a real value.
    if (spacing_override >= 0) f.spacing = static_cast<int16_t>(spacing_override);
    if (g_fonts.current < 0) g_fonts.current = g_fonts.count;
    return g_fonts.count++;
  }
  f = font{};
  if (own_page) peg_release(name);
  return -1;
}

void font_unload_all() {
  for (font& f : g_fonts.fonts) f = font{};
  g_fonts.count = 0;
  g_fonts.current = -1;
  // Aliases hold slot numbers, so one left behind would scale whichever font is loaded into that
  // slot next.
  font_scaled_clear();
}

const font* font_get(int index) {
  // Must come before the alias test, since the current index may be an alias.
  if (index == -1) index = g_fonts.current;
  if (index < -1) {
    int alias = -2 - index;
    index = alias < FONT_ALIAS_MAX ? g_fonts.aliases[alias].font : -1;
  }
  // A free alias slot yields -1 and ends here as null.
  return index >= 0 && index < g_fonts.count ? &g_fonts.fonts[index] : nullptr;
}

float font_get_scale(int index) {
  if (index == -1) index = g_fonts.current;
  int alias = -2 - index;
  if (index < -1 && alias < FONT_ALIAS_MAX && g_fonts.aliases[alias].font >= 0) return g_fonts.aliases[alias].scale;
  return 1.0f;
}

// Only a real font can be scaled; an alias index, even as the current font, gives -1.
int font_scaled(int index, float scale) {
  if (index == -1) index = g_fonts.current;
  if (index < 0 || index >= g_fonts.count) return -1;
  int free_slot = -1;
  for (int i = 0; i < FONT_ALIAS_MAX; ++i) {
    const font_alias& a = g_fonts.aliases[i];
    // The scan goes on past a free slot, so an equal font and scale always gets its existing index
    // back. Scales are compared exactly.
    if (a.font == index && a.scale == scale) return -2 - i;
    if (a.font < 0 && free_slot < 0) free_slot = i;
  }
  if (free_slot < 0) return -1;
  g_fonts.aliases[free_slot] = {index, scale};
  return -2 - free_slot;
}

void font_scaled_clear() {
  for (font_alias& a : g_fonts.aliases) a = font_alias{};
}

// Returns the line height without any alias scale. For -1 or an unknown index the current font
// stays and the result is 16.
int font_set_current(int index) {
  const font* f = index == -1 ? nullptr : font_get(index);
  if (!f) return 16;
  g_fonts.current = index;
  return f->line_height;
}

// Returns the glyph's index in the font's tables, or -1 when there is none. A character the font
// lacks has zero width but still advances by the default amount.
int font_glyph_lookup(uint32_t ch, uint32_t next, float* width, float* advance, int index) {
  *width = 0.0f;
  *advance = 0.0f;
  const font* f = font_get(index);
  if (!f) return -1;
  float scale = font_get_scale(index);
  // Wraps to a huge value when ch is below first_char; the test that follows catches that case
  // first.
  uint32_t glyph = ch - f->first_char;
  if (ch < f->first_char || glyph >= f->glyph_count || (f->glyph_flags[glyph] & FONT_GLYPH_ABSENT)) {
    *advance = f->default_advance * scale;
    return -1;
  }
  // Kerning may be negative: width 10, spacing 1 and kerning -2 at scale 2 advance by 18, while
  // the reported width is 20.
  int kern = (next == 0 || next == '\n') ? 0 : kerning_amount(*f, ch, next);
  *width = f->glyph_width[glyph] * scale;
  *advance = static_cast<float>(f->glyph_width[glyph] + f->spacing + kern) * scale;
  return static_cast<int>(glyph);
}

int font_char_advance(uint32_t ch, uint32_t next, float* advance, int* glyph, int index) {
  float width = 0.0f;
  *glyph = font_glyph_lookup(ch, next, &width, advance, index);
  return *glyph;
}

void font_measure(float* width, float* height, const char* text, int length, int index, bool stop_at_line_end) {
  measure(width, height, text, length, index, stop_at_line_end);
}

// Each char16_t unit is looked up as a character of its own, so a surrogate pair counts as two.
void font_measure_wide(float* width, float* height, const char16_t* text, int length, int index,
                       bool stop_at_line_end) {
  measure(width, height, text, length, index, stop_at_line_end);
}
