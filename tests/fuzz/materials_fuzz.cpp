// The four destruction material tables: the text read as the game reads each of them in their load order, then looked
// up.
#include "tests/fuzz/fuzz_target.h"
#include "tests/world/world_tables_fuzz.h"

namespace {

void run(const uint8_t* data, size_t size) { materials_fuzz_one(data, size); }

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/zvk_effect_materials.xtbl"));
  out.push_back(fuzz_source_file("content/zvk_materials.xtbl"));
  out.push_back(fuzz_source_file("content/zvk_melee_groups.xtbl"));
  out.push_back(fuzz_source_file("content/zvk_bullet_groups.xtbl"));
}

}  // namespace

ZVK_FUZZ_TARGET(materials, seeds, run, nullptr);
