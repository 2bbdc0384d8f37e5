// Animation descriptions of the data tool (`zvktool anim create`): the XML read into a clip over a
// fixed rig, and an accepted clip of modest size written as an image that the game's reader takes
// back.
#include <string>
#include <vector>

#include "characters/anim/anim_image.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/anim_desc.h"
#include "tools/anim_writer.h"

namespace {

// Larger clips are read but not written: the quantiser's time grows with the keys.
constexpr size_t MAX_WRITTEN_KEYS = 4096;

bool fixed_rig(const char*, std::vector<std::string>* bones, std::string*) {
  *bones = {"root", "pelvis", "l-thigh", "r-thigh", "head"};
  return true;
}

size_t key_count(const anim_clip_desc& clip) {
  size_t keys = clip.root.rotations.size() + clip.root.translations.size();
  for (const anim_track_desc& t : clip.tracks) keys += t.rotations.size() + t.translations.size() + t.weights.size();
  return keys;
}

void run(const uint8_t* data, size_t size) {
  anim_keys_build_scale_table();
  const std::string text(reinterpret_cast<const char*>(data), size);
  anim_clip_desc clip;
  std::string error;
  if (!anim_desc_build_text(text.c_str(), fixed_rig, &clip, &error) || key_count(clip) > MAX_WRITTEN_KEYS) return;
  std::vector<uint8_t> bytes;
  anim_image image;
  if (anim_image_write(clip, &bytes)) anim_image_parse(anim_bytes(bytes), &image);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(
      fuzz_bytes("<animation><rig>r</rig><frames>32</frames><blend_in>4</blend_in><key_step>4</key_step>"
                 "<track><bone>pelvis</bone><angles>0 0 0</angles><position>0 1 0</position>"
                 "<cycle>ty 0.02 90 2</cycle><cycle>ry 5 0</cycle><weight>0 1</weight></track>"
                 "<track><bone>l-thigh</bone><cycle>rx 25 0</cycle></track>"
                 "<root><velocity>0 0 1.5</velocity></root></animation>"));
  out.push_back(
      fuzz_bytes("<animation><rig>r</rig><frames>300</frames>"
                 "<track><bone>head</bone><rotation>0 0 0 0</rotation><rotation>290 10 -20 30</rotation>"
                 "<translation>5 0 0.1 0</translation></track>"
                 "<root><rotation>0 0 0 0</rotation><rotation>300 0 90 0</rotation>"
                 "<translation>0 0 0 0</translation><translation>300 0 0 4</translation></root>"
                 "<curve><id>3</id><key>0 0</key><key>150 255</key></curve></animation>"));
}

}  // namespace

ZVK_FUZZ_TARGET(anim_desc, seeds, run, nullptr);
