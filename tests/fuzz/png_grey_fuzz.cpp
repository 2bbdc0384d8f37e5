// PNG height maps of the terrain tool: an image file read into grey samples (8-bit files as 0..255,
// 16-bit ones as 0..65535).
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "tools/png_image.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::string path = fuzz_put_file("fuzz.png", data, size);
  grey_image image;
  png_read_grey(path.c_str(), image, 2048);  // smaller than the tool's limit, to keep each run fast
}

void seeds(fuzz_seed_list& out) {
  const std::string path = fuzz_scratch_folder() + "seed.png";
  grey_image grey;
  grey.width = 5;
  grey.height = 3;
  for (uint32_t i = 0; i < grey.width * grey.height; ++i) grey.samples.push_back(static_cast<uint16_t>(i * 4099));
  if (png_write_grey16(path.c_str(), grey)) out.push_back(fuzz_read_file(path));
  rgba_image colour;
  colour.width = colour.height = 4;
  for (uint32_t i = 0; i < 4 * 4 * 4; ++i) colour.pixels.push_back(static_cast<uint8_t>(i * 37));
  if (png_write(path.c_str(), colour)) out.push_back(fuzz_read_file(path));
  fuzz_input height = fuzz_source_file("content/demo/demo_08_08_height.png");
  if (!height.empty()) out.push_back(height);
}

}  // namespace

ZVK_FUZZ_TARGET(png_grey, seeds, run, nullptr);
