#pragma once
// Texture format codes 1..28 of the device interface as GL formats, and the layout of the
// caller's texel data (levels one after another, rows from the top).

#include <epoxy/gl.h>

#include <cstdint>

enum gl_format_kind : uint8_t {
  GL_KIND_PLAIN,  // uploaded as given
  GL_KIND_BLOCK,  // 4 x 4 blocks (S3TC)
  GL_KIND_565,    // 16-bit 5-6-5 texels expanded to red, green, blue, alpha bytes
  GL_KIND_DEPTH,  // depth texture
};

struct gl_format {
  GLenum internal = 0;  // 0: the code is not a texture format
  GLenum format = 0;    // pixel-transfer format of the caller's data
  GLenum type = 0;
  uint8_t unit = 0;  // bytes per texel, or per block
  gl_format_kind kind = GL_KIND_PLAIN;
  bool srgb = false;
  bool alpha_only = false;  // one channel read as alpha (swizzled)
  bool renderable = false;  // may be a render texture
  uint16_t block_code = 0;  // block formats: texel format 400, 401 or 402 of the CPU decoder
  GLenum decoded = 0;       // block formats: the internal format of CPU-decoded texels
};

// The GL description of a format code; `internal` is 0 for an unknown code.
gl_format gl_format_of(uint32_t code);

// Bytes of one level of the caller's data, and of one row (a block row for block formats).
uint32_t gl_level_pitch(const gl_format& f, uint32_t width);
uint32_t gl_level_rows(const gl_format& f, uint32_t height);
inline uint32_t gl_level_size(const gl_format& f, uint32_t width, uint32_t height) {
  return gl_level_pitch(f, width) * gl_level_rows(f, height);
}
inline uint32_t gl_mip(uint32_t size, uint32_t level) { return size >> level ? size >> level : 1; }

// 5-6-5 texels to red, green, blue, alpha: red (t >> 8) & 0xF8, green (t >> 5) x 4, blue t x 8.
void gl_expand_565(const uint8_t* src, uint32_t count, uint8_t* rgba);
