// "Ambient_Prop_Info.xtbl", "Ambient_spawn_behavior.xtbl" and "ambient_spawn_info.xtbl": the text
// read as all three tables, the props both as the table check reads them (every item and effect
// name known) and as the game does, every behaviour list chosen from at a few hours, rolls and
// sexes, every spawn info record found again by its name with its targets and quota, as the base
// list and as a package's.
#include <string>

#include "ai/population/ambient_behaviours.h"
#include "ai/population/ambient_props.h"
#include "ai/population/ambient_spawn_info.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

int walk_behaviours() {
  int chosen = 0;
  for (int list = 0; list < ambient_behavior_count(); ++list)
    for (float roll : {0.0f, 42.5f, 99.9f})
      chosen += ambient_behavior_choose(list, roll > 50.0f, 12.0f, 0.5f, roll) >= 0;
  return chosen;
}

int walk_records() {
  int found = 0;
  for (int i = 0; i < ambient_spawn_info_count(); ++i) {
    const ambient_spawn_info* r = ambient_spawn_info_at(i);
    found += ambient_spawn_info_find(r->name) != nullptr;
    found += ambient_ped_target(r) + ambient_vehicle_target(r) + ambient_ped_quota(r);
  }
  ambient_spawn_types_collect();
  return found;
}

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    ambient_prop_check(table, "fuzz");
    ambient_prop_read(table);
    int seen = ambient_prop_count();
    ambient_behavior_read(table);
    seen += walk_behaviours();
    ambient_spawn_info_read(table, -1);
    seen += walk_records();
    ambient_spawn_info_set_package(1);
    ambient_spawn_info_read(table, 1);
    seen += walk_records();
    (void)seen;
    xtbl_close(table);
  }
  ambient_spawn_info_clear();
  ambient_behavior_clear();
  ambient_prop_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/Ambient_Prop_Info.xtbl"));
  out.push_back(fuzz_source_file("content/Ambient_spawn_behavior.xtbl"));
  out.push_back(fuzz_source_file("content/ambient_spawn_info.xtbl"));
  out.push_back(fuzz_bytes(
      "<root><Table><amb_prop_info><Name>beer</Name><human_attach_point>r-hand</human_attach_point>"
      "<obj_attach_point>l-hand</obj_attach_point><delete_on_exit>yes</delete_on_exit><always_on_effect>"
      "<perm_effect_type>smoke</perm_effect_type><perm_effect_attach_name>destruction</perm_effect_attach_name>"
      "</always_on_effect><anim_effect_list><anim_effect_info><anim_action_name>x</anim_action_name>"
      "<anim_effect_type>smoke</anim_effect_type><anim_effect_attach_name>r-hand</anim_effect_attach_name>"
      "<looping_effect>1</looping_effect><attach_effect>0</attach_effect></anim_effect_info></anim_effect_list>"
      "</amb_prop_info><Behaviors><Name>b</Name><Behavior_List><Behavior><Chance>-0x10</Chance>"
      "<Day_End>24</Day_End><Morale_Max>1</Morale_Max><MaleFemaleRatio>1</MaleFemaleRatio></Behavior>"
      "</Behavior_List></Behaviors><ambient_spawn_info><Name>d</Name><ped_spawn_density>high</ped_spawn_density>"
      "<default_ambient_behavior>b</default_ambient_behavior></ambient_spawn_info></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(ambient_tables, seeds, run, nullptr);
