#pragma once
// Compresses RGBA texels to DXT1, DXT3 or DXT5 blocks (decoded by base/peg_dxt.h). Endpoints are the
// two texels farthest apart or the corners of the colour box, whichever fits the block better; every
// texel then takes its nearest palette entry. Blocks holding at most two colours (and two alphas)
// come back exactly when those colours are exact in 5-6-5.

#include <cstdint>

#include "base/byte_stream.h"
#include "base/peg_dxt.h"
#include "tools/png_image.h"

// Encodes 16 texels (red, green, blue, alpha, row by row) into one block of `format`. DXT1 stores
// texels with alpha below 128 as transparent. False for a format that is not block-compressed.
bool dxt_encode_block(uint16_t format, const uint8_t rgba[DXT_BLOCK_TEXELS * 4], uint8_t* block);

// Writes one level of `format` blocks in file order; edge blocks repeat the last column and row.
void dxt_write_level(byte_writer& w, const rgba_image& level, uint16_t format);
