// PNG input of the texture tool: an image file read into RGBA pixels.
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "tools/png_image.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::string path = fuzz_put_file("fuzz.png", data, size);
  rgba_image image;
  png_read(path.c_str(), image, 2048);  // smaller than the tool's limit, to keep each run fast
}

void seeds(fuzz_seed_list& out) {
  for (uint32_t side : {1u, 9u}) {
    rgba_image image;
    image.width = side;
    image.height = side + 2;
    for (uint32_t i = 0; i < image.width * image.height * 4; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 37));
    std::string path = fuzz_scratch_folder() + "seed.png";
    if (png_write(path.c_str(), image)) out.push_back(fuzz_read_file(path));
  }
}

}  // namespace

ZVK_FUZZ_TARGET(png, seeds, run, nullptr);
