// The name lists the data tool reads beside the files it lists or checks: the material names
// ("zvk_material_names.txt", a name a word), the foley data ("foley.aud_pc", whose names are read
// before any table check) and the chunk preload table ("preload_chunks.xtbl", checked as the preload reads
// it). One input holds the three files (fuzz_join); each command runs over its folder.
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "tools/foley_writer.h"
#include "tools/tool_commands.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::vector<fuzz_input> parts = fuzz_split(data, size, 3);
  const std::string names = fuzz_put_file("zvk_material_names.txt", parts[0].data(), parts[0].size());
  const std::string foleys = fuzz_put_file("foley.aud_pc", parts[1].data(), parts[1].size());
  const std::string preload = fuzz_put_file("preload_chunks.xtbl", parts[2].data(), parts[2].size());
  if (names.empty() || foleys.empty() || preload.empty()) return;
  // A material file the reader refuses: the names are read first all the same.
  const char junk[] = "not a material library";
  const std::string library = fuzz_put_file("fuzz.mat_pc", junk, sizeof junk - 1);
  if (!library.empty()) fuzz_run_tool(tool_material_main, {"list", library});
  fuzz_run_tool(tool_xtbl_main, {"check", preload});
}

// A small foley data file as the writer makes it.
fuzz_input foley_seed() {
  foley_desc desc;
  desc.categories.push_back({});
  desc.categories.back().name = "SFX";
  for (const char* name : {"weapon_drop", "metal_pole"}) {
    desc.foleys.emplace_back();
    desc.foleys.back().name = name;
    desc.foleys.back().category = "SFX";
    desc.foleys.back().variation_lengths = {200};
  }
  return foley_image_build(desc);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_join({fuzz_bytes("crate_wood mat_rigid\nscorch mat_decal\n"), foley_seed(),
                           fuzz_source_file("content/preload_chunks.xtbl")}));
  out.push_back(fuzz_join({fuzz_bytes("\n\t  one\r\n"),
                           fuzz_bytes("<root><Table><Foley><Name></Name></Foley><Foley/></Table></root>"),
                           fuzz_bytes("<root><Table><preload_chunks><Chunk><Filename>../../x.cchk_pc</Filename>"
                                      "</Chunk></preload_chunks><preload_chunks/></Table></root>")}));
}

}  // namespace

ZVK_FUZZ_TARGET(tool_name_lists, seeds, run, nullptr);
