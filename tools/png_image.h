#pragma once
// PNG files in and out as 8-bit red, green, blue, alpha pixels (libpng).

#include <cstdint>
#include <vector>

struct rgba_image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom, 4 bytes per pixel
};

// The largest image side read: the largest texture side a render device takes.
constexpr uint32_t PNG_MAX_SIDE = 16384;

// False with a reason naming the file; an image with a side over `max_side` is refused before its
// pixels are read or their memory is taken.
bool png_read(const char* path, rgba_image& out, uint32_t max_side = PNG_MAX_SIDE);
bool png_write(const char* path, const rgba_image& image);
