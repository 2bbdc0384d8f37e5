#include "tools/png_image.h"

#include <cstring>
#include <png.h>

#include "base/message.h"
#include "platform/png_file.h"

bool png_read(const char* path, rgba_image& out, uint32_t max_side) {
  png_image png;
  memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) {
    msg_set("%s: %s", path, png.message);
    return false;
  }
  if (png.width == 0 || png.height == 0 || png.width > max_side || png.height > max_side) {
    msg_set("%s: %u x %u pixels: images of 1 to %u pixels a side are read", path, png.width, png.height, max_side);
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  out.width = png.width;
  out.height = png.height;
  out.pixels.resize(uint64_t{png.width} * png.height * 4);
  if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) {
    msg_set("%s: %s", path, png.message);
    png_image_free(&png);
    return false;
  }
  return true;
}

bool png_write(const char* path, const rgba_image& image) {
  if (image.pixels.size() != size_t{image.width} * image.height * 4) {
    msg_set("%s: cannot write PNG (bad image size)", path);
    return false;
  }
  if (!os_png_write(path, image.width, image.height, image.pixels.data())) {
    msg_set("%s: cannot write PNG (%s)", path, os_png_error());
    return false;
  }
  return true;
}
