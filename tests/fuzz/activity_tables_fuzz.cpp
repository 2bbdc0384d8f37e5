// The three activity tables and the stand-ins of the activities' registry: the text read as each
// of them (with squads from the same text), then every kept record looked up by its name and every
// record's standard rewards read.
#include <cstdlib>
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/level_objects/activity_stand_ins.h"
#include "world/level_objects/activity_tables.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/standard_rewards.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  // The copy ends in a terminator, which the raw input does not, and the parser takes a plain C
  // string.
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    squad_tables_clear();
    activity_tables_clear();
    // Squads and vehicle groups come before the tables that refer to them by name, such as the
    // courier's Courier_Squad and Vehicle_Group.
    squad_definitions_load_from(table);
    spawn_vehicle_groups_load_from(table);
    courier_table_load_from(table);
    // -1 loads as the base game; the 2 below loads the same text as a package, so each of its
    // records meets one of the same name.
    demolitions_master_table_load_from(table, -1);
    house_arrest_table_load_from(table, -1);
    // A package's records on top, then given back.
    demolitions_master_table_load_from(table, 2);
    house_arrest_table_load_from(table, 2);
    demolitions_master_table_unload_dlc();
    house_arrest_table_unload_dlc();
    activity_stand_ins_clear();
    activity_stand_ins_load_from(table);
    // This walk comes after the package is unloaded, so the lookups also show whether the base
    // records survived it.
    for (const xml_node* e = table->child; e; e = e->next) {
      char name[64];
      // An element without a readable name can't be looked up and is passed over.
      if (!xtbl_try_read_string(name, sizeof name, e, "Name")) continue;
      const house_arrest_record* h = house_arrest_find(name);
      const demolitions_master_record* d = demolitions_master_find(name);
      const courier_definition* c = courier_definition_find(name);
      // Each count must fit its fixed array, however many entries the text lists.
      if (h && h->reinforcement_count > HOUSE_ARREST_REINFORCEMENTS) abort();
      if (d && d->weapon_count > DEMOLITIONS_MASTER_WEAPONS) abort();
      // The speed has to be brought into its range on loading; the first handwritten seed asks for
      // 99.
      if (c && (c->normal_speed < COURIER_SPEED_MIN || c->normal_speed > COURIER_SPEED_MAX)) abort();
      standard_rewards rewards;
      // The struct is declared without values, so a read that returns false must still have set
      // these two fields to zero.
      if (!standard_rewards_read(e, &rewards) && (rewards.salvage != 0 || rewards.morale_increase != 0.0f)) abort();
      // Each name is tried in each kind of table, and the result is dropped: the lookup only has
      // to cope with names that belong elsewhere.
      for (int kind = 0; kind < ACTIVITY_TABLE_COUNT; ++kind) activity_stand_in_record(kind, name);
    }
    xtbl_close(table);
  }
  // Done whether or not the text parsed, so no record carries over into the next input.
  activity_tables_clear();
  activity_stand_ins_clear();
  squad_tables_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/activity_courier_chase.xtbl"));
  out.push_back(fuzz_source_file("content/activity_demolitions_master.xtbl"));
  out.push_back(fuzz_source_file("content/activity_house_arrest.xtbl"));
  out.push_back(fuzz_source_file("content/activity_stand_ins.xtbl"));
  // One record for each loader, with awkward values: a start delay that is not a number, a
  // negative level and spawn delay, a very long kill time, and a name of 34 characters that still
  // fits the 64-byte buffer of the walk above.
  out.push_back(fuzz_bytes(
      "<root><Table><Squads><Name>s</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "<Vehicle_Spawn_Group><Name>g</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group>"
      "<Courier><Name>c</Name><Reward>1</Reward><Start_Delay>x</Start_Delay><Normal_Speed>99</Normal_Speed>"
      "<Courier_Squad>s</Courier_Squad><Vehicle_Group>g</Vehicle_Group></Courier>"
      "<house_arrest><Name>h</Name><Level>-1</Level><intro_info><intro_voice_line>v</intro_voice_line>"
      "</intro_info><reinforcement_list><reinforcement_data><squad_def>s</squad_def><spawn_delay>-4</spawn_delay>"
      "</reinforcement_data></reinforcement_list><Hostage_Kill_Time>99999999</Hostage_Kill_Time></house_arrest>"
      "<Demolitions_Master><Name>a_name_far_longer_than_twenty_four</Name><Weapon_List><Weapon_Data><Ammo>1</Ammo>"
      "</Weapon_Data></Weapon_List></Demolitions_Master></Table></root>"));
  // Standard rewards with fractions, a bad text, a huge salvage and an empty block.
  out.push_back(fuzz_bytes(
      "<root><Table><house_arrest><Name>r</Name><reinforcement_list></reinforcement_list><Standard_Rewards>"
      "<VIZ_Control_Reduction>2.5</VIZ_Control_Reduction><Morale_Increase>x</Morale_Increase>"
      "<Salvage_Reward>99999999999</Salvage_Reward></Standard_Rewards></house_arrest>"
      "<Demolitions_Master><Name>d</Name><Standard_Rewards></Standard_Rewards></Demolitions_Master></Table></root>"));
}

}  // namespace

// No set-up function is passed, because a run clears the tables before it loads them.
ZVK_FUZZ_TARGET(activity_tables, seeds, run, nullptr);
