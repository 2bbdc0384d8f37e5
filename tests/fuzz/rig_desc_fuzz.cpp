// Rig descriptions of the data tool (`zvktool rig create`): the text read into bones and tags, and
// an accepted rig written as a rig image that the game's parser takes back.
#include <string>
#include <vector>

#include "characters/anim_rig_registry.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/asset_desc.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  rig_desc rig;
  std::string error;
  if (!rig_desc_build_text(text.c_str(), "fuzz", &rig, &error)) return;
  std::vector<uint8_t> bytes;
  anim_rig_image parsed;
  if (rig_image_write(rig, &bytes)) anim_rig_image_parse(bytes.data(), bytes.size(), &parsed);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(
      fuzz_bytes("bone root - 0 0 0\nbone spine root 0 1 0\nbone head spine 0 0.5 0\n"
                 "tag hat head 0 0.2 0  # on top\n"));
  out.push_back(fuzz_bytes("bone a - 1e3 -2.5 0\ntag t a 0 0 0\ntag u a 1 1 1\n"));
}

}  // namespace

ZVK_FUZZ_TARGET(rig_desc, seeds, run, nullptr);
