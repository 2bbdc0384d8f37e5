// Texture containers and DXT texels: both halves parsed and checked, every level of every bitmap
// decoded, then the pair registered and loaded from files by the bitmap manager. An input is the
// CPU half and the GPU half joined (fuzz_join).
#include <vector>

#include "base/bitmap.h"
#include "base/cfile.h"
#include "base/peg.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/peg_writer.h"

namespace {

// Call only with a header that peg_check_gpu has accepted for this GPU half, since data_offset is
// added to the pointer without a check here. The pixel buffer is shared by all the calls.
void decode_all(const peg_header& header, const uint8_t* gpu) {
  std::vector<uint8_t> rgba;
  for (const peg_bitmap_info& b : header.bitmaps) {
    for (uint32_t slice = 0; slice < peg_slice_count(b.flags); ++slice) {
      for (uint32_t level = 0; level < b.levels; ++level) peg_decode_rgba(b, gpu + b.data_offset, slice, level, rgba);
    }
  }
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> halves = fuzz_split(data, size, 2);
  const fuzz_input& cpu = halves[0];
  const fuzz_input& gpu = halves[1];
  peg_header header;
  // The order matters: the GPU check needs the parsed header, and decoding runs only if both
  // succeed.
  if (peg_parse_cpu("fuzz.cpeg_pc", cpu.data(), cpu.size(), header) &&
      peg_check_gpu("fuzz.gpeg_pc", gpu.data(), gpu.size(), header)) {
    decode_all(header, gpu.data());
  }
  // A successful registration is released under the same name, so nothing stays held for the next
  // input.
  if (peg_register("fuzz_held", cpu.data(), cpu.size(), gpu.data(), gpu.size(), nullptr, true)) {
    peg_release("fuzz_held");
  }
  fuzz_put_file("fuzz.cpeg_pc", cpu.data(), cpu.size());
  fuzz_put_file("fuzz.gpeg_pc", gpu.data(), gpu.size());
  if (peg_load("fuzz", nullptr, 0)) peg_release("fuzz");
}

// Makes the scratch folder the data folder, so that peg_load finds by name the two files run has
// put there.
void init() {
  cf_init(fuzz_scratch_folder().c_str());
  bitmap_init();
}

rgba_image gradient(uint32_t width, uint32_t height) {
  rgba_image image;
  image.width = width;
  image.height = height;
  for (uint32_t i = 0; i < width * height; ++i) {
    // The casts wrap: red returns to 0 every 32 texels and green every 64, so texel 33 has red 8
    // and green 132.
    const uint8_t texel[4] = {static_cast<uint8_t>(i * 8), static_cast<uint8_t>(i * 4), 0xf8, 0xff};
    image.pixels.insert(image.pixels.end(), texel, texel + 4);
  }
  return image;
}

void seeds(fuzz_seed_list& out) {
  const uint16_t formats[] = {PEG_FORMAT_A8R8G8B8, PEG_FORMAT_R5G6B5, PEG_FORMAT_DXT1, PEG_FORMAT_DXT3,
                              PEG_FORMAT_DXT5};
  for (uint16_t format : formats) {
    std::vector<peg_source> sources(2);
    sources[0].name = "wall.tga";
    // Neither 6 rows here nor the 5 x 3 of the second bitmap fill whole 4 x 4 DXT blocks, so the
    // partly used edge blocks are covered too.
    sources[0].image = gradient(8, 6);
    sources[0].format = format;
    sources[0].levels = 3;
    sources[1].name = "icon.tga";
    sources[1].image = gradient(5, 3);
    sources[1].format = format;
    std::vector<uint8_t> cpu, gpu;
    if (peg_build(sources, cpu, gpu)) out.push_back(fuzz_join({cpu, gpu}));
  }
}

}  // namespace

ZVK_FUZZ_TARGET(peg, seeds, run, init);
