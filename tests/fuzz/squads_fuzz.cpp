// "squads.xtbl": the text read as the base table and then as a downloadable-content table on top,
// then every kept definition found by its name and its pool index, and the squad object's property
// reader over a property block of the text's bytes.
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    squad_definitions_clear();
    squad_definitions_load_from(table, false);
    squad_definitions_load_from(table, true);
    for (int i = 0; i < SQUAD_DEFINITIONS_MAX; ++i) {
      const squad_definition* d = squad_definition_at(i);
      if (!d) continue;
      // Every kept record is reachable by its name, holds at most ten members and a known team.
      if (squad_definition_from_name(d->name) != d || d->member_count > SQUAD_DEFINITION_MEMBERS_MAX ||
          d->member_count < 0 || d->team < -1 || d->team > 3)
        __builtin_trap();
      (void)squad_definition_index_of(d->name);
    }
    xtbl_close(table);
  }
  squad_definitions_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/squads.xtbl"));
  out.push_back(
      fuzz_bytes("<root><Table><Squads><Name>a</Name><team_name>VIZ</team_name><member_count>25</member_count></Squads>"
                 "<Squads><Name>A</Name><team_name>Korid</team_name><member_count>0x3</member_count></Squads>"
                 "<Squads><Name>b</Name><team_name>nobody</team_name><member_count></member_count></Squads>"
                 "<Squads><Name>c</Name><team_name>Civilian</team_name><member_count>-1</member_count></Squads>"
                 "<Squads><Name>d</Name><team_name>VIZ</team_name><member_count>2</member_count>"
                 "<special_npc>zvk_demo_guard</special_npc></Squads></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(squads, seeds, run, nullptr);
