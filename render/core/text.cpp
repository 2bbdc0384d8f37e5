/*
 * Turns strings into textured quads, one batch per call, and keeps a small table of font names.
 * Both draw paths check font, text, state word and bitmap first, then set the font's bitmap as
 * texture, begin a batch with the caller's state word, reserve four vertices per drawn character
 * and flush at the end. The public 2D functions end in the draw_string template, which serves char
 * and char16_t alike. The name table stores checksums, not strings, and its first g_name_count
 * slots are the ones in use.
 */
#include "render/core/text.h"

#include <type_traits>

#include "base/bitmap.h"
#include "base/font.h"
#include "base/hash.h"
#include "render/core/primitive_renderer.h"
#include "render/core/rl_context.h"
#include "render/core/rl_draw_state.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_manager.h"

namespace {

constexpr uint32_t LINE_FEED = 10;

// Two names with the same checksum cannot be told apart; a lookup yields the slot added first.
struct font_name_slot {
  uint32_t checksum;
  int32_t font_index;
};
font_name_slot g_names[RL_FONT_NAME_SLOTS];
int32_t g_name_count = 0;

rl_renderer* renderer() { return rl_renderer::instance(); }

uint32_t current_color() {
  rl_state_manager* s = rl_context_state_manager();
  return s != nullptr ? rl_draw_vertex_color(s->draw_color) : 0;
}

void measure(float* width, const char* text, int32_t index) {
  float height = 0.0f;
  font_measure(width, &height, text, -1, index, true);
}
void measure(float* width, const char16_t* text, int32_t index) {
  float height = 0.0f;
  font_measure_wide(width, &height, text, -1, index, true);
}

template <typename C>
float centre_x(const C* text, float scale, int32_t index) {
  rl_device* device = nullptr;
  if (!rl_context_get_device(&device)) return 0.0f;
  float width = 0.0f;
  measure(&width, text, index);
  // A device 800 wide and a text measured at 100 with scale 2 give (800 - 200) * 0.5 = 300; text
  // wider than the device gives a negative x.
  return (float(device->width()) - width * scale) * 0.5f;
}

template <typename C>
uint32_t code(C c) {
  // A plain char can be signed: byte 0xE9 would then widen to 0xFFFFFFE9, but through the unsigned
  // type it becomes 233.
  return static_cast<std::make_unsigned_t<C>>(c);
}

template <typename C>
void draw_string(float x, float y, const C* text, float scale, bool centre, int32_t index, const rl_state_word* word) {
  const font* f = font_get(index);
  if (f == nullptr || text == nullptr || text[0] == 0 || word == nullptr) return;
  int w = 0, h = 0;
  // The sizes are divisors below, so a bitmap without a positive size ends the call before the
  // draw texture is changed.
  if (!bitmap_get_size(f->bitmap, &w, &h) || w <= 0 || h <= 0) return;
  float pen_x = centre ? centre_x(text, scale, index) : x, pen_y = y;
  rl_draw_set_texture(f->bitmap);
  uint32_t color = current_color();
  const float tex_width = float(w), tex_height = float(h), fs = font_get_scale(index), line_h = float(f->line_height);
  const float half_u = 0.5f / tex_width, half_v = 0.5f / tex_height;
  rl_prim_begin(word, 5);
  for (const C* at = text; *at != 0; ++at) {
    uint32_t ch = code(*at);
    if (ch == LINE_FEED) {
      pen_y += fs * line_h * scale;
      // The rest of the text is measured afresh, so each line gets its own centre.
      pen_x = centre ? centre_x(at + 1, scale, index) : x;
      continue;
    }
    if (ch < 32) continue;
    uint32_t next = code(at[1]);
    float width = 0.0f, advance = 0.0f;
    // A line feed is passed as 0, just as the end of the text is, so the last glyph of a line is
    // looked up like the last of the string.
    int glyph = font_glyph_lookup(ch, next == LINE_FEED ? 0 : next, &width, &advance, index);
    float gx = glyph >= 0 ? float(f->glyph_x[size_t(glyph)]) : 0.0f;
    float gy = glyph >= 0 ? float(f->glyph_y[size_t(glyph)]) : 0.0f;
    float u_l = gx / tex_width + half_u, v_t = gy / tex_height + half_v;
    // width carries the font scale, so it is divided out to get texels. With a bitmap 256 wide,
    // glyph_x 64, width 16 and fs 2, u_l is 64.5 / 256 and u_r is 72 / 256: the half texel added
    // on the left is taken off again on the right.
    float u_r = (width / fs) / tex_width + u_l - half_u, v_b = line_h / tex_height + v_t - half_v;
    auto* v = static_cast<rl_vertex_2d*>(rl_prim_reserve(renderer(), 4));
    if (v == nullptr) break;  // no room: the rest of the string is not drawn
    const float right = pen_x + width * scale, bottom = pen_y + line_h * scale;
    v[0] = {right, pen_y, 0, 0, u_r, v_t, color};
    v[1] = {right, bottom, 0, 0, u_r, v_b, color};
    v[2] = {pen_x, pen_y, 0, 0, u_l, v_t, color};
    v[3] = {pen_x, bottom, 0, 0, u_l, v_b, color};
    pen_x += advance * scale;
  }
  rl_prim_flush(renderer());
}

rl_state_word default_2d() { return rl_render_state_pack(RL_STATE_DESCS[RL_STATE_DESC_2D_DEFAULT]); }

}  // namespace

void rl_draw_string(float x, float y, const char* text, float scale, bool centre, int32_t font_index,
                    const rl_state_word* word) {
  draw_string(x, y, text, scale, centre, font_index, word);
}

void rl_draw_string_wide(float x, float y, const char16_t* text, float scale, bool centre, int32_t font_index,
                         const rl_state_word* word) {
  draw_string(x, y, text, scale, centre, font_index, word);
}

void rl_draw_text(int32_t x, int32_t y, const char* text, int32_t font_index) {
  rl_draw_text_scaled(x, y, text, 1.0f, font_index);
}

void rl_draw_text_scaled(int32_t x, int32_t y, const char* text, float scale, int32_t font_index) {
  rl_state_word word = default_2d();
  rl_draw_string(float(x), float(y), text, scale, x == RL_TEXT_CENTRE, font_index, &word);
}

void rl_draw_text_scaled_wide(int32_t x, int32_t y, const char16_t* text, float scale, int32_t font_index) {
  rl_state_word word = default_2d();
  rl_draw_string_wide(float(x), float(y), text, scale, x == RL_TEXT_CENTRE, font_index, &word);
}

float rl_text_centre_x(const char* text, float scale, int32_t font_index) { return centre_x(text, scale, font_index); }

float rl_text_centre_x_wide(const char16_t* text, float scale, int32_t font_index) {
  return centre_x(text, scale, font_index);
}

void rl_draw_string_3d(const vector3& origin, const matrix33& orientation, float scale, const char* text,
                       const rl_state_word* word) {
  const font* f = font_get(-1);
  if (f == nullptr || text == nullptr || text[0] == 0 || word == nullptr) return;
  int w = 0, h = 0;
  if (!bitmap_get_size(f->bitmap, &w, &h) || w <= 0 || h <= 0) return;
  const float tex_width = float(w), tex_height = float(h), line_h = float(f->line_height);
  // The quad reaches half a line above and half below the pen: a line height of 20 at scale 0.1
  // gives 1 times the up row each way.
  const vector3 half = orientation.up * (line_h * 0.5f * scale);
  rl_draw_set_texture(f->bitmap);
  uint32_t color = current_color();
  rl_prim_begin(word, 7);
  vector3 pen = origin;
  int32_t lines = 0;
  for (const char* at = text; *at != 0; ++at) {
    uint32_t ch = code(*at);
    if (ch == LINE_FEED) {
      ++lines;
      // Counted from the origin and not from the last pen, which also brings the pen back to the
      // start of the line.
      pen = origin - orientation.up * (float(lines) * float(f->line_spacing) * scale);
      continue;
    }
    uint32_t next = code(at[1]);
    float width = 0.0f, advance = 0.0f;
    int glyph = font_glyph_lookup(ch, next == LINE_FEED ? 0 : next, &width, &advance, -1);
    // Unlike the 2D path, a character without a glyph takes no quad and does not move the pen.
    if (glyph < 0) continue;
    float u_l = float(f->glyph_x[size_t(glyph)]) / tex_width, v_t = float(f->glyph_y[size_t(glyph)]) / tex_height;
    float u_r = width / tex_width + u_l, v_b = line_h / tex_height + v_t;
    vector3 r = orientation.right * (width * scale);
    auto* v = static_cast<rl_vertex_3d*>(rl_prim_reserve(renderer(), 4));
    if (v == nullptr) break;
    const vector3 corners[4] = {pen + half, pen + half + r, pen - half, pen - half + r};
    // These rows must stay in the order of corners: top left, top right, bottom left, bottom
    // right.
    const float uv[4][2] = {{u_l, v_t}, {u_r, v_t}, {u_l, v_b}, {u_r, v_b}};
    for (int i = 0; i < 4; ++i) v[i] = {corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1], color};
    pen += orientation.right * (advance * scale);
  }
  rl_prim_flush(renderer());
}

void rl_draw_string_3d_solid(const vector3& origin, const matrix33& orientation, float scale, const char* text) {
  rl_state_word word = default_2d();
  rl_draw_string_3d(origin, orientation, scale, text, &word);
}

int32_t rl_font_load(const char* name) {
  int index = font_load(name, nullptr, -1);
  return index < 0 ? -1 : index;
}

void rl_font_names_clear() {
  for (int32_t i = 0; i < g_name_count; ++i) g_names[i] = {checksum_stri("").value, -1};
  g_name_count = 0;
}

int32_t rl_font_name_add(const char* name, int32_t font_index) {
  if (name == nullptr || g_name_count + 1 >= RL_FONT_NAME_SLOTS) return -1;
  // The entry goes in at the old count, which is also the result. A repeated name gets a second
  // slot, but rl_font_name_find keeps returning the first.
  g_names[g_name_count] = {checksum_stri(name).value, font_index};
  return g_name_count++;
}

int32_t rl_font_name_find(const char* name) {
  if (name == nullptr) return -1;
  uint32_t sum = checksum_stri(name).value;
  // Only the slots in use: a cleared slot keeps the empty name's checksum but names nothing.
  for (int32_t i = 0; i < g_name_count; ++i) {
    if (g_names[i].checksum == sum) return i;
  }
  return -1;
}

int32_t rl_font_name_index(int32_t slot) { return slot >= 0 && slot < g_name_count ? g_names[slot].font_index : -1; }
