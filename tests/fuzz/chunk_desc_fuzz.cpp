// Chunk descriptions of the data tool (`zvktool chunk create`): the XML read into a chunk and
// written as its CPU and GPU files and texture list (the whole command: it has no entry that only
// reads).
#include <string>

#include "physics/shape_registry.h"
#include "platform/physics/kit_system.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/tool_commands.h"

namespace {

// Runs the whole create command on one input. The bytes go to disk first because the tool takes
// paths rather than memory, and an empty path from fuzz_put_file ends the run before the tool is
// called.
void run(const uint8_t* data, size_t size) {
  const std::string desc = fuzz_put_file("fuzz.xml", data, size);
  // The output name sits in the scratch folder too, so each input writes over the same chunk path
  // instead of leaving a new file behind.
  if (!desc.empty()) fuzz_run_tool(tool_chunk_main, {"create", fuzz_scratch_folder() + "fuzz.cchk_pc", desc});
}

// Two groups (one turned), pieces of every kind, links, and every other record.
const char HOUSE[] = R"(<chunk>
  <content_stamp>0x77</content_stamp>
  <static_shape>0</static_shape>
  <materials><material>concrete</material><material>steel</material></materials>
  <destroyable>
    <auto_links>true</auto_links>
    <link_tolerance>0.01</link_tolerance>
    <group><name>wall</name></group>
    <group><name>roof</name><orientation>0 1 0 -1 0 0 0 0 1</orientation></group>
    <piece><position>0.5 0.5 0</position><material>concrete</material></piece>
    <piece><position>1.5 0.5 0</position><half_extents>0.5 0.5 0.5</half_extents><material>concrete</material></piece>
    <piece><position>2.5 0.5 0</position><material>steel</material><flags>indestructible</flags></piece>
    <piece><position>0.5 1.5 0</position><material>concrete</material><hit_points>42</hit_points></piece>
    <piece>
      <position>1.5 1.5 0</position><group>1</group><material>concrete</material>
      <points>-0.5 -0.5 -0.5  0.5 -0.5 -0.5  0 0.5 -0.5  0 0 0.5</points>
    </piece>
    <piece><position>9 9 9</position><material>concrete</material><flags>shatter non_structural</flags></piece>
    <link><a>5</a><b>0</b><area>0.25</area></link>
  </destroyable>
  <general_object><name>sign</name><box>0.5 1 0.1</box><submesh>2</submesh><second_submesh>1</second_submesh></general_object>
  <general_object><name>pole</name><body_a>0 0 0</body_a><body_b>0 2 0</body_b></general_object>
  <instance><key>0x100</key><name>house</name><index>0</index><destroyable>true</destroyable></instance>
  <instance><key>0x200</key><name>sign</name><index>0</index></instance>
  <tag><name>door</name><parent>wall</parent><position>1 0 0</position><orientation>1 0 0 0 1 0 0 0 1</orientation></tag>
  <light><name>porch</name></light>
</chunk>)";

void seeds(fuzz_seed_list& out) {
  // HOUSE needs no file on disk, so there is a seed even when none of the content files can be
  // read. Its pieces count from 0: piece 5, at 9 9 9, lies far outside the 0.01 link tolerance of
  // the others, so the explicit link from 5 to 0 is what ties it to the wall.
  out.push_back(fuzz_bytes(HOUSE));
  for (const char* file :
       {"content/chunks/missing_chunk.xml", "content/chunks/missing_destroyable.xml", "content/demo/demo_house.xml",
        "content/demo/demo_tower.xml", "content/demo/demo_wall.xml", "content/demo/demo_crate.xml"}) {
    fuzz_input desc = fuzz_source_file(file);
    // Empty results are skipped, and so is a description of 65536 bytes or more, which keeps the
    // seeds small; 65535 bytes is the largest that passes.
    if (!desc.empty() && desc.size() < 65536) out.push_back(desc);
  }
}

// Start-up for the target, with the kit brought up before the shape registry. run starts neither
// of them itself.
void init() {
  kit_system_init(kit_system_info{});
  shape_registry_init();
}

}  // namespace

ZVK_FUZZ_TARGET(chunk_desc, seeds, run, init);
