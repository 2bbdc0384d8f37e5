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

// A grey image: 8-bit files keep their 0..255 values (`max` 255), 16-bit files their 0..65535
// values (`max` 65535); colour files are turned grey by libpng.
struct grey_image {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t max = 255;
  std::vector<uint16_t> samples;  // rows top to bottom
};
bool png_read_grey(const char* path, grey_image& out, uint32_t max_side = PNG_MAX_SIDE);
// Writes 16-bit grey samples (a height map).
bool png_write_grey16(const char* path, const grey_image& image);
