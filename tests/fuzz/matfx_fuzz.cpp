// "matfx.xtbl" and "blood_decal.xtbl": the text read as the game reads each table, then the rows
// looked up by name.
#include <string>

#include "base/xtbl.h"
#include "effects/decals.h"
#include "effects/matfx_table.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/matfx.xtbl"));
  out.push_back(fuzz_source_file("content/blood_decal.xtbl"));
}

void run(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    material_effect_table_read(table, "matfx.xtbl");
    blood_decal_table_read(table, "blood_decal.xtbl");
    xtbl_close(table);
  }
  for (int i = -1; i <= material_effect_count(); ++i) {
    const material_effect_info* row = material_effect_info_from_index(i);
    if (row) material_effect_find(row->name);
  }
  material_effect_find("reconstructor_shards");
  blood_decal_table_clear();
  material_effect_table_clear();
}

}  // namespace

ZVK_FUZZ_TARGET(matfx, seeds, run, nullptr);
