// Shader files (.fxo_gl): the header and tables parsed and every program's source read, as the
// shader library does before it hands the sources to the device.
#include <cstring>

#include "render/core/rl_shader_file.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/shader_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  rl_shader_file file;
  if (rl_shader_file_parse(data, size, &file) != rl_shader_file_status::ok) return;
  size_t total = 0;
  for (const auto* programs : {&file.vertex, &file.pixel}) {
    for (const rl_shader_program& p : *programs) {
      if (p.size) total += strlen(rl_shader_source(data, p));
    }
  }
  for (const rl_shader_technique& t : file.techniques) {
    if (t.vertex >= 0) total += file.vertex[size_t(t.vertex)].size;
    if (t.pixel >= 0) total += file.pixel[size_t(t.pixel)].size;
  }
  (void)total;
}

void seeds(fuzz_seed_list& out) {
  shader_pack pack;
  pack.vertex = {{"v", "void main() { gl_Position = vec4(0.0); }\n", 3}, {"none", "", 0}};
  pack.pixel = {{"p", "void main() { zvk_output(vec4(1.0)); }\n", 0}};
  rl_shader_sampler_record s;
  s.name = 0x1234;
  s.sampler.register_byte = 2;
  s.border_kind = 2;
  pack.samplers = {s};
  pack.floats = {{1, 20u | 1u << 16 | 1u << 24}};
  pack.bools = {{2, 1}};
  pack.techniques = {{0, 0, 7}, {-1, 0, 8}};
  pack.group_first[3] = 1;
  out.push_back(shader_pack_write(pack));
  out.push_back(shader_pack_write(shader_pack{}));
}

}  // namespace

ZVK_FUZZ_TARGET(shader, seeds, run, nullptr);
