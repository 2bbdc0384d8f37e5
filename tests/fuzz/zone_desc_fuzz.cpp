// Zone descriptions of the data tool: a zone's XML (`zvktool zone create`, its records and
// properties written as a zone file of cell 7, 8) and a visibility-mask text (`zvktool zone
// masks`), each through the whole command (neither has an entry that only reads). An input is the
// two joined.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tools/tool_commands.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 2);
  const std::string zone = fuzz_put_file("zone.xml", parts[0].data(), parts[0].size());
  if (!zone.empty()) fuzz_run_tool(tool_zone_main, {"create", fuzz_scratch_folder() + "fz_07_08.zvkzone_pc", zone});
  const std::string masks = fuzz_put_file("masks.txt", parts[1].data(), parts[1].size());
  if (!masks.empty()) fuzz_run_tool(tool_zone_main, {"masks", fuzz_scratch_folder() + "fz.smsk_pc", masks});
}

// Handles made from the cell, every property kind, links and record flags.
const char ZONE[] = R"(<zone>
  <flags>0</flags>
  <zone_hash>0x1234</zone_hash>
  <cell>7 8</cell>
  <first_id>0x10</first_id>
  <handle_list>0x78000001 -2</handle_list>
  <object>
    <class>obj_zone</class>
    <handle>0x78000001</handle>
    <prop><key>just_pos</key><vector>-255.5 0 -255.5</vector></prop>
  </object>
  <object>
    <class>navpoint</class>
    <parent>0x78000001</parent>
    <box>1 2 3 4 5 6</box>
    <modes>0 3 7</modes>
    <spatial>true</spatial>
    <prop><key>display_name</key><text>Tower gate</text></prop>
    <prop><key>op</key><transform>10 20 30 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>shape_state</key><buffer>00 ff10</buffer></prop>
    <prop><key>0x12345678</key><int>-7</int></prop>
    <prop><key>count</key><byte>200</byte></prop>
    <prop><key>speed</key><float>2.5</float></prop>
    <prop><key>target</key><handle>0x78000001</handle></prop>
  </object>
  <object>
    <class>ladder</class>
    <world_level>1</world_level>
    <never_created>true</never_created>
    <next_sibling>0x78000011</next_sibling>
    <first_child>0</first_child>
  </object>
</zone>
)";

void seeds(fuzz_seed_list& out) {
  const fuzz_input masks = fuzz_source_file("content/demo/demo_masks.txt");
  out.push_back(fuzz_join({fuzz_bytes(ZONE), fuzz_bytes("default 0xff  # all\ncell 3 47 0x1\ncell 0 0 7\n")}));
  for (const char* file : {"content/demo/demo_08_08.xml", "content/demo/demo_persistent_15_00.xml"}) {
    fuzz_input zone = fuzz_source_file(file);
    if (!zone.empty()) out.push_back(fuzz_join({zone, masks}));
  }
}

}  // namespace

ZVK_FUZZ_TARGET(zone_desc, seeds, run, nullptr);
