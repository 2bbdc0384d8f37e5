// Effect descriptions of the data tool (`zvktool effect create`): the text read into an effect, and
// an accepted effect written and loaded back as the game loads it. Seeded with the demo's own
// descriptions (content/effects).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/vfx/effect_template.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/effect_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  effect_desc desc;
  std::string error;
  // A <file> mesh is looked for in a folder of the harness's own, which holds none.
  if (!effect_desc_read_text(text.c_str(), fuzz_scratch_folder(), &desc, &error)) return;
  std::vector<uint8_t> cpu = effect_file_write(desc), gpu = effect_partner_write(desc);
  vfx_effect_template* t =
      effect_template_load("fuzz.cefct_pc", cpu.data(), cpu.size(), gpu.empty() ? nullptr : gpu.data(), gpu.size());
  if (t) effect_template_release(t);
}

void seeds(fuzz_seed_list& out) {
  const char* root = getenv("ZVK_SOURCE_DIR");
  std::error_code failed;
  if (root && *root)
    for (const auto& entry : std::filesystem::directory_iterator(std::string(root) + "/content/effects", failed))
      if (entry.path().extension() == ".xml") out.push_back(fuzz_read_file(entry.path().string()));
  out.push_back(fuzz_bytes("<effect><emitter><name>spark</name></emitter></effect>"));
}

}  // namespace

ZVK_FUZZ_TARGET(effect_desc, seeds, run, nullptr);
