// Material descriptions of the data tool (`zvktool material create`): the text read into material
// records, and accepted records written as a material file.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tools/asset_desc.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<material_record_desc> materials;
  std::string error;
  if (!material_desc_build_text(text.c_str(), &materials, &error)) return;
  std::vector<uint8_t> bytes;
  material_file_write(materials, &bytes);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(
      fuzz_bytes("material blood decal\ntexture blood_d.tga Diffuse_map 3\nvector Tint 1 0 0 1\n"
                 "material scorch decal  # no textures\n"));
  fuzz_input crate = fuzz_source_file("content/meshes/crate.txt");
  if (!crate.empty()) {
    // Only its material statements.
    std::string text(crate.begin(), crate.end()), kept;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at + 1);
      if (line.rfind("material", 0) == 0 || line.rfind("texture", 0) == 0 || line.rfind("vector", 0) == 0) kept += line;
      at = end + 1;
    }
    out.push_back(fuzz_bytes(kept));
  }
}

}  // namespace

ZVK_FUZZ_TARGET(material_desc, seeds, run, nullptr);
