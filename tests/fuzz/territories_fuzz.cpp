// "territories.xtbl": the text read as the game reads that table, then looked up.
#include "tests/fuzz/fuzz_target.h"
#include "tests/world/world_tables_fuzz.h"

namespace {

void run(const uint8_t* data, size_t size) { territories_fuzz_one(data, size); }

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/territories.xtbl")); }

}  // namespace

ZVK_FUZZ_TARGET(territories, seeds, run, nullptr);
