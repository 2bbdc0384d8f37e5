#pragma once
// Effect-table rows for tests of the table's users: rows named in order, each with a plain sound
// of the same name (the sound hooks then know every name), read as the game reads "effects.xtbl".

#include <string>

#include "base/xtbl.h"
#include "effects/effect_sound_hooks.h"
#include "effects/effect_tables.h"

// Rows 0..count-1 named names[0..count-1]; false when the table refused them.
inline bool effect_rows_load(const char* const* names, int count) {
  effect_tables_reset();
  effect_sound_hooks_get().foley_id = [](const char* name) { return name && name[0] ? 0 : -1; };
  std::string rows;
  for (int i = 0; i < count; ++i)
    rows += std::string("<Effect><Name>") + names[i] + "</Name><sound>" + names[i] + "</sound></Effect>";
  xml_node* table = xtbl_open_text(("<root><Table>" + rows + "</Table></root>").c_str());
  const bool ok = table && effect_table_read(table, "effects.xtbl") && effect_info_count() == count;
  if (table) xtbl_close(table);
  return ok;
}

// The table emptied and the sound hooks back to the game's.
inline void effect_rows_clear(const effect_sound_hooks& kept) {
  effect_tables_reset();
  effect_sound_hooks_get() = kept;
}
