// "turrets.xtbl": the text read as the base table and again as a content package's, then every row
// looked up by name and index.
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "weapons/turret_table.h"

namespace {

// One parse of the text is read twice into the shared turret table, first with index -1 for the
// base and then with 3 for a package, so the second read can meet names the first has stored. The
// rows are then looked up, between two resets that keep one input's rows from reaching the next.
void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  // The copy adds the closing zero that the raw bytes lack; a zero inside the input ends the text
  // early.
  const std::string text(reinterpret_cast<const char*>(data), size);
  turret_table_reset();
  if (xml_node* parsed = xtbl_open_text(text.c_str())) {
    turret_table_read(parsed, "fuzz", -1);
    turret_table_read(parsed, "fuzz package", 3);
    xtbl_close(parsed);
  }
  for (int i = 0; i < turret_info_count(); ++i) {
    const turret_info* row = turret_info_at(i);
    turret_info_find(row->name);
    turret_info_index(row);
  }
  turret_table_reset();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/turrets.xtbl"));
  out.push_back(fuzz_bytes(
      "<root><Table><Turret><Name>x</Name><Weapon>none</Weapon><Flags><Flag>nope</Flag></Flags>"
      "<HRotMaxRampTime>-1</HRotMaxRampTime><Hit_Points>0xffffffff</Hit_Points><TurretMiddle><Component>"
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</Component></TurretMiddle>"
      "</Turret><Turret/></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(turret_table, seeds, run, nullptr);
