#pragma once
// Ambient prop kinds for tests whose characters carry one: an item row and a prop record of each
// name, and a character's record set to carry a kind (no prop object is made).

#include <string>

#include "ai/population/ambient_props.h"
#include "base/xtbl.h"
#include "characters/human_instance.h"
#include "tests/weapons/item_rows.h"

// Replaces the item table and the prop table with one kind of each name, carried in the right hand.
inline bool carried_prop_kinds_load(std::initializer_list<const char*> names) {
  if (!item_rows_load(names)) return false;
  std::string text = "<root><Table>";
  for (const char* name : names)
    text += std::string("<amb_prop_info><Name>") + name +
            "</Name><human_attach_point>r-hand</human_attach_point><obj_attach_point>weapon_handle"
            "</obj_attach_point><delete_on_exit>no</delete_on_exit></amb_prop_info>";
  xml_node* table = xtbl_open_text((text + "</Table></root>").c_str());
  if (!table) return false;
  const int kept = ambient_prop_read(table);
  xtbl_close(table);
  return kept == static_cast<int>(names.size());
}

inline void carried_prop_kinds_clear() {
  ambient_prop_clear();
  item_table_main_clear();
}

// The character carries the named kind (null or an unknown name: none).
inline bool carry_prop(human* h, const char* name) {
  human_instance* r = h ? human_instance_of(h) : nullptr;
  if (!r) return false;
  r->ambient_prop = name ? ambient_prop_find_index(name) : -1;
  return true;
}
