// "reinforcement_profile.xtbl" and "korrid_reinforcement.xtbl": the text read as both tables over
// a few squad definitions and vehicle groups, the allied table as the base and then as a
// package's over it, every profile searched for, every pick made and resolved, and the tables
// read again so that the references of the first read resolve to nothing.
#include <string>

#include "ai/campaign/reinforcement_tables.h"
#include "ai/population/spawn_groups.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/level_objects/squad_definitions.h"

namespace {

// Fuzzes two table readers over one parsed text and follows the references they hand out. A run
// loads a fixed set of squads, makes the mission_running source answer false, then reads the same
// tree twice, profiles first and then allied records first, with use_tables searching the result
// after each pass. The run ends by clearing the tables and squads and resetting the sources and
// message sink.
bool no_mission() { return false; }

void read_world() {
  xml_node* t = xtbl_open_text(
      "<root><Table><Squads><Name>demo_viz_car_squad</Name><team_name>VIZ</team_name><member_count>2</member_count>"
      "</Squads><Squads><Name>demo_viz_patrol</Name><team_name>VIZ</team_name><member_count>4</member_count>"
      "</Squads><Squads><Name>basic_squad_1</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "<Squads><Name>basic_squad_2</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "<Squads><Name>demo_korrid_fighters</Name><team_name>Korid</team_name><member_count>3</member_count>"
      "</Squads></Table></root>");
  squad_definitions_load_from(t);
  xtbl_close(t);
}

void use_tables() {
  const reinforcement_profile* found[REINFORCEMENT_PROFILES_MAX];
  fixed_array<const reinforcement_profile*> out{found, REINFORCEMENT_PROFILES_MAX, 0};
  // Six alert values by four levels give 24 searches, with -1 included in both. Each hit goes
  // through a reference and back, and the squad loop tests p because resolving can give null.
  for (int alert = -1; alert <= 4; ++alert)
    for (int level = -1; level <= 2; ++level) {
      reinforcement_profiles_find(alert, level, 13, &out);
      for (int i = 0; i < out.count; ++i) {
        const reinforcement_profile* p = reinforcement_profile_resolve(reinforcement_profile_ref_of(found[i]));
        for (int s = 0; p && s < p->squad_count; ++s) {
          (void)squad_definition_at(p->squads[s].squad_def);
          (void)reinforcement_group(p->squads[s].vehicle_group);
        }
      }
    }
  // -1 and 2 lie outside the 0 to 1 span of the other values; ref is resolved only when the pick
  // reports success.
  for (float support : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f}) {
    korrid_reinforcement_ref ref;
    if (reinforcement_allied_pick(support, &ref)) (void)reinforcement_allied_resolve(ref)->respawn_delay;
  }
}

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  squad_definitions_clear();
  read_world();
  reinforcement_table_sources_get().mission_running = no_mission;
  // The opener takes a bare C string, so the copy supplies the terminator, and an input holding a
  // zero byte is read only up to it: ab, zero, cd is read as ab.
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    reinforcement_profiles_read(table);
    korrid_reinforcement_read(table, -1);
    use_tables();
    // Filled before the second read, which is what makes it stale. If no profile matches alert 2
    // and level 0, it stays default-built and is still resolved below.
    reinforcement_profile_ref kept;
    if (reinforcement_profiles_used() > 0) {
      const reinforcement_profile* first[1];
      fixed_array<const reinforcement_profile*> one{first, 1, 0};
      if (reinforcement_profiles_find(2, 0, 13, &one) > 0) kept = reinforcement_profile_ref_of(first[0]);
    }
    korrid_reinforcement_read(table, 4);
    reinforcement_profiles_read(table);
    (void)reinforcement_profile_resolve(kept);
    use_tables();
    xtbl_close(table);
  }
  reinforcement_tables_clear();
  reinforcement_table_sources_reset();
  squad_definitions_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  for (const char* file : {"content/reinforcement_profile.xtbl", "content/korrid_reinforcement.xtbl"})
    out.push_back(fuzz_source_file(file));
  // Both record kinds share one table, with integers at the edge of 32 bits: -0x7fffffff is
  // -2147483647, one above the lowest value, which morale_level holds.
  out.push_back(fuzz_bytes(
      "<root><Table><ReinforcementProfile><Name>p</Name><alert_level>RED</alert_level><progression_level>-0x7fffffff"
      "</progression_level><reinforcement_type><Flag>flyer</Flag><Flag>x</Flag></reinforcement_type><spawn_delay>"
      "2147483647</spawn_delay><squad_list><squad_info><squad_def>basic_squad_1</squad_def><destroy_partial>1"
      "</destroy_partial><vehicle_group>nothing</vehicle_group></squad_info></squad_list></ReinforcementProfile>"
      "<korrid_reinforcement_info><Name>demo_korrid_fighters</Name><morale_level>-2147483648</morale_level>"
      "<respawn_delay>2147483647</respawn_delay></korrid_reinforcement_info></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(reinforcement_tables, seeds, run, nullptr);
