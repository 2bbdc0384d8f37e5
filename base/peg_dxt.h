#pragma once
// Block-compressed texels (DXT1, DXT3, DXT5). A level is a grid of 4 x 4 texel blocks, left to right
// within a block row and block rows top to bottom; blocks past the right or bottom edge of an image
// whose sides are not multiples of 4 hold padding texels that are never shown.

#include <cstdint>

constexpr uint32_t DXT_BLOCK_TEXELS = 16;

// Bytes of one block: 8 for DXT1, 16 for DXT3 and DXT5, 0 for any other format.
uint32_t dxt_block_size(uint16_t format);

// A 5-6-5 colour as red, green, blue, with each channel's top bits repeated into its low bits so that
// 0 and the largest value map to 0 and 255.
void dxt_expand_565(uint16_t colour, uint8_t rgb[3]);

// The four colours (red, green, blue, alpha) that the 2-bit indices of a colour block select. With
// `four_colours` the last two are the 2/3 and 1/3 blends; otherwise the third is the midpoint and the
// fourth transparent black.
void dxt_colour_palette(uint16_t colour0, uint16_t colour1, bool four_colours, uint8_t palette[4][4]);

// The eight alphas that the 3-bit indices of an interpolated alpha block select: six blends between
// the endpoints when alpha0 > alpha1, else four blends followed by 0 and 255.
void dxt_alpha_palette(uint8_t alpha0, uint8_t alpha1, uint8_t palette[8]);

// Decodes one block of `format` to 16 texels of red, green, blue, alpha, row by row. DXT1 uses its
// three-colour mode with transparency when colour0 <= colour1; the colour half of DXT3 and DXT5 is
// always read with four colours. False for a format that is not block-compressed.
bool dxt_decode_block(uint16_t format, const uint8_t* block, uint8_t rgba[DXT_BLOCK_TEXELS * 4]);
