// Rig images: parsed, and registered as the rig library registers them.
#include <cstring>
#include <vector>

#include "characters/anim_rig_registry.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/asset_file_writer.h"

namespace {

// Feeds the same bytes to the bare parser and then to registration, whatever the parser answered;
// a rig that registers also gets a bone map, released before all rigs are cleared.
void seeds(fuzz_seed_list& out) {
  rig_desc rig;
  rig.name = "human";
  rig.bones = {{"root", -1, {0, 0, 0}, {0, 0, 0}}, {"spine", 0, {0, 1, 0}, {0, 1, 0}}};
  rig.tags = {{"hat", 1, matrix43{}}};
  fuzz_input bytes;
  if (rig_image_write(rig, &bytes)) out.push_back(bytes);
}

void run(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  anim_rig_image parsed;
  anim_rig_image_parse(image.data(), image.size(), &parsed);
  anim_rig* rig = anim_rig_register("fuzz", image.data(), static_cast<uint32_t>(image.size()), true);
  if (rig) {
    // Four entries, matching the count passed below; 0 and 1 name bones of the two-bone seed rig,
    // while 200 and 3 lie past its end.
    const uint32_t map[4] = {0, 1, 200, 3};
    anim_bone_map_register(rig, 1, 4, map);
    anim_bone_map_release(1);
  }
  anim_rigs_clear();
}

}  // namespace

ZVK_FUZZ_TARGET(rig_image, seeds, run, nullptr);
