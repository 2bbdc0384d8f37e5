/*
 * Writes an RGBA image through libpng's simplified API and keeps the failure text per thread, so a
 * message must be read on the thread whose write failed.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

thread_local char t_error[128];

}  // namespace

bool os_png_write(const char* path, uint32_t width, uint32_t height, const uint8_t* rgba) {
  png_image png;
  memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  if (width == 0 || height == 0 || rgba == nullptr) {
    snprintf(t_error, sizeof t_error, "bad image size");
    return false;
  }
  if (!png_image_write_to_file(&png, path, 0, rgba, 0, nullptr)) {
    // The message lives in the local png_image, so it is copied out.
    snprintf(t_error, sizeof t_error, "%s", png.message);
    return false;
  }
  return true;
}

const char* os_png_error() { return t_error; }
