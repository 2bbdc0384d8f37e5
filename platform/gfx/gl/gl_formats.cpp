/*
 * Maps the device's texture format codes to GL descriptions and works out how the caller's texels
 * are laid out. plain and block fill in a gl_format, and gl_format_of picks one by code, patching
 * the few fields that differ. The pitch and row functions read kind and unit from that result, so
 * texel and block formats share one size formula. gl_expand_565 produces the bytes that a
 * GL_KIND_565 description gives as its transfer format.
 */
#include "platform/gfx/gl/gl_formats.h"

namespace {

gl_format plain(GLenum internal, GLenum format, GLenum type, uint8_t unit, bool srgb, bool renderable) {
  gl_format f;
  f.internal = internal;
  f.format = format;
  f.type = type;
  f.unit = unit;
  f.srgb = srgb;
  f.renderable = renderable;
  return f;
}

// Transfer format and type stay 0 because a compressed upload goes by the internal format. decoded
// is the RGBA8 storage, sRGB where the blocks are, used when they are unpacked on the CPU.
gl_format block(GLenum internal, uint8_t unit, bool srgb, uint16_t code) {
  gl_format f = plain(internal, 0, 0, unit, srgb, false);
  f.kind = GL_KIND_BLOCK;
  f.block_code = code;
  f.decoded = srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
  return f;
}

}  // namespace

gl_format gl_format_of(uint32_t code) {
  gl_format f;
  switch (code) {
    case 1: return block(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 8, true, 400);
    case 2: return block(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, false, 400);
    case 3: return block(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 16, true, 401);
    case 4: return block(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16, false, 401);
    case 5: return block(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 16, true, 402);
    case 6: return block(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16, false, 402);
    case 7:
    case 23:
    case 24: return plain(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, true);
    case 8: return plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, true);
    case 9: return plain(GL_RG8_SNORM, GL_RG, GL_BYTE, 2, false, false);
    // Blue, green, red, alpha bytes: GL reads them in that order, the caller's memory stays as it is.
    case 10: return plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, true);
    case 11: return plain(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, true, true);
    case 12:
    case 13:
      // unit is 2, the size of the caller's texel, while format and type describe the 4-byte
      // texels after expansion.
      f = plain(code == 13 ? GL_SRGB8_ALPHA8 : GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 2, code == 13, false);
      f.kind = GL_KIND_565;
      return f;
    case 14:
      f = plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false);
      f.alpha_only = true;
      return f;
    case 15: return plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, true);
    case 16: return plain(GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false, true);
    case 17:
    case 22: return plain(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, true);
    case 18: return plain(GL_RG32F, GL_RG, GL_FLOAT, 8, false, true);
    case 19: return plain(GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false, true);
    case 20:
    case 27: return plain(GL_R32F, GL_RED, GL_FLOAT, 4, false, true);
    case 21: return plain(GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, true);
    case 25:
    case 26:
      f = plain(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, false, true);
      f.kind = GL_KIND_DEPTH;
      return f;
    case 28: return plain(GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, 8, false, false);
    default: return f;
  }
}

uint32_t gl_level_pitch(const gl_format& f, uint32_t width) {
  // A partly covered block takes its full bytes: width 5 at 8 bytes per block gives (5 + 3) / 4 =
  // 2 blocks, 16 bytes.
  if (f.kind == GL_KIND_BLOCK) return ((width + 3) / 4) * f.unit;
  return width * f.unit;
}

uint32_t gl_level_rows(const gl_format& f, uint32_t height) {
  return f.kind == GL_KIND_BLOCK ? (height + 3) / 4 : height;
}

void gl_expand_565(const uint8_t* src, uint32_t count, uint8_t* rgba) {
  for (uint32_t i = 0; i < count; ++i, src += 2, rgba += 4) {
    uint32_t t = static_cast<uint32_t>(src[0] | src[1] << 8);
    rgba[0] = static_cast<uint8_t>((t >> 8) & 0xF8);
    // The cast to 8 bits drops the red bits still above green. Low bits are filled with zeros, so
    // 0xFFFF becomes 248, 252, 248.
    rgba[1] = static_cast<uint8_t>((t >> 5) * 4);
    rgba[2] = static_cast<uint8_t>(t * 8);
    rgba[3] = 255;
  }
}
