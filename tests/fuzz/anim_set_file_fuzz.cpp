// An animation set file: both passes over the text as the game makes them, the ranges between
// them, then the lookups of every set.
#include "characters/anim/anim_names.h"
#include "tests/fuzz/anim_table_fuzz.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  std::string text(reinterpret_cast<const char*>(data), size);
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    table_problems problems{"animation set file", "fuzz"};
    anim_names_checksums_begin();
    anim_set_file_read(table, "fuzz", 1, problems);
    anim_sets_link(problems);
    anim_set_ranges_build(problems);
    anim_set_file_read(table, "fuzz", 2, problems);
    anim_names_checksums_end();
    anim_table_fuzz_lookups();
    xtbl_close(table);
  }
  anim_set_tables_clear();
  anim_lib_reset_tables();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/anim_set_demo_human.xtbl")); }

}  // namespace

ZVK_FUZZ_TARGET(anim_set_file, seeds, run, nullptr);
