// Bitmap fonts: the font file parsed, then loaded with its glyph page container from a data folder
// and used to measure text. An input is the font file, the page's CPU half and its GPU half joined.
#include <vector>

#include "base/bitmap.h"
#include "base/cfile.h"
#include "base/font.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/font_writer.h"

namespace {

constexpr const char* TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void use(int index) {
  float width = 0, height = 0, advance = 0;
  font_measure(&width, &height, "Quick brown fox\njumps AV To", -1, index, false);
  const char16_t wide[] = u"\u00e9t\u00e9 \u20ac\n";
  font_measure_wide(&width, &height, wide, -1, index, true);
  for (uint32_t ch = 0; ch < 300; ch += 7) font_glyph_lookup(ch, ch + 1, &width, &advance, index);
  int alias = font_scaled(index, 1.5f);
  font_measure(&width, &height, "scaled", 6, alias, false);
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 3);
  font parsed;
  char page[FONT_NAME_SIZE];
  font_parse("fuzz.font_pc", parts[0].data(), parts[0].size(), parsed, page);
  fuzz_put_file("fuzz.font_pc", parts[0].data(), parts[0].size());
  fuzz_put_file("fuzz.cpeg_pc", parts[1].data(), parts[1].size());
  fuzz_put_file("fuzz.gpeg_pc", parts[2].data(), parts[2].size());
  int index = font_load("fuzz", nullptr, -1);
  if (index >= 0) use(index);
  font_unload_all();
  if (peg_is_registered("fuzz")) peg_release("fuzz");
}

void init() {
  cf_init(fuzz_scratch_folder().c_str());
  bitmap_init();
}

void seeds(fuzz_seed_list& out) {
  for (int size : {6, 9}) {
    font_build_output font;
    if (font_build(TTF, size, "fuzz", font)) out.push_back(fuzz_join({font.font_file, font.peg_cpu, font.peg_gpu}));
  }
}

}  // namespace

ZVK_FUZZ_TARGET(font, seeds, run, init);
