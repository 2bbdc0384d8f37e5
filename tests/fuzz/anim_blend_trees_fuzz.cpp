// "anim_blend_trees.xtbl": the text read as the game reads that table, then looked up.
#include "tests/fuzz/anim_table_fuzz.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) { anim_table_fuzz_one("anim_blend_trees.xtbl", data, size); }

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/anim_blend_trees.xtbl")); }

}  // namespace

ZVK_FUZZ_TARGET(anim_blend_trees, seeds, run, nullptr);
