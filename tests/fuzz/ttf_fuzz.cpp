// TrueType input of the font tool: a face rasterised into a bitmap font (font, page and texels).
// Seeds: a real face and hostile variants of one.
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "tests/tools/hostile_face.h"
#include "tools/font_writer.h"

namespace {

constexpr const char* TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

void run(const uint8_t* data, size_t size) {
  std::string path = fuzz_put_file("fuzz.ttf", data, size);
  font_build_output out;
  font_build(path.c_str(), 8, "fuzz", out);
}

void seeds(fuzz_seed_list& out) {
  fuzz_input face = fuzz_read_file(TTF);
  if (!face.empty()) out.push_back(face);
  for (face_damage damage : {face_damage::negative_line_height, face_damage::tiny_em, face_damage::wide_advances}) {
    fuzz_input hostile = hostile_face(damage);
    if (!hostile.empty()) out.push_back(hostile);
  }
}

}  // namespace

ZVK_FUZZ_TARGET(ttf, seeds, run, nullptr);
