// "spawn_group_human.xtbl" and "spawn_group_vehicle.xtbl": the text read as both tables, as the
// base tables and then as a content package's over them, every kept group found again by its name,
// its team asked, the package defaults computed and the package unloaded.
#include <strings.h>

#include <string>

#include "ai/population/spawn_groups.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "tests/fuzz/fuzz_target.h"
#include "vehicles/tables/vehicle_info_record.h"

namespace {

// The demo's type names stand for four character types (teams 0..3) and two vehicle types (one
// without container); other names are unknown.
constexpr const char* HUMAN_NAMES[] = {"zvk_PC", "zvk_demo_guard", "civilian", "vururedo"};
character_info g_humans[4];
vehicle_info g_vehicles[2];
char g_container;

const character_info* find_human(const char* name) {
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(name, HUMAN_NAMES[i]) == 0) {
      g_humans[i].name = HUMAN_NAMES[i];
      g_humans[i].team = i;
      return &g_humans[i];
    }
  return nullptr;
}

const vehicle_info* find_vehicle(const char* name) {
  g_vehicles[0].stream_container = reinterpret_cast<stream2_container*>(&g_container);
  g_vehicles[0].default_team = 1;
  if (strcasecmp(name, "demo_car") == 0) return &g_vehicles[0];
  if (strcasecmp(name, "demo_flyer") == 0) return &g_vehicles[1];
  return nullptr;
}

int walk() {
  int found = 0;
  for (int team = -1; team <= 4; ++team) {
    if (const spawn_group_human* g = spawn_group_human_default(team))
      found += spawn_group_human_find(g->name) == g && spawn_group_human_team(g) <= 3;
    if (const spawn_group_vehicle* g = spawn_group_vehicle_default(team)) found += g->members.count > 0;
  }
  return found;
}

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  spawn_group_sources_get() = {find_human, find_vehicle};
  spawn_groups_clear();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    spawn_group_human_read(table, -1);
    spawn_group_vehicle_read(table, -1);
    spawn_group_fallbacks_update();
    int found = walk();
    spawn_groups_package_begin();
    spawn_group_human_read(table, 1);
    spawn_group_vehicle_read(table, 1);
    spawn_group_defaults_update();
    found += walk();
    spawn_groups_package_unload();
    found += walk();
    (void)found;
    xtbl_close(table);
  }
  spawn_groups_clear();
  spawn_group_sources_reset();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/spawn_group_human.xtbl"));
  out.push_back(fuzz_source_file("content/spawn_group_vehicle.xtbl"));
  out.push_back(
      fuzz_bytes("<root><Table><spawn_group_human><name>My Default Squad</name><human_list><human_type>zvk_demo_guard"
                 "</human_type><human_type>civilian</human_type></human_list></spawn_group_human>"
                 "<spawn_group_vehicle><name>Default Cars</name><vehicle_list><vehicle_type>demo_flyer</vehicle_type>"
                 "<vehicle_type>demo_car</vehicle_type></vehicle_list></spawn_group_vehicle></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(spawn_groups, seeds, run, nullptr);
