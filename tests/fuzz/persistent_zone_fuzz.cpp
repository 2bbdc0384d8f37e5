// The persistent zone assembled from its part files ("p_fz_0.zvkzone_pc" ... "p_fz_2.zvkzone_pc"
// in the data folder; an empty part is no file): every part checked, the records joined under a
// fresh header and handle index, and the image read back, each record walked and found again by
// handle. An input is the three parts joined.
#include <cstdio>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/tool_commands.h"
#include "world/zone_files.h"
#include "world/zone_stream.h"

namespace {

constexpr int PARTS = 3;

void walk(const zone_stream_view& view) {
  uint32_t offset = 0, index = 0;
  zone_object_record record, found;
  while (zone_stream_next(&view, &offset, &index, &record)) {
    const int64_t at = zone_stream_index_find(&view, record.handle);
    if (at >= 0) zone_stream_record_at(&view, static_cast<uint32_t>(at), &found);
  }
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, PARTS);
  for (int i = 0; i < PARTS; ++i) {
    const std::string name = "p_fz_" + std::to_string(i) + ".zvkzone_pc";
    if (parts[size_t(i)].empty())
      remove((fuzz_scratch_folder() + name).c_str());
    else
      fuzz_put_file(name.c_str(), parts[size_t(i)].data(), parts[size_t(i)].size());
  }
  zone_file record;
  if (persistent_zone_assemble(&record, "fz")) walk(record.view);
  delete[] record.owned;
}

// Writes a description, runs `zvktool zone create` on it in this process and returns the file.
fuzz_input build(const char* description) {
  const std::string desc = fuzz_put_file("seed.xml", description, std::string(description).size());
  const std::string out = fuzz_scratch_folder() + "p_seed.zvkzone_pc";
  if (desc.empty() || fuzz_run_tool(tool_zone_main, {"create", out, desc}) != 0) return {};
  fuzz_input bytes = fuzz_read_file(out);
  remove(out.c_str());
  return bytes;
}

const char FIRST_PART[] = R"(<zone>
  <flags>4</flags>
  <object>
    <class>navpoint</class>
    <handle>0xf0000001</handle>
    <world_level>1</world_level>
    <prop><key>just_pos</key><vector>10 0 -20</vector></prop>
    <prop><key>display_name</key><text>Beacon</text></prop>
  </object>
  <object><class>ladder</class><handle>0xf0000002</handle><parent>0xf0000001</parent></object>
</zone>
)";

const char SECOND_PART[] = R"(<zone>
  <flags>1</flags>
  <object><class>navpoint</class><handle>0xf0000003</handle><box>1 2 3 4 5 6</box></object>
</zone>
)";

void seeds(fuzz_seed_list& out) {
  const fuzz_input first = build(FIRST_PART), second = build(SECOND_PART);
  out.push_back(fuzz_join({first, second, {}}));
  out.push_back(fuzz_join({first, {}, first}));
  out.push_back(fuzz_join({second, {}, {}}));
}

void init() { cf_init(fuzz_scratch_folder().c_str()); }

}  // namespace

ZVK_FUZZ_TARGET(persistent_zone, seeds, run, init);
