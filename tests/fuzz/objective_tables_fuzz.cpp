// "objectives.xtbl" and "mission_objectives.xtbl": the text read as each file into one table, then
// every row looked up by its name and its objects attached and detached.
#include <cstdlib>
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "ui/objective_table.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  objective_table_clear();
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    objective_table_read(table, OBJECTIVE_GENERAL, "fuzz");
    objective_table_read(table, OBJECTIVE_MISSION, "fuzz");
    xtbl_close(table);
  }
  for (int32_t row = 0; row < objective_count(); ++row) {
    const objective_row* r = objective_at(row);
    if (objective_find(r->name) != row) abort();  // names are unique in any case
    map_objective_icon_add(row, row, static_cast<object_handle>(row), row % 2 == 0);
    if (!objective_has_object(static_cast<object_handle>(row))) abort();
  }
  for (int32_t row = objective_count() - 1; row >= 0; --row) objective_deactivate(row);
  if (objective_count() > 0) objective_remove_row(0);
  objective_table_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/objectives.xtbl"));
  out.push_back(fuzz_source_file("content/mission_objectives.xtbl"));
  // A repeated name in another case, brackets, and a record cut short.
  out.push_back(
      fuzz_bytes("<root><Table><Objective><Name>a</Name><Description>[x]]</Description></Objective><Objective><Name>A"
                 "</Name><Description>y</Description></Objective><Mission_Objective><Name>m</Name><Description>d"
                 "</Description></Mission_Objective></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(objective_tables, seeds, run, nullptr);
