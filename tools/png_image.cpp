/*
 * Moves PNG files to and from plain pixel buffers through libpng's simplified API, except that
 * RGBA writing is handed to the platform layer. Both readers work in two stages: the header is
 * read first so that the size can be judged, then the buffer is sized and the pixels are decoded
 * into it. A false result leaves its reason, with the path, in msg_set.
 */
#include "tools/png_image.h"

#include <cstring>
#include <png.h>

#include "base/message.h"
#include "platform/png_file.h"

bool png_read(const char* path, rgba_image& out, uint32_t max_side) {
  png_image png;
  // libpng needs the struct zeroed and its version set before the first call. A failed begin
  // releases its own state, so only the later failures call png_image_free.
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
  // Widened before multiplying: a caller may raise max_side, and 65536 x 65536 would wrap to 0 in
  // 32 bits.
  out.pixels.resize(uint64_t{png.width} * png.height * 4);
  // A stride of 0 means tightly packed rows. libpng frees its state on success, and on failure
  // `out` already has its new size.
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

bool png_read_grey(const char* path, grey_image& out, uint32_t max_side) {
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
  // 16-bit files read as linear 16-bit grey, 8-bit ones as 8-bit grey: no gamma change either way.
  const bool wide = (png.format & PNG_FORMAT_FLAG_LINEAR) != 0;
  png.format = wide ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
  out.width = png.width;
  out.height = png.height;
  out.max = wide ? 65535 : 255;
  const size_t count = size_t{png.width} * png.height;
  out.samples.assign(count, 0);
  // libpng writes 8-bit grey as single bytes, widened below. The zeros matter for a file with
  // alpha: with no background given, libpng blends onto what the buffer holds, so clear pixels
  // turn black.
  std::vector<uint8_t> narrow(wide ? 0 : count);
  void* target = wide ? static_cast<void*>(out.samples.data()) : static_cast<void*>(narrow.data());
  if (!png_image_finish_read(&png, nullptr, target, 0, nullptr)) {
    msg_set("%s: %s", path, png.message);
    png_image_free(&png);
    return false;
  }
  if (!wide) {
    for (size_t i = 0; i < count; ++i) out.samples[i] = narrow[i];
  }
  return true;
}

bool png_write_grey16(const char* path, const grey_image& image) {
  if (image.samples.size() != size_t{image.width} * image.height) {
    msg_set("%s: cannot write PNG (bad image size)", path);
    return false;
  }
  png_image png;
  memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_LINEAR_Y;
  // The first 0 keeps 16 bits a sample. `max` is not consulted, so a sample of 255 stays 255 out
  // of 65535.
  if (!png_image_write_to_file(&png, path, 0, image.samples.data(), 0, nullptr)) {
    msg_set("%s: cannot write PNG (%s)", path, png.message);
    return false;
  }
  return true;
}
