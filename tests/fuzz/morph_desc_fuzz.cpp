// Morph descriptions of the data tool (`zvktool morph create`): the text read into a morph, and an
// accepted morph written and read back as the game reads it.
#include <string>
#include <vector>

#include "render/resources/morph.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/morph_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  morph_desc desc;
  std::string error;
  if (!morph_desc_build_text(text.c_str(), &desc, &error)) return;
  std::vector<uint8_t> cpu, gpu;
  morph_write(desc, &cpu, &gpu);
  size_t cpu_at = 0, gpu_at = 0;
  rl_morph_record* record =
      rl_morph_read(cpu.data(), cpu.size(), &cpu_at, gpu.empty() ? nullptr : gpu.data(), gpu.size(), &gpu_at);
  if (record) rl_morph_record_free(record);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_bytes("kind 0  # a static morph\nvertices 3\ntarget dent\noffset 0 -0.25 0\nvertex 2 1 0 0\n"));
  out.push_back(
      fuzz_bytes("kind 1\nvertices 10\ntarget smile\nvertex 4 0 0.5 0 0 1 0\nvertex 9 0 -0.25 0\n"
                 "target frown\nscale 2 2 2\nnormal_scale 1 1 1\nvertex 1 0 0 1\n"));
  // Targets by number id, as the face poses are named.
  out.push_back(
      fuzz_bytes("kind 1\nvertices 8\ntarget_id 16  # eyelid\nvertex 2 0 -0.01 0\ntarget_id 27\nvertex 5 0 0 0.02\n"));
}

}  // namespace

ZVK_FUZZ_TARGET(morph_desc, seeds, run, nullptr);
