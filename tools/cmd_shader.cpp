// zvktool shader: shader files (.fxo_gl) from GLSL sources and a manifest; prints their tables.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/message.h"
#include "tools/shader_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Builds shader files from a manifest and prints the tables of finished ones. Packing runs from
// the manifest to a shader_pack in memory, then to bytes, then to the output, so a refused
// manifest writes nothing. Listing reads the whole file, lets rl_shader_file_parse fill an
// rl_shader_file and prints from that. Wrong arguments and paths end in tool_usage_error, later
// failures in tool_fail.
const char TOOL_SHADER_HELP[] =
    "usage: zvktool shader pack OUT.fxo_gl MANIFEST\n"
    "       zvktool shader list FILE.fxo_gl\n"
    "pack builds a shader file from the GLSL sources a manifest names (paths relative to it);\n"
    "list prints the header and every table. Manifest lines (# starts a comment):\n"
    "  vertex NAME FILE [WORD]                    a vertex shader (GLSL 330 core, no #version)\n"
    "  pixel NAME FILE                            a pixel shader; it ends with zvk_output(colour)\n"
    "  sampler NAME REGISTER MIN MAG MIP U V W BORDER\n"
    "                                             register 0..15, filters and addresses 0..6, border kind\n"
    "  float NAME REGISTER COUNT PER_ELEMENT      a float parameter\n"
    "  bool NAME VALUE                            a boolean parameter\n"
    "  technique NAME VERTEX PIXEL                shader names listed above, - for none\n"
    "  group G FIRST                              first technique of group 0..3 (-1 empty)\n";

namespace {

int usage(const char* reason) { return tool_usage_error("shader", reason); }

int pack(const char* out_arg, const char* manifest_arg) {
  std::string out, manifest, error;
  if (!tool_output_path(out_arg, &out) || !tool_input_path(manifest_arg, TOOL_FILE, &manifest)) {
    return tool_usage_error("shader", thread_scratch_text());
  }
  shader_pack shader;
  std::vector<uint8_t> text;
  if (!tool_read_text(manifest, &text)) return tool_fail("shader", thread_scratch_text());
  if (!shader_manifest_read(manifest.c_str(), &shader, &error)) return tool_fail("shader", error.c_str());
  if (!write_whole_file(out.c_str(), shader_pack_write(shader))) return tool_fail("shader", thread_scratch_text());
  return 0;
}

int list(const char* file_arg) {
  std::string path;
  if (!tool_input_path(file_arg, TOOL_FILE, &path)) return tool_usage_error("shader", thread_scratch_text());
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration. A stream that did
  // not open gives an empty vector, and the parser then judges zero bytes.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  rl_shader_file f;
  // Only ok goes on to the printout, so f is not read after any other status. For a damaged file
  // the reason is taken from the scratch text; the other two messages are fixed here.
  switch (rl_shader_file_parse(bytes.data(), bytes.size(), &f)) {
    case rl_shader_file_status::ok: break;
    case rl_shader_file_status::not_shader: return tool_fail("shader", (path + " is not a shader file!").c_str());
    case rl_shader_file_status::old_version:
      return tool_fail("shader", (path + " is an out-of-date shader version, it needs to be recrunched.").c_str());
    case rl_shader_file_status::damaged: return tool_fail("shader", (path + ": " + thread_scratch_text()).c_str());
  }
  printf("%s: %zu bytes, resident %u, groups %d %d %d %d\n", file_arg, bytes.size(), f.resident_size, f.group_first[0],
         f.group_first[1], f.group_first[2], f.group_first[3]);
  printf("samplers %zu\n", f.samplers.size());
  for (const rl_shader_sampler_record& s : f.samplers) {
    // The register is the low five bits of its byte, so 0x23 prints as 3; the upper three bits are
    // not listed.
    printf("  0x%08" PRIx32 " register %u filters %u %u %u address %u %u %u border %u\n", s.name,
           s.sampler.register_byte & 0x1F, s.sampler.min_filter, s.sampler.mag_filter, s.sampler.mip_filter,
           s.sampler.address_u, s.sampler.address_v, s.sampler.address_w, s.border_kind);
  }
  printf("floats %zu\n", f.floats.size());
  for (const rl_shader_param& p : f.floats) {
    // One word packs three fields: the register in bits 0 to 7, the count in bits 16 to 23 and the
    // size per element in bits 24 to 31. 0x04020005 prints register 5, count 2, per element 4. A
    // shift binds tighter than &, so the count is shifted first and masked after.
    printf("  0x%08" PRIx32 " register %u count %u per element %u\n", p.name, p.value & 0xFF, p.value >> 16 & 0xFF,
           p.value >> 24);
  }
  printf("booleans %zu\n", f.bools.size());
  // Booleans share the record type of the floats, but here the whole word is the value.
  for (const rl_shader_param& p : f.bools) printf("  0x%08" PRIx32 " value %" PRIu32 "\n", p.name, p.value);
  printf("vertex shaders %zu\n", f.vertex.size());
  for (const rl_shader_program& p : f.vertex) printf("  %u bytes at %u, word %u\n", p.size, p.offset, p.word);
  printf("pixel shaders %zu\n", f.pixel.size());
  for (const rl_shader_program& p : f.pixel) printf("  %u bytes at %u\n", p.size, p.offset);
  printf("techniques %zu\n", f.techniques.size());
  for (size_t i = 0; i < f.techniques.size(); ++i) {
    const rl_shader_technique& t = f.techniques[i];
    printf("  %zu: 0x%08" PRIx32 " vertex %d pixel %d\n", i, t.name, t.vertex, t.pixel);
  }
  return 0;
}

}  // namespace

// argv starts at the verb and not at a program name, so the counts include it: 3 for pack, 2 for
// list. Any other count or verb falls through to the usage error.
int tool_shader_main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[0], "pack") == 0) return pack(argv[1], argv[2]);
  if (argc == 2 && strcmp(argv[0], "list") == 0) return list(argv[1]);
  return usage("expected: shader pack OUT.fxo_gl MANIFEST | shader list FILE.fxo_gl");
}
