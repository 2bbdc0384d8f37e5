#pragma once
// Rows of the program's weapon table for tests that create weapons: a record with the required
// elements and plain values, `fields` first (a child is found first in file order, so `fields`
// may replace them). Every record names the item row "test_item".

#include <string>

#include "app/table_check.h"
#include "base/xtbl.h"
#include "tests/weapons/item_rows.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"

constexpr const char* TEST_WEAPON_ROW = "test_weapon";

inline std::string weapon_record(const std::string& name, int id, const std::string& fields = "") {
  return "<Weapon><Name>" + name + "</Name>" + fields + "<Unique_ID>" + std::to_string(id) + "</Unique_ID><Item_3d>" +
         TEST_ITEM_ROW +
         "</Item_3d><Weapon_Class>bullet</Weapon_Class><Animation_Group>Rifle</Animation_Group>"
         "<Ammo_Type>bullet</Ammo_Type><Magazine_Size>30</Magazine_Size><Num_Magazines>4</Num_Magazines>"
         "<Max_Rounds>240</Max_Rounds><Ammo_Box_Restock>60</Ammo_Box_Restock>"
         "<Default_Refire_Delay>250</Default_Refire_Delay><Range_Max>80</Range_Max><Range_Red>60</Range_Red>"
         "<Min_Engagement_Distance>2</Min_Engagement_Distance><Max_Engagement_Distance>50</Max_Engagement_Distance>"
         "<aim_assist>0.5</aim_assist></Weapon>";
}

// The same record without its "Ammo_Type" element.
inline std::string weapon_record_without_ammo_type(const std::string& name, int id, const std::string& fields = "") {
  std::string record = weapon_record(name, id, fields);
  const std::string ammo = "<Ammo_Type>bullet</Ammo_Type>";
  return record.erase(record.find(ammo), ammo.size());
}

// Replaces the program's weapon table with the records over the item table as it stands.
inline bool weapon_rows_read(const std::string& records) {
  weapon_table_main_clear();
  xml_node* parsed = xtbl_open_text(("<root><Table>" + records + "</Table></root>").c_str());
  if (!parsed) return false;
  table_problems problems{"weapon table", "test"};
  const bool ok = weapon_table_read(const_cast<weapon_table&>(weapon_table_main()), parsed, {}, problems);
  xtbl_close(parsed);
  return ok && problems.count == 0;
}

// Replaces the program's item table with "test_item" and its weapon table with the records.
inline bool weapon_rows_load(const std::string& records) {
  return item_rows_load({TEST_ITEM_ROW}) && weapon_rows_read(records);
}

// Replaces the inventory item table with one row of each name (a weapon record names its row by
// "<Inventory_Item>").
inline bool inventory_item_rows_load(std::initializer_list<const char*> names) {
  inventory_items_clear();
  std::string text = "<root><Table>";
  for (const char* name : names)
    text += std::string("<Inventory_Item><Name>") + name + "</Name><Display_Name>ITEM_" + name +
            "</Display_Name></Inventory_Item>";
  text += "</Table></root>";
  xml_node* parsed = xtbl_open_text(text.c_str());
  if (!parsed) return false;
  table_problems problems{"inventory item table", "test"};
  const bool ok = inventory_items_read(const_cast<inventory_item_table&>(inventory_items()), parsed, problems);
  xtbl_close(parsed);
  return ok && problems.count == 0;
}
