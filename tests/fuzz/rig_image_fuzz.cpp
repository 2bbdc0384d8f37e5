// Rig images: parsed, registered as the rig library registers them, and every rig query run over
// the record: bones and tags by name, rest positions, point transforms and an instance map.
#include <cstring>
#include <vector>

#include "characters/anim_rig_registry.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/asset_file_writer.h"

namespace {

void seeds(fuzz_seed_list& out) {
  rig_desc rig;
  rig.name = "human";
  rig.bones = {{"root", -1, {0, 0, 0}, {0, 0, 0}}, {"spine", 0, {0, 1, 0}, {0, 1, 0}}};
  rig.tags = {{"hat", 1, matrix43{}}};
  fuzz_input bytes;
  if (rig_image_write(rig, &bytes)) out.push_back(bytes);
  rig.bones.push_back({"r-hand", 1, {0, 0, 0}, {-0.5f, 0, 0}});
  rig.tags.push_back({"r-grip", 2, matrix43{}});
  if (rig_image_write(rig, &bytes)) {
    bytes[0x28] = 2;  // one bone beyond the base bones
    out.push_back(bytes);
  }
}

void query(const anim_rig* rig) {
  matrix43 model[ANIM_RIG_MAX_BONES];
  matrix43 object;
  for (uint32_t i = 0; i < rig->bone_count; ++i) {
    anim_rig_find_bone(rig, rig->bones[i].name ? rig->bones[i].name : "");
    anim_rig_rest_position(rig, static_cast<int>(i));
  }
  for (uint32_t i = 0; i < rig->tag_count; ++i) anim_rig_find_tag(rig, rig->tags[i].name ? rig->tags[i].name : "");
  vector3 position;
  matrix33 orientation;
  for (int p = -1; p <= anim_rig_point_count(rig); ++p) {
    anim_rig_point_position(rig, model, p, &position, &orientation);
    anim_rig_point_world(rig, model, p, object, {0.0f, 0.0f, 0.1f});
  }
  uint32_t table[ANIM_RIG_MAX_BONES];
  for (uint32_t j = 0; j < ANIM_RIG_MAX_BONES; ++j) table[j] = ANIM_RIG_MAX_BONES - 1 - j;
  for (uint32_t count : {rig->bone_count, rig->bone_count + 1, uint32_t{ANIM_RIG_MAX_BONES}}) {
    anim_rig_instance_map_create(rig, 1, count, table);
    anim_rig_instance_map_free(1);
  }
}

void run(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  anim_rig_image parsed;
  anim_rig_image_parse(image.data(), image.size(), &parsed);
  anim_rig* rig = anim_rig_register("fuzz", image.data(), static_cast<uint32_t>(image.size()), true);
  if (rig) {
    const uint32_t map[4] = {0, 1, 200, 3};
    anim_bone_map_register(rig, 1, 4, map);
    anim_bone_map_release(1);
    query(rig);
  }
  anim_rigs_clear();
  anim_rig_instance_maps_clear();
}

}  // namespace

ZVK_FUZZ_TARGET(rig_image, seeds, run, nullptr);
