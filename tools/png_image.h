#pragma once
// PNG files in and out as 8-bit red, green, blue, alpha pixels (libpng).

#include <cstdint>
#include <vector>

struct rgba_image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom, 4 bytes per pixel
};

// False with a reason naming the file.
bool png_read(const char* path, rgba_image& out);
bool png_write(const char* path, const rgba_image& image);
