// Morph records: the reader over a CPU part and a GPU part, then an accepted record made into a
// container and its targets applied to a delta buffer of the vertices it names (an accepted record
// must never send the build outside its arrays).
#include <algorithm>
#include <vector>

#include "render/resources/morph.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/morph_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 2);
  // Copies keep the images on the alignments the reader asks for (the heap gives 16).
  std::vector<uint8_t> cpu = parts[0], gpu = parts[1];
  size_t cpu_at = 0, gpu_at = 0;
  rl_morph_record* r =
      rl_morph_read(cpu.data(), cpu.size(), &cpu_at, gpu.empty() ? nullptr : gpu.data(), gpu.size(), &gpu_at);
  if (!r) return;
  if (r->kind == RL_MORPH_KIND_TARGETS) {
    rl_dynamic_morph_instance instance;
    instance.vertex_count = 64;
    instance.buffer_size = instance.vertex_count * RL_MORPH_DELTA_SIZE;
    rl_morph_container container;
    container.record = r;
    for (const rl_morph_entry& e : r->entries)
      container.max_vertex = std::max<uint32_t>(container.max_vertex, e.vertex);
    for (size_t t = 0; t <= r->targets.size() && t < 8; ++t)
      rl_dynamic_morph_instance_add_target(&container, static_cast<int32_t>(t), &instance, 0.75f);
    std::vector<uint8_t> out(instance.buffer_size);
    rl_dynamic_morph_instance_build(&instance, out.data());
    rl_dynamic_morph_instance_clear(&instance);
    return;  // the container frees the record
  }
  uint8_t rec[RL_MORPH_DELTA_SIZE];
  for (size_t t = 0; t < r->targets.size(); ++t) {
    for (uint32_t v = 0; v < r->targets[t].count; ++v) rl_morph_pack_offset(r->target_offsets(t) + size_t{v} * 3, rec);
  }
  rl_morph_record_free(r);
}

void seeds(fuzz_seed_list& out) {
  morph_desc offsets;
  offsets.targets.resize(2);
  offsets.targets[0].offsets = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  offsets.targets[1].offsets = {{0.5f, 0.5f, 0.5f}};
  morph_desc targets;
  targets.kind = RL_MORPH_KIND_TARGETS;
  targets.targets.resize(2);
  targets.targets[0].entries = {morph_entry_make(3, {0, 1, 0}, {1, 1, 1}, {0, 1, 0}),
                                morph_entry_make(40, {0.5f, 0, 0}, {1, 1, 1}, {1, 0, 0})};
  targets.targets[1].normal_scale = {0.5f, 0.5f, 0.5f};
  targets.targets[1].entries = {morph_entry_make(63, {0, 0, -1}, {2, 2, 2}, {0, 0, -1})};
  for (const morph_desc* d : {&offsets, &targets}) {
    std::vector<uint8_t> cpu, gpu;
    morph_write(*d, &cpu, &gpu);
    out.push_back(fuzz_join({cpu, gpu}));
  }
}

}  // namespace

ZVK_FUZZ_TARGET(morph, seeds, run, nullptr);
