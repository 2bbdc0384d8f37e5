// A zone's objects made from its zone file and its saved state, as a zone load makes them: the
// file registered ("fz_07_08.zvkzone_pc"), the state inflated and checked whole, then every record
// the creation rules take made into an object and added parent-first (or, reserving, only the
// serials of the state's run-time objects marked). An input is a selector byte (bit 0: the state
// part is already deflated, else the harness deflates it; bit 1: reserve only), then the zone file
// and the state joined.
#include <cstring>
#include <string>
#include <vector>

#include "base/compress.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/tool_commands.h"
#include "world/object_moved.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/zone_files.h"
#include "world/zone_objects.h"
#include "world/zone_state.h"

namespace {

constexpr uint8_t DEFLATED = 1, RESERVE = 2;
constexpr const char* ZONE = "fz_07_08";
constexpr const char* ZONE_FILE = "fz_07_08.zvkzone_pc";

void run(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t selector = data[0];
  std::vector<fuzz_input> parts = fuzz_split(data + 1, size - 1, 2);
  fuzz_input state = parts[1];
  if (!(selector & DEFLATED) && !state.empty() && !zlib_deflate_all(&state, parts[1].data(), parts[1].size(), 1))
    return;
  if (!world_module_init()) return;
  world* w = &world_main();
  const zone_file* file = zone_file_loaded(ZONE_FILE, parts[0].data(), static_cast<uint32_t>(parts[0].size()))
                              ? zone_file_find(ZONE_FILE)
                              : nullptr;
  world_zone* zone = world_zone_add(w, ZONE);
  if (file && zone && (state.empty() || zone_state_buffer_allocate(zone, static_cast<int32_t>(state.size())))) {
    if (!state.empty()) {
      memcpy(zone->state_buffer, state.data(), state.size());
      zone->state_bytes = static_cast<int32_t>(state.size());
    }
    zone_load_objects(w, zone, file, (selector & RESERVE) != 0);
  }
  world_release(w);
  objects_moved_clear();
  zone_files_reset();
}

// Writes a description, runs `zvktool zone create` on it in this process and returns the file.
fuzz_input build(const char* description) {
  const std::string desc = fuzz_put_file("seed.xml", description, std::string(description).size());
  const std::string out = fuzz_scratch_folder() + "fz_07_08.zvkzone_pc";
  if (desc.empty() || fuzz_run_tool(tool_zone_main, {"create", out, desc}) != 0) return {};
  return fuzz_read_file(out);
}

// The zone object, a parent after its child, a world-level record, one never created and one of a
// class that is not there; written without the handle index (one seed has it).
const char FILE_DESC[] = R"(<zone>
  <flags>4</flags>
  <object><class>navpoint</class><handle>0x78000002</handle><parent>0x78000001</parent>
    <prop><key>just_pos</key><vector>-255 0 -250</vector></prop></object>
  <object><class>navpoint</class><handle>0x78000001</handle><spatial>1</spatial><flag_a6>1</flag_a6>
    <prop><key>just_pos</key><vector>-254 0 -250</vector></prop>
    <prop><key>display_name</key><text>parent</text></prop></object>
  <object><class>obj_zone</class><handle>0x78000003</handle>
    <prop><key>just_pos</key><vector>-255.5 0 -255.5</vector></prop></object>
  <object><class>ladder</class><handle>0x78000004</handle><world_level>1</world_level></object>
  <object><class>ladder</class><handle>0x78000005</handle><never_created>1</never_created></object>
  <object><class>no_such_class</class><handle>0x78000006</handle></object>
</zone>
)";

// A saved state: the kept level object's handle listed, and run-time objects (serials 1 and 2) of
// which one is the other's child.
const char STATE_DESC[] = R"(<zone>
  <flags>4</flags>
  <handle_list>0x78000001 0x78000003</handle_list>
  <object><class>ladder</class><handle>0x78ff0001</handle>
    <prop><key>just_pos</key><vector>-250 0 -250</vector></prop>
    <prop><key>display_name</key><text>rungs</text></prop></object>
  <object><class>navpoint</class><handle>0x78ff0002</handle><parent>0x78ff0001</parent>
    <prop><key>just_pos</key><vector>-251 0 -250</vector></prop></object>
</zone>
)";

void seeds(fuzz_seed_list& out) {
  const fuzz_input file = build(FILE_DESC), state = build(STATE_DESC);
  std::string indexed_text = FILE_DESC;
  indexed_text.replace(indexed_text.find("<flags>4</flags>"), 16, "<flags>0</flags>");
  const fuzz_input indexed = build(indexed_text.c_str());
  std::vector<uint8_t> packed;
  zlib_deflate_all(&packed, state.data(), state.size(), 1);
  const fuzz_input plain = fuzz_join({file, {}}), with_state = fuzz_join({file, state}),
                   deflated = fuzz_join({file, packed});
  out.push_back(fuzz_prefixed({0}, plain.data(), plain.size()));
  out.push_back(fuzz_prefixed({0}, with_state.data(), with_state.size()));
  out.push_back(fuzz_prefixed({DEFLATED}, deflated.data(), deflated.size()));
  const fuzz_input reserving = fuzz_join({indexed, state});
  out.push_back(fuzz_prefixed({RESERVE}, reserving.data(), reserving.size()));
}

}  // namespace

ZVK_FUZZ_TARGET(zone_objects, seeds, run, nullptr);
