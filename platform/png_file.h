#pragma once
// PNG files written from 8-bit red, green, blue, alpha rows (libpng); the platform's test aids
// and the data tool write their images through it.

#include <cstdint>

// Rows top to bottom, 4 bytes a pixel. False when the file cannot be written; os_png_error()
// tells why.
bool os_png_write(const char* path, uint32_t width, uint32_t height, const uint8_t* rgba);
const char* os_png_error();
