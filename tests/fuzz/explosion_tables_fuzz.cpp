// "salvage.xtbl" and "explosions.xtbl": two texts in one input, read in the game's order, then every
// row looked up by name, id and address.
#include <string>

#include "base/xtbl.h"
#include "effects/explosion_table.h"
#include "tests/fuzz/fuzz_target.h"
#include "weapons/salvage.h"

namespace {

// Reads one part as the table chosen by its place in the input: 0 is salvage, 1 is explosions.
// Text that does not open leaves that table empty, and the other part is still read.
void read_part(const fuzz_input& part, int which) {
  const std::string text(part.begin(), part.end());
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return;
  if (which == 0) salvage_table_read(table, "salvage.xtbl");
  if (which == 1) explosion_table_read(table, "explosions.xtbl");
  xtbl_close(table);
}

void run(const uint8_t* data, size_t size) {
  salvage_table_reset();
  explosion_table_reset();
  const std::vector<fuzz_input> parts = fuzz_split(data, size, 2);
  // Salvage is read first, as explosion rows refer to salvage materials. The second bound covers a
  // split that yields fewer parts.
  for (int i = 0; i < 2 && i < static_cast<int>(parts.size()); ++i) read_part(parts[i], i);
  for (int i = 0; i < explosion_info_count(); ++i) {
    const explosion_info* row = explosion_info_at(i);
    // The results are dropped: these calls exercise the lookups and do not check that the same row
    // comes back.
    explosion_info_from_name(row->name);
    explosion_info_from_id(row->id);
    explosion_info_index_of(row);
    salvage_material_at(row->salvage_material);
  }
  for (int i = 0; i < salvage_entry_count(); ++i) salvage_material_at(salvage_entry_at(i)->material);
  explosion_table_reset();
  salvage_table_reset();
}

void seeds(fuzz_seed_list& out) {
  // The join order must match the part numbers in read_part.
  out.push_back(fuzz_join({fuzz_source_file("content/salvage.xtbl"), fuzz_source_file("content/explosions.xtbl")}));
}

}  // namespace

ZVK_FUZZ_TARGET(explosion_tables, seeds, run, nullptr);
