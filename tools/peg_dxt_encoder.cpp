/*
 * Encodes RGBA texels into DXT blocks by trying candidate endpoints and keeping those with the
 * least squared error. dxt_write_level cuts a level into blocks of 4 by 4, and dxt_encode_block
 * writes the halves a format needs: colour alone, or alpha followed by colour. The fits measure
 * against the palettes of the endpoints as stored, so the loss from quantising colours to 5-6-5
 * counts in the choice.
 */
#include "tools/peg_dxt_encoder.h"

#include <cstring>

#include "base/peg.h"

namespace {

constexpr uint8_t DXT1_ALPHA_CUT = 128;

uint32_t square(int v) { return static_cast<uint32_t>(v * v); }

uint32_t rgb_distance(const uint8_t* a, const uint8_t* b) {
  return square(a[0] - b[0]) + square(a[1] - b[1]) + square(a[2] - b[2]);
}

// The value of `bits` bits whose expansion (top bits repeated below) is nearest `v`.
uint32_t quantize_channel(uint8_t v, uint32_t bits) {
  uint32_t top = (1u << bits) - 1, best = 0, best_error = 256;
  uint32_t guess = v >> (8 - bits);
  // The neighbours of the truncated value are tried as well, because the expansion repeats the top
  // bits. For 248 in 5 bits the guess 31 expands to 255, while 30 expands to 247 and wins. The
  // shifts suit the 5 and 6 bits used here.
  for (uint32_t q = guess > 0 ? guess - 1 : 0; q <= guess + 1 && q <= top; ++q) {
    uint32_t expanded = (q << (8 - bits)) | (q >> (2 * bits - 8));
    uint32_t error = expanded > v ? expanded - v : v - expanded;
    if (error < best_error) {
      best = q;
      best_error = error;
    }
  }
  return best;
}

uint16_t quantize_565(const uint8_t* rgb) {
  return static_cast<uint16_t>(quantize_channel(rgb[0], 5) << 11 | quantize_channel(rgb[1], 6) << 5 |
                               quantize_channel(rgb[2], 5));
}

struct colour_fit {
  uint16_t c0 = 0, c1 = 0;
  uint32_t indices = 0;
  uint32_t error = UINT32_MAX;
};

// Picks each texel's nearest palette colour for the endpoints; `transparent` texels take index 3 of
// the three-colour palette.
colour_fit fit_colours(const uint8_t* rgba, uint16_t c0, uint16_t c1, bool four_colours, const bool* transparent) {
  uint8_t palette[4][4];
  dxt_colour_palette(c0, c1, four_colours, palette);
  colour_fit fit;
  fit.c0 = c0;
  fit.c1 = c1;
  fit.error = 0;
  // Opaque texels can't pick index 3 in three-colour mode, where it stands for transparent.
  uint32_t choices = four_colours ? 4 : 3;
  for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) {
    uint32_t best = 3, best_error = 0;
    if (!transparent[i]) {
      best_error = UINT32_MAX;
      for (uint32_t k = 0; k < choices; ++k) {
        uint32_t error = rgb_distance(rgba + 4 * i, palette[k]);
        if (error < best_error) {
          best = k;
          best_error = error;
        }
      }
    }
    fit.indices |= best << (2 * i);
    fit.error += best_error;
  }
  return fit;
}

// Candidate endpoints from the opaque texels: the farthest pair, then the colour box corners.
// Returns how many pairs it wrote (0 when every texel is transparent).
int endpoint_candidates(const uint8_t* rgba, const bool* transparent, uint8_t pairs[2][2][3]) {
  uint8_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  int first = -1, second = -1;
  uint32_t widest = 0;
  for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) {
    if (transparent[i]) continue;
    // Both start on the same texel, so a block of one colour, where no distance exceeds 0, still
    // yields a valid pair.
    if (first < 0) first = second = static_cast<int>(i);
    for (int k = 0; k < 3; ++k) {
      lo[k] = rgba[4 * i + k] < lo[k] ? rgba[4 * i + k] : lo[k];
      hi[k] = rgba[4 * i + k] > hi[k] ? rgba[4 * i + k] : hi[k];
    }
    for (uint32_t j = i + 1; j < DXT_BLOCK_TEXELS; ++j) {
      uint32_t d = transparent[j] ? 0 : rgb_distance(rgba + 4 * i, rgba + 4 * j);
      if (d > widest) {
        widest = d;
        first = static_cast<int>(i);
        second = static_cast<int>(j);
      }
    }
  }
  if (first < 0) return 0;
  memcpy(pairs[0][0], rgba + 4 * first, 3);
  memcpy(pairs[0][1], rgba + 4 * second, 3);
  memcpy(pairs[1][0], hi, 3);
  memcpy(pairs[1][1], lo, 3);
  return 2;
}

// Writes the 8-byte colour half. `dxt1` allows the three-colour mode for transparent texels; the
// colour half of DXT3 and DXT5 is always read with four colours.
void encode_colour(const uint8_t* rgba, bool dxt1, uint8_t* out) {
  bool transparent[DXT_BLOCK_TEXELS] = {};
  bool any_transparent = false;
  // The dxt1 test in the loop condition leaves all texels opaque for DXT3 and DXT5, whose alpha
  // sits in the other half.
  for (uint32_t i = 0; dxt1 && i < DXT_BLOCK_TEXELS; ++i) {
    transparent[i] = rgba[4 * i + 3] < DXT1_ALPHA_CUT;
    any_transparent = any_transparent || transparent[i];
  }
  uint8_t pairs[2][2][3];
  int count = endpoint_candidates(rgba, transparent, pairs);
  colour_fit best;
  // With no opaque texel, equal endpoints select the three-colour mode and each texel takes index
  // 3.
  if (count == 0) best = fit_colours(rgba, 0, 0, false, transparent);
  for (int p = 0; p < count; ++p) {
    uint16_t a = quantize_565(pairs[p][0]), b = quantize_565(pairs[p][1]);
    // When both ends quantise to one value, a DXT1 reader sees colour0 <= colour1, so the fit has
    // to use three colours; DXT3 and DXT5 use four regardless.
    uint16_t big = a > b ? a : b, small = a > b ? b : a;
    // Four colours need colour0 > colour1 (DXT3 and DXT5 too, for readers that check the order);
    // DXT1's three-colour mode needs colour0 <= colour1.
    colour_fit fit = any_transparent ? fit_colours(rgba, small, big, false, transparent)
                                     : fit_colours(rgba, big, small, big != small || !dxt1, transparent);
    if (fit.error < best.error) best = fit;
  }
  out[0] = static_cast<uint8_t>(best.c0);
  out[1] = static_cast<uint8_t>(best.c0 >> 8);
  out[2] = static_cast<uint8_t>(best.c1);
  out[3] = static_cast<uint8_t>(best.c1 >> 8);
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint8_t>(best.indices >> (8 * k));
}

void encode_explicit_alpha(const uint8_t* rgba, uint8_t* out) {
  memset(out, 0, 8);
  for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) {
    // Rounds to the nearest of 16 levels 17 apart: 100 gives 108 / 17 = 6, which stands for 102.
    // Even texels take the low nibble.
    uint32_t nibble = (rgba[4 * i + 3] + 8u) / 17u;
    out[i / 2] = static_cast<uint8_t>(out[i / 2] | nibble << (4 * (i % 2)));
  }
}

struct alpha_fit {
  uint8_t a0 = 0, a1 = 0;
  uint64_t indices = 0;
  uint32_t error = UINT32_MAX;
};

// The order of the endpoints picks the mode, as in DXT5: a0 > a1 gives eight interpolated values,
// otherwise six plus 0 and 255. Callers choose the mode by the order they pass.
alpha_fit fit_alphas(const uint8_t* rgba, uint8_t a0, uint8_t a1) {
  uint8_t palette[8];
  dxt_alpha_palette(a0, a1, palette);
  alpha_fit fit{a0, a1, 0, 0};
  for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) {
    uint32_t best = 0, best_error = UINT32_MAX;
    for (uint32_t k = 0; k < 8; ++k) {
      uint32_t error = square(rgba[4 * i + 3] - palette[k]);
      if (error < best_error) {
        best = k;
        best_error = error;
      }
    }
    fit.indices |= uint64_t{best} << (3 * i);
    fit.error += best_error;
  }
  return fit;
}

// Tries eight alphas spanning all texels and six spanning those other than 0 and 255 (which the
// six-value mode holds anyway); keeps the closer fit.
void encode_interpolated_alpha(const uint8_t* rgba, uint8_t* out) {
  uint8_t lo = 255, hi = 0, inner_lo = 255, inner_hi = 0;
  for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) {
    uint8_t a = rgba[4 * i + 3];
    lo = a < lo ? a : lo;
    hi = a > hi ? a : hi;
    if (a != 0 && a != 255) {
      inner_lo = a < inner_lo ? a : inner_lo;
      inner_hi = a > inner_hi ? a : inner_hi;
    }
  }
  // If all alphas are equal, a0 > a1 fails and the block is in six-value mode, yet index 0 still
  // holds the exact value.
  alpha_fit best = fit_alphas(rgba, hi, lo);
  // Skipped when each alpha is 0 or 255, as inner_lo then stays 255 and inner_hi 0. With alphas 0,
  // 100, 110 and 255 the six-value fit is exact, while eight values spread over 0 to 255 miss 100
  // and 110.
  if (inner_lo <= inner_hi) {
    alpha_fit six = fit_alphas(rgba, inner_lo, inner_hi);
    if (six.error < best.error) best = six;
  }
  out[0] = best.a0;
  out[1] = best.a1;
  for (int k = 0; k < 6; ++k) out[2 + k] = static_cast<uint8_t>(best.indices >> (8 * k));
}

}  // namespace

// `block` needs 8 bytes for DXT1 and 16 for DXT3 and DXT5; an unsupported format leaves it
// untouched.
bool dxt_encode_block(uint16_t format, const uint8_t rgba[DXT_BLOCK_TEXELS * 4], uint8_t* block) {
  switch (format) {
    case PEG_FORMAT_DXT1: encode_colour(rgba, true, block); return true;
    case PEG_FORMAT_DXT3:
      encode_explicit_alpha(rgba, block);
      encode_colour(rgba, false, block + 8);
      return true;
    case PEG_FORMAT_DXT5:
      encode_interpolated_alpha(rgba, block);
      encode_colour(rgba, false, block + 8);
      return true;
    default: return false;
  }
}

void dxt_write_level(byte_writer& w, const rgba_image& level, uint16_t format) {
  uint8_t texels[DXT_BLOCK_TEXELS * 4], block[16];
  uint32_t block_size = dxt_block_size(format);
  for (uint32_t by = 0; by < level.height; by += 4) {
    for (uint32_t bx = 0; bx < level.width; bx += 4) {
      for (uint32_t i = 0; i < DXT_BLOCK_TEXELS; ++i) {
        // Clamping fills a partial block: at width 6 the second block reads columns 4, 5, 5, 5. A
        // level smaller than 4 by 4 still takes a full block.
        uint32_t x = bx + i % 4 < level.width ? bx + i % 4 : level.width - 1;
        uint32_t y = by + i / 4 < level.height ? by + i / 4 : level.height - 1;
        memcpy(texels + 4 * i, level.pixels.data() + (size_t{y} * level.width + x) * 4, 4);
      }
      if (dxt_encode_block(format, texels, block)) w.bytes(block, block_size);
    }
  }
}
