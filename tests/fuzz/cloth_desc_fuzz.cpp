// Cloth descriptions of the data tool (`zvktool cloth create`): the XML read into a cloth record,
// and an accepted record written as a cloth file that the game's parser takes back.
#include <string>
#include <vector>

#include "render/assets/cloth_sim_file.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/cloth_sim_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  cloth_sim_file sim;
  std::string error;
  if (!cloth_desc_build_text(text.c_str(), "fuzz", &sim, &error)) return;
  const std::vector<uint8_t> bytes = cloth_sim_write(sim);
  cloth_sim_file parsed;
  cloth_sim_parse("fuzz.sim_pc", bytes.data(), bytes.size(), &parsed);
}

void seeds(fuzz_seed_list& out) {
  fuzz_input flag = fuzz_source_file("content/cloth/flag.xml");
  if (!flag.empty()) out.push_back(flag);
  out.push_back(fuzz_bytes(
      "<cloth><name>sail</name><substeps>3</substeps><bone><name>mast</name><position>0 2 0</position></bone>"
      "<grid><columns>3</columns><rows>3</rows><origin>0 2 0</origin><pin><row>0</row><bone>mast</bone></pin>"
      "<shear>yes</shear><collide>1</collide></grid>"
      "<capsule><bone>mast</bone><radius>0.3</radius></capsule><capsule><unbounded>yes</unbounded></capsule></cloth>"));
}

}  // namespace

ZVK_FUZZ_TARGET(cloth_desc, seeds, run, nullptr);
