// "roadblock_formation.xtbl" and "roadblock_types.xtbl" with the squad and vehicle-group tables
// their squads name: the text read as each table, then every kept type looked up by name and its
// formation and squad entries walked.
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/level_objects/roadblock_tables.h"
#include "world/level_objects/squad.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    squad_tables_clear();
    roadblock_tables_clear();
    squad_definitions_load_from(table);
    spawn_vehicle_groups_load_from(table);
    roadblock_formations_load_from(table);
    roadblock_types_load_from(table);
    // A formation read again updates the record the types point to.
    roadblock_formations_load_from(table);
    int walked = 0;
    for (const xml_node* e = xml_find_child(table, "roadblock_data"); e;
         e = xml_find_next(table, e, "roadblock_data")) {
      char name[64];
      if (!xtbl_try_read_string(name, sizeof name, e, "Name")) continue;
      const roadblock_data* d = roadblock_type_find(name);
      if (!d || d->squad_count > ROADBLOCK_TYPE_SQUADS_MAX) continue;
      for (int i = 0; i < d->squad_count; ++i) walked += d->squads[i] && d->squads[i]->squad != nullptr;
      if (d->formation) walked += d->formation->barricade_count + d->formation->turret_count;
    }
    (void)walked;
    xtbl_close(table);
  }
  roadblock_tables_clear();
  squad_tables_clear();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/roadblock_formation.xtbl"));
  out.push_back(fuzz_source_file("content/roadblock_types.xtbl"));
  out.push_back(fuzz_source_file("content/squads.xtbl"));
  // All four in one table, with children the readers skip and records they give back.
  out.push_back(fuzz_bytes(
      "<root><Table><Squads><Name>s</Name><team_name>VIZ</team_name><member_count>2</member_count></Squads>"
      "<Vehicle_Spawn_Group><Name>g</Name><Vehicle>demo_car</Vehicle></Vehicle_Spawn_Group>"
      "<formation_info><Name>f</Name><barricade_pos_grid><b><offset_x>1</offset_x><offset_z>2</offset_z>"
      "<offset_rotation>90</offset_rotation></b><b><offset_x>1</offset_x></b></barricade_pos_grid>"
      "<turret_pos_grid><t><turret_type>mg</turret_type><offset_x>0</offset_x><offset_z>-3</offset_z>"
      "<offset_rotation>0</offset_rotation></t></turret_pos_grid></formation_info>"
      "<formation_info><Name>empty</Name></formation_info>"
      "<roadblock_data><Name>r</Name><barrier_pattern>f</barrier_pattern><squad_grid>"
      "<q><squad_def>s</squad_def><offset_x>0</offset_x><offset_z>-8</offset_z><offset_rotation>180</offset_rotation>"
      "<vehicle_type>g</vehicle_type><stay_in_vehicle>true</stay_in_vehicle><allow_pursuit>1</allow_pursuit></q>"
      "<q><squad_def>nobody</squad_def><offset_x>0</offset_x><offset_z>0</offset_z><offset_rotation>0</"
      "offset_rotation></q>"
      "</squad_grid></roadblock_data>"
      "<roadblock_data><Name>lost</Name><barrier_pattern>nowhere</barrier_pattern></roadblock_data>"
      "</Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(roadblock_tables, seeds, run, nullptr);
