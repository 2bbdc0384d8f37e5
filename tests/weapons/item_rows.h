#pragma once
// Rows of the program's item table for tests that create items: each named row is a plain
// environmental item. Items are created with a block naming their row ("item_type").

#include <string>

#include "app/table_check.h"
#include "base/xtbl.h"
#include "weapons/item_table.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

constexpr const char* TEST_ITEM_ROW = "test_item";

// Replaces the program's item table with one row of each name.
inline bool item_rows_load(std::initializer_list<const char*> names) {
  item_table_main_clear();
  std::string text = "<root><Table>";
  for (const char* name : names)
    text += std::string("<Item><Name>") + name + "</Name><streaming_category>environmental</streaming_category></Item>";
  text += "</Table></root>";
  xml_node* parsed = xtbl_open_text(text.c_str());
  if (!parsed) return false;
  table_problems problems{"item table", "test"};
  const bool ok = item_table_read(const_cast<item_table&>(item_table_main()), parsed, ITEM_LOAD_BASE, problems);
  xtbl_close(parsed);
  return ok && problems.count == 0;
}

// A creation block at `position` for an item of the named row.
inline void item_block(prop_block* block, const char* row, const vector3& position) {
  float xyz[3] = {position.x, position.y, position.z};
  prop_block_set_value(block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string(row, block, pk_item_type);
}
