#pragma once
// Turret rows over rig part items with loaded meshes carrying the part tags, and a gun, for tests
// and benchmarks that make turrets.

#include <string>
#include <vector>

#include "base/xtbl.h"
#include "render/assets/mesh_libraries.h"
#include "tests/weapons/weapon_rows.h"
#include "tools/asset_file_writer.h"
#include "weapons/turret.h"
#include "weapons/turret_table.h"
#include "world/object_stream.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

// Part meshes: the base's swivel half a metre up, the middle's body tag 0.3 m above that, the
// top's head tag 0.5 m forward.
inline bool turret_mesh_load(const char* name, const std::vector<mesh_file_tag_desc>& tags) {
  mesh_file_desc d;
  mesh_geometry g;
  g.add_box({-0.3f, 0.0f, -0.3f}, {0.3f, 0.5f, 0.3f});
  g.store(&d.mesh);
  d.mesh.lods.push_back({{}, {-0.3f, 0.0f, -0.3f}, {0.3f, 0.5f, 0.3f}, {{0, 0, 36, {0, 8}}}});
  d.tags = tags;
  std::vector<uint8_t> cpu, gpu;
  if (!mesh_file_write(d, &cpu, &gpu)) return false;
  const std::string file = std::string(name) + ".csmesh_pc";
  return static_mesh_load(file.c_str(), nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                          static_cast<uint32_t>(gpu.size()));
}

inline mesh_file_tag_desc turret_tag(const char* name, const vector3& at) {
  mesh_file_tag_desc tag;
  tag.name = name;
  tag.transform.position = at;
  return tag;
}

// The item table with the part items (4 kg each) and the weapon table with "gun", "cannon" and the
// further weapon records given.
inline bool turret_items_load(const std::string& more_weapons = "") {
  item_table_main_clear();
  const std::string parts =
      "<Item><Name>test_item</Name><streaming_category>environmental</streaming_category></Item>"
      "<Item><Name>tbase</Name><streaming_category>environmental</streaming_category><Mass>4</Mass>"
      "<Mesh><Filename>tbase.csmesh_pc</Filename></Mesh></Item>"
      "<Item><Name>tmid</Name><streaming_category>environmental</streaming_category><Mass>4</Mass>"
      "<Mesh><Filename>tmid.csmesh_pc</Filename></Mesh></Item>";
  xml_node* parsed = xtbl_open_text(("<root><Table>" + parts + "</Table></root>").c_str());
  if (!parsed) return false;
  table_problems problems{"item table", "test"};
  bool ok = item_table_read(const_cast<item_table&>(item_table_main()), parsed, ITEM_LOAD_BASE, problems);
  xtbl_close(parsed);
  weapon_table_main_clear();
  parsed = xtbl_open_text(
      ("<root><Table>" + weapon_record("gun", 2) + weapon_record("cannon", 3) + more_weapons + "</Table></root>")
          .c_str());
  if (!parsed) return false;
  ok = weapon_table_read(const_cast<weapon_table&>(weapon_table_main()), parsed, {}, problems) && ok;
  xtbl_close(parsed);
  return ok && problems.count == 0;
}

// A turret row: the name, the extra elements, a base of "tbase" and a middle of "tmid".
inline std::string turret_row(const std::string& name, const std::string& extra) {
  return "<Turret><Name>" + name + "</Name><Weapon>gun</Weapon>" + extra +
         "<TurretBase><Item>tbase</Item></TurretBase><TurretMiddle><Item>tmid</Item></TurretMiddle></Turret>";
}

// The part meshes and the items and weapons of turret_items_load.
inline bool turret_parts_load(const std::string& more_weapons = "") {
  return turret_mesh_load("tbase", {turret_tag("turret_swivel", {0.0f, 0.5f, 0.0f})}) &&
         turret_mesh_load("tmid", {turret_tag("turret_body", {0.0f, 0.3f, 0.0f})}) && turret_items_load(more_weapons);
}

// Reads the turret rows into the program's turret table.
inline bool turret_rows_read(const std::string& rows) {
  xml_node* parsed = xtbl_open_text(("<root><Table>" + rows + "</Table></root>").c_str());
  if (!parsed) return false;
  turret_table_read(parsed, "test", -1);
  xtbl_close(parsed);
  return true;
}

// A turret of the row made at the point and streamed in at once with its weapons; null with a
// reason when refused.
inline turret* turret_make(world* w, world_zone* zone, const char* row, const vector3& at) {
  prop_block block;
  if (!turret_create_props_init(&block, turret_info_find(row), at, matrix33(), -1)) return nullptr;
  turret* t = turret_from_object(object_create(w, object_type_id("turret"), &block, zone, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (!t) return nullptr;
  object_stream_in(t, w);
  for (object_handle h : {t->primary_weapon, t->secondary_weapon})
    if (object* weapon = h == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(h)) object_stream_in(weapon, w);
  t->on_parent_event(0);
  return t;
}
