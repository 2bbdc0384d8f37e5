#pragma once
// The animation tables' harnesses: the input parsed as a table and read by the game's reader of
// that table (its table check), then the lookups over what was read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_tables.h"

// The lookups of every set in every group over a spread of ids, and of every variant type.
inline void anim_table_fuzz_lookups() {
  for (int set = 0; set < anim_set_count(); ++set) {
    for (int group = 0; group < ANIM_GROUP_COUNT; ++group)
      for (int id = 0; id < ANIM_ID_COUNT; id += 7) anim_set_find_anim(group, set, id);
    for (int type = 0; type < ANIM_VARIANT_TYPE_COUNT; ++type) anim_set_find_variant(anim_set_get(set), type);
  }
  for (int row = 0; row < anim_action_row_count(); ++row) anim_action_row_find(anim_action_info_get(row)->name);
}

// Reads the input as the table `name`; the tables and the registry are emptied afterwards.
inline void anim_table_fuzz_one(const char* name, const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    if (table_check_fn check = table_check_find(name)) check(table, "fuzz");
    anim_table_fuzz_lookups();
    xtbl_close(table);
  }
  anim_set_tables_clear();
  anim_lib_reset_tables();
  debug_set_sink(nullptr);
}
