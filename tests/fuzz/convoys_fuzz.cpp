// "convoys.xtbl" with the squad and vehicle-group tables its members name: the text read as each
// of the three tables, then every convoy looked up by name and its members walked.
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/squad.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    squad_tables_clear();
    convoy_table_clear();
    squad_definitions_load_from(table);
    spawn_vehicle_groups_load_from(table);
    convoy_table_load_from(table);
    // Every kept convoy is found by its name, and its members name known squads.
    int members = 0;
    for (int i = 0; i < convoy_definition_count(); ++i) {
      const convoy_definition* d = convoy_definition_at(i);
      if (d && convoy_definition_find(d->name) == d && d->member_count <= CONVOY_MEMBERS_MAX)
        for (int m = 0; m < d->member_count; ++m) members += d->members[m].squad != nullptr;
    }
    (void)members;
    xtbl_close(table);
  }
  convoy_table_clear();
  squad_tables_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/convoys.xtbl"));
  out.push_back(fuzz_source_file("content/squads.xtbl"));
  out.push_back(fuzz_source_file("content/spawn_vehicle_groups.xtbl"));
  // All three in one table, so that the convoy's members find their squads and groups.
  out.push_back(fuzz_bytes(
      "<root><Table><Squads><Name>s</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "<Vehicle_Spawn_Group><Name>g</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group>"
      "<Convoy><Name>c</Name><MemberSquads><M><Squad>s</Squad><Role>Target</Role><VehicleGroup>g</VehicleGroup></M>"
      "<M><Squad>s</Squad><Role>On-Foot Escort</Role></M></MemberSquads><difficulty>2</difficulty>"
      "<Type>Destroy</Type><NormalSpeed>0.5</NormalSpeed><EvadeSpeed>45</EvadeSpeed>"
      "<tod_info><spawn_start_time>-3</spawn_start_time></tod_info></Convoy></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(convoys, seeds, run, nullptr);
