// "tech_level.xtbl", "squad_loadout.xtbl", "squad_progression.xtbl" and "spawn_resource.xtbl": the
// text read as each of the four tables over fake items, characters and groups, the base tables and
// then a package's over them, every loadout equipped into a fake inventory, a pick asked of each
// team, the resources looked up by name and the package unloaded.
#include <strings.h>

#include <string>

#include "ai/campaign/loadouts.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/squad_progression.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_resources.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "tests/fuzz/fuzz_target.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "world/inventory_items.h"

namespace {

// The demo's names stand for five character types, two items and two groups of each kind.
constexpr const char* HUMAN_NAMES[] = {"zvk_PC", "zvk_demo_guard", "zvk_demo_soldier", "zvk_demo_civilian",
                                       "zvk_demo_vururedo"};
// The names and teams are filled in by find_human, not at start-up.
character_info g_humans[5];
inventory_item_info g_items[3];
vehicle_info g_vehicles[2];
// Only its address is used, to give the car a stream container that is not null.
char g_container;
int g_equipped = 0;

// Matches in any case and fills the record before handing it out. The five names get teams 0, 1,
// 1, 2 and 3 in order; an unknown name gives null.
const character_info* find_human(const char* name) {
  for (int i = 0; i < 5; ++i)
    if (strcasecmp(name, HUMAN_NAMES[i]) == 0) {
      g_humans[i].name = HUMAN_NAMES[i];
      g_humans[i].team = i == 0 ? 0 : i < 3 ? 1 : i - 1;
      return &g_humans[i];
    }
  return nullptr;
}
const vehicle_info* find_vehicle(const char* name) {
  g_vehicles[0].stream_container = reinterpret_cast<stream2_container*>(&g_container);
  return strcasecmp(name, "demo_car") == 0 ? &g_vehicles[0] : nullptr;
}
// The position in ITEMS is also the index into g_items, so both must keep the same length.
const inventory_item_info* find_item(const char* name) {
  constexpr const char* ITEMS[] = {"rifle", "grenade", "singularity_bomb"};
  for (int i = 0; i < 3; ++i)
    if (strcasecmp(name, ITEMS[i]) == 0) return &g_items[i];
  return nullptr;
}
// Knows the rifle only; the other two names find_item accepts give null here.
const item_info* find_3d_item(const char* name) {
  return strcasecmp(name, "rifle") == 0 ? reinterpret_cast<const item_info*>(&g_items[0]) : nullptr;
}
// Counts the call and never touches the human, which is why run can pass the address of g_equipped
// in place of one.
bool add_weapon(human*, const inventory_item_info* item, int32_t count) {
  g_equipped += item != nullptr && count >= 0;
  return true;
}
int character_count() { return 5; }
// Goes through find_human so that the record's name and team are set even if nothing has looked it
// up yet. The index must be below character_count.
const character_info* character_at(int i) { return find_human(HUMAN_NAMES[i]); }
bool no_squads(int, const spawn_group_vehicle*) { return false; }
int no_team() { return 0; }
int no_district() { return -1; }
bool no_mission() { return false; }
bool allowed() { return true; }

// Both readers take the same tree, each for its own kind of group. The names in it are ones the
// fakes know, so the fakes must be installed first.
void read_groups() {
  xml_node* groups = xtbl_open_text(
      "<root><Table><spawn_group_human><name>Demo Civilians</name><human_list><human_type>zvk_demo_civilian"
      "</human_type></human_list></spawn_group_human><spawn_group_vehicle><name>Demo Cars</name><vehicle_list>"
      "<vehicle_type>demo_car</vehicle_type></vehicle_list></spawn_group_vehicle></Table></root>");
  spawn_group_human_read(groups, -1);
  spawn_group_vehicle_read(groups, -1);
  xtbl_close(groups);
}

void run(const uint8_t* data, size_t size) {
  // Drops the debug messages that damaged input would cause; the sink is put back at the end.
  debug_set_sink([](const char*) {});
  // The sources are program-wide, so they are set before any table is read and reset once all
  // tables are cleared.
  spawn_group_sources_get() = {find_human, find_vehicle};
  loadout_sources_get() = {find_item, add_weapon};
  squad_progression_sources_get() = {find_human, loadout_index, character_count, character_at, no_squads, no_team};
  progression_sources_get() = {no_district, no_mission, allowed, find_3d_item};
  spawn_groups_clear();
  read_groups();
  spawn_resources_clear();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // One tree is offered to each of the four readers, so an input may hold rows of several tables
  // at once. Text that does not open skips to the clearing below.
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    tech_level_table_read(table);
    for (int i = 0; i < tech_level_count(); ++i) (void)tech_level_entry_at(i)->value;
    // Read before the squads, which find their loadouts by name through loadout_index.
    loadout_table_read(table);
    for (int i = 0; i < loadout_count(); ++i) loadout_equip(i, reinterpret_cast<human*>(&g_equipped));
    // Takes the values -1 and 1: the base tables first, then the same rows again as package 1.
    for (int package = -1; package <= 1; package += 2) {
      squad_progression_read(table, package);
      spawn_resource_read(table, package);
      // The fake characters use teams 0 to 3, so -1 and 4 try a team just outside on either side.
      for (int team = -1; team <= 4; ++team) {
        progression_entry e;
        squad_member_pick(team, team == 1, &e);
        squad_types_reserve(team, 2);
      }
    }
    // The lookup comes after the unload, so it searches what is left once the package's rows are
    // gone.
    spawn_resources_unload_package();
    (void)spawn_resource_find_or_default("demo_mission");
    xtbl_close(table);
  }
  // Runs whether or not the text opened, so no rows are carried into the next input.
  tech_level_table_clear();
  loadout_table_clear();
  squad_progression_clear();
  spawn_resources_clear();
  spawn_groups_clear();
  spawn_group_sources_reset();
  loadout_sources_reset();
  squad_progression_sources_reset();
  progression_sources_reset();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  for (const char* file : {"content/tech_level.xtbl", "content/squad_loadout.xtbl", "content/squad_progression.xtbl",
                           "content/spawn_resource.xtbl"})
    out.push_back(fuzz_source_file(file));
  // Values at the edge of 32 bits: the two spawn weights, 2147483647 and 1, add up to one more
  // than an int32_t holds, and so would two of the populations together. The loadout L stands in
  // the same text, so the squad's weapon_type can be resolved.
  out.push_back(fuzz_bytes(
      "<root><Table><squad_loadout><Name>L</Name><weapon_type>rifle</weapon_type><grenades><grenade_type>normal"
      "</grenade_type><grenade_count>-0x7fffffff</grenade_count></grenades></squad_loadout><squad_progression>"
      "<Name>Primary VIZ</Name><team>VIZ</team><squad_level_1><progression_properties><squad_property><human_type>"
      "zvk_demo_guard</human_type><weapon_type>L</weapon_type><spawn_weight>2147483647</spawn_weight></squad_property>"
      "<squad_property><human_type>zvk_demo_guard</human_type><weapon_type>L</weapon_type><spawn_weight>1"
      "</spawn_weight></squad_property></progression_properties></squad_level_1></squad_progression>"
      "<spawn_resource_entry><Name>Default</Name><viz_population>2147483647</viz_population><krx_population>"
      "2147483647</krx_population><mar_population>-1</mar_population></spawn_resource_entry></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(progression_tables, seeds, run, nullptr);
