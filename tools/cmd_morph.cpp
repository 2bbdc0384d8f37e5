// zvktool morph: writes morph files (".cmorph_pc" + ".gmorph_pc") for a mesh from a text
// description, and prints the record as the game reads it. The description format is in
// docs/formats.md.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/whole_file.h"
#include "render/resources/morph.h"
#include "tools/morph_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Writes morph files from a text description and prints them back. create builds a morph_desc,
// lets morph_write fill the CPU and GPU bytes and saves one or two files; list reads the files
// with rl_morph_read and prints the record. The GPU file is not named on the command line:
// gpu_file_of derives its name from the CPU file's, so both actions check the extension first. The
// kind then decides whether a target is shown as one offset per vertex or as sparse entries.
const char TOOL_MORPH_HELP[] =
    "usage: zvktool morph create OUT.cmorph_pc DESC.txt\n"
    "       zvktool morph list FILE.cmorph_pc\n"
    "  create  writes a morph for a mesh of the description's vertex count: kind 0 (an offset for\n"
    "          every vertex; the GPU half .gmorph_pc is written beside OUT) or kind 1 (sparse\n"
    "          targets of vertex deltas and normal deltas)\n"
    "  list    prints the record's kind, its targets and their offsets or entries (the GPU half is\n"
    "          read from beside the file); a damaged file is refused with exit code 2\n"
    "The description format: docs/formats.md (\"Morph descriptions\").\n";

namespace {

constexpr const char* CPU_EXT = ".cmorph_pc";
constexpr const char* GPU_EXT = ".gmorph_pc";

double d(float value) { return static_cast<double>(value); }

// Needs at least one character before the extension, so ".cmorph_pc" alone is refused. The
// comparison is exact, so upper case does not match.
bool has_cpu_ext(const std::string& file) {
  const size_t n = strlen(CPU_EXT);
  return file.size() > n && file.compare(file.size() - n, n, CPU_EXT) == 0;
}

// Call only after has_cpu_ext has passed, or the subtraction could wrap for a short name.
// "face.cmorph_pc" has 14 characters; dropping 10 leaves "face", which becomes "face.gmorph_pc".
std::string gpu_file_of(const std::string& file) { return file.substr(0, file.size() - strlen(CPU_EXT)) + GPU_EXT; }

int create(const char* out_arg, const char* desc_arg) {
  std::string out_file, desc_file;
  if (!tool_output_path(out_arg, &out_file) || !tool_input_path(desc_arg, TOOL_FILE, &desc_file))
    return tool_usage_error("morph", thread_scratch_text());
  if (!has_cpu_ext(out_file)) return tool_usage_error("morph", "the output does not end in .cmorph_pc");
  std::vector<uint8_t> text;
  if (!tool_read_text(desc_file, &text)) return tool_fail("morph", thread_scratch_text());
  // The parser takes a C string, and the bytes read from the file carry no terminator of their
  // own.
  text.push_back(0);
  morph_desc desc;
  std::string error;
  if (!morph_desc_build_text(reinterpret_cast<const char*>(text.data()), &desc, &error)) {
    fprintf(stderr, "zvktool morph: %s: %s\n", desc_file.c_str(), error.c_str());
    return 1;
  }
  std::vector<uint8_t> cpu, gpu;
  morph_write(desc, &cpu, &gpu);
  if (!write_whole_file(out_file.c_str(), cpu)) return tool_fail("morph", thread_scratch_text());
  // Only the offsets kind has a GPU half on disk; for sparse targets the CPU file is the whole
  // output.
  if (desc.kind == RL_MORPH_KIND_OFFSETS && !write_whole_file(gpu_file_of(out_file).c_str(), gpu))
    return tool_fail("morph", thread_scratch_text());
  printf("%s: kind %u, %zu targets, %zu + %zu bytes\n", out_file.c_str(), desc.kind, desc.targets.size(), cpu.size(),
         gpu.size());
  return 0;
}

void print_record(const rl_morph_record& r) {
  printf("kind: %u (%s)\n", r.kind, r.kind == RL_MORPH_KIND_OFFSETS ? "static offsets" : "sparse targets");
  printf("targets: %zu\n", r.targets.size());
  for (size_t t = 0; t < r.targets.size(); ++t) {
    const rl_morph_target& target = r.targets[t];
    if (r.kind == RL_MORPH_KIND_OFFSETS) {
      printf("target %zu: name 0x%08x vertices %u\n", t, target.name_checksum, target.count);
      // Three floats a vertex, packed in order: vertex 2 is read from o[6], o[7] and o[8].
      const float* o = r.target_offsets(t);
      for (uint32_t v = 0; v < target.count; ++v)
        printf("  vertex %u: (%g %g %g)\n", v, d(o[3 * v]), d(o[3 * v + 1]), d(o[3 * v + 2]));
      // Ends the offsets case here, so the entry accessor below is used for sparse targets only.
      continue;
    }
    // Deltas and normals are printed as the stored integers, with the scales beside them; no
    // multiplication is done here.
    printf("target %zu: name 0x%08x entries %u scale (%g %g %g) normal scale (%g %g %g)\n", t, target.name_checksum,
           target.count, d(target.position_scale.x), d(target.position_scale.y), d(target.position_scale.z),
           d(target.normal_scale.x), d(target.normal_scale.y), d(target.normal_scale.z));
    const rl_morph_entry* e = r.target_entries(t);
    for (uint32_t i = 0; i < target.count; ++i)
      printf("  entry %u: vertex %u delta (%d %d %d) normal (%u %u %u)\n", i, e[i].vertex, e[i].delta[0], e[i].delta[1],
             e[i].delta[2], e[i].normal[0], e[i].normal[1], e[i].normal[2]);
  }
}

int list(const char* arg) {
  std::string file;
  if (!tool_input_path(arg, TOOL_FILE, &file)) return tool_usage_error("morph", thread_scratch_text());
  if (!has_cpu_ext(file)) return tool_usage_error("morph", "the file does not end in .cmorph_pc");
  std::vector<uint8_t> cpu, gpu;
  if (!read_whole_file(file.c_str(), cpu)) return tool_fail("morph", thread_scratch_text());
  // A missing GPU half is passed on as a null pointer with size 0, and the reader decides whether
  // the record needs it.
  if (!read_whole_file(gpu_file_of(file).c_str(), gpu)) gpu.clear();
  // Read positions for the two halves, both starting at the first byte. The reader takes them by
  // address, and list does not use them afterwards.
  size_t cpu_at = 0, gpu_at = 0;
  rl_morph_record* record =
      rl_morph_read(cpu.data(), cpu.size(), &cpu_at, gpu.empty() ? nullptr : gpu.data(), gpu.size(), &gpu_at);
  // A null record is the refusal, with the reason in the scratch text, so it is printed before any
  // other call.
  if (!record) {
    fprintf(stderr, "zvktool morph: %s: %s\n", file.c_str(), thread_scratch_text());
    return 1;
  }
  printf("file: %s (signature 0x%08x, version %u)\n", file.c_str(), RL_MORPH_SIGNATURE, RL_MORPH_VERSION);
  print_record(*record);
  // The record belongs to this function once read, and is released only after print_record has
  // finished with it.
  rl_morph_record_free(record);
  return 0;
}

}  // namespace

int tool_morph_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("morph", thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  // The word count is tested first, so words[0] is not read when no words were given.
  if (words.size() == 3 && strcmp(words[0], "create") == 0) return create(words[1], words[2]);
  if (words.size() == 2 && strcmp(words[0], "list") == 0) return list(words[1]);
  return tool_usage_error("morph", "expected: morph create OUT.cmorph_pc DESC.txt | morph list FILE.cmorph_pc");
}
