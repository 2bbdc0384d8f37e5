/*
 * Decodes single 4 x 4 blocks into 16 RGBA texels. A colour block yields two 5-6-5 endpoints,
 * which are expanded to a four-entry palette that 2-bit indices select from. DXT3 and DXT5 keep
 * their alpha in the first 8 bytes and colour in the last 8, and the alpha pass overwrites what
 * the colour pass wrote. No state is kept, and walking the blocks of a level is left to the
 * caller.
 */
#include "base/peg_dxt.h"

#include "base/peg.h"

namespace {

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t read_u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// (wa * a + wb * b) / (wa + wb), rounded to nearest.
uint8_t blend(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
  // Adding half the total before dividing rounds to nearest: 255 and 0 weighted 1 to 1 give 256 /
  // 2 = 128.
  uint32_t total = wa + wb;
  return static_cast<uint8_t>((wa * a + wb * b + total / 2) / total);
}

// Fills the colour of all 16 texels from a colour block; alpha comes from the palette.
void decode_colour(const uint8_t* block, bool allow_three_colours, uint8_t* rgba) {
  uint16_t c0 = read_u16(block), c1 = read_u16(block + 2);
  uint8_t palette[4][4];
  // The endpoint order selects the mode, and only DXT1 allows three colours. The raw 16-bit values
  // are compared, not the expanded channels.
  dxt_colour_palette(c0, c1, !allow_three_colours || c0 > c1, palette);
  uint32_t indices = read_u32(block + 4);
  for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) {
    const uint8_t* c = palette[(indices >> (2 * i)) & 3];
    for (int k = 0; k < 4; ++k) rgba[4 * i + k] = c[k];
  }
}

// 4-bit alphas, texel 0 in the low nibble of the first byte.
void decode_explicit_alpha(const uint8_t* block, uint8_t* rgba) {
  for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) {
    uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
    // 17 spreads 4 bits evenly over a byte: 0 stays 0, 8 becomes 136 and 15 becomes 255.
    rgba[4 * i + 3] = static_cast<uint8_t>(nibble * 17);
  }
}

// Two endpoint bytes, then 48 bits of 3-bit indices, texel 0 in the lowest bits.
void decode_interpolated_alpha(const uint8_t* block, uint8_t* rgba) {
  uint8_t palette[8];
  dxt_alpha_palette(block[0], block[1], palette);
  uint64_t indices = 0;
  // Joined into one 64-bit value because 3-bit indices cross byte borders; texel 2 uses bits 6 to
  // 8.
  for (int k = 0; k < 6; ++k) indices |= uint64_t{block[2 + k]} << (8 * k);
  for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) rgba[4 * i + 3] = palette[(indices >> (3 * i)) & 7];
}

}  // namespace

uint32_t dxt_block_size(uint16_t format) {
  switch (format) {
    case PEG_FORMAT_DXT1: return 8;
    case PEG_FORMAT_DXT3:
    case PEG_FORMAT_DXT5: return 16;
    default: return 0;
  }
}

void dxt_expand_565(uint16_t colour, uint8_t rgb[3]) {
  uint32_t r = (colour >> 11) & 31, g = (colour >> 5) & 63, b = colour & 31;
  // A 5-bit 16 becomes 128 | 4 = 132, and 31 becomes 248 | 7 = 255.
  rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
  rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
  rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

void dxt_colour_palette(uint16_t colour0, uint16_t colour1, bool four_colours, uint8_t palette[4][4]) {
  dxt_expand_565(colour0, palette[0]);
  dxt_expand_565(colour1, palette[1]);
  for (int k = 0; k < 3; ++k) {
    uint8_t a = palette[0][k], b = palette[1][k];
    palette[2][k] = four_colours ? blend(a, b, 2, 1) : blend(a, b, 1, 1);
    palette[3][k] = four_colours ? blend(a, b, 1, 2) : 0;
  }
  palette[0][3] = palette[1][3] = palette[2][3] = 255;
  palette[3][3] = four_colours ? 255 : 0;
}

void dxt_alpha_palette(uint8_t alpha0, uint8_t alpha1, uint8_t palette[8]) {
  palette[0] = alpha0;
  palette[1] = alpha1;
  // Equal endpoints take the short form. With 255 and 0 there are 7 steps and entry 2 is (6 * 255
  // + 3) / 7 = 219; with 0 and 255 there are 5 steps and entry 2 is 51.
  uint32_t steps = alpha0 > alpha1 ? 7 : 5;
  for (uint32_t i = 1; i < steps; ++i) palette[1 + i] = blend(alpha0, alpha1, steps - i, i);
  if (steps == 5) {
    palette[6] = 0;
    palette[7] = 255;
  }
}

bool dxt_decode_block(uint16_t format, const uint8_t* block, uint8_t rgba[DXT_BLOCK_TEXELS * 4]) {
  switch (format) {
    case PEG_FORMAT_DXT1: decode_colour(block, true, rgba); return true;
    case PEG_FORMAT_DXT3:
      // Colour has to come first, since it also writes an alpha of 255 to each texel.
      decode_colour(block + 8, false, rgba);
      decode_explicit_alpha(block, rgba);
      return true;
    case PEG_FORMAT_DXT5:
      decode_colour(block + 8, false, rgba);
      decode_interpolated_alpha(block, rgba);
      return true;
    default: return false;
  }
}
