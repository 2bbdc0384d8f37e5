// Shader manifests of the data tool (`zvktool shader pack`): the manifest read with the GLSL
// sources it names (the game's own sources, and "a.vert" and "a.frag" from the input), and an
// accepted pack written as a shader file that the game's parser takes back. An input is the
// manifest and the two sources joined.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/core/rl_shader_file.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/shader_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 3);
  const std::string manifest = fuzz_put_file("fuzz.manifest", parts[0].data(), parts[0].size());
  fuzz_put_file("a.vert", parts[1].data(), parts[1].size());
  fuzz_put_file("a.frag", parts[2].data(), parts[2].size());
  shader_pack pack;
  std::string error;
  if (manifest.empty() || !shader_manifest_read(manifest.c_str(), &pack, &error)) return;
  const std::vector<uint8_t> bytes = shader_pack_write(pack);
  rl_shader_file file;
  rl_shader_file_parse(bytes.data(), bytes.size(), &file);
}

// The game's shader sources beside the manifest, so that its own manifests read whole.
void init() {
  const char* root = getenv("ZVK_SOURCE_DIR");
  if (!root || !*root || fuzz_scratch_folder().empty()) return;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(root) + "/content/shaders", ignored)) {
    if (entry.path().extension() != ".manifest")
      std::filesystem::copy_file(entry.path(), fuzz_scratch_folder() + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing, ignored);
  }
}

void seeds(fuzz_seed_list& out) {
  for (const char* file : {"content/shaders/rl_blit.manifest", "content/shaders/rl_downsample.manifest",
                           "content/shaders/rl_hdr.manifest", "content/shaders/mat_rigid_s.manifest"}) {
    fuzz_input manifest = fuzz_source_file(file);
    if (!manifest.empty()) out.push_back(fuzz_join({manifest, {}, {}}));
  }
  out.push_back(fuzz_join({fuzz_bytes("vertex v a.vert 3\npixel p a.frag\nsampler s 2 1 1 1 0 0 0 2\n"
                                      "float f 20 1 1\nbool b 1\ntechnique \"t one\" v p\ntechnique t2 - p\n"
                                      "group 0 1\ngroup 3 -1\n"),
                           fuzz_bytes("void main() { gl_Position = vec4(0.0); }\n"),
                           fuzz_bytes("void main() { zvk_output(vec4(1.0)); }\n")}));
}

}  // namespace

ZVK_FUZZ_TARGET(shader_manifest, seeds, run, init);
