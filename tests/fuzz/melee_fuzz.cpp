// "melee.xtbl": the text read as the game reads it, then every move found by its name and asked for
// the strike data of each of its animation sets and of a name it lacks.
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/melee.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  std::string text(reinterpret_cast<const char*>(data), size);
  if (const xml_node* parsed = xtbl_open_text(text.c_str())) {
    static melee_table table;
    table_problems problems;
    if (melee_table_read(table, parsed, problems)) {
      for (int i = 0; i < table.move_count; ++i) {
        const melee_move& move = table.moves[i];
        for (int s = 0; s < move.set_count; ++s) melee_move_data(&move, move.set_keys[s]);
        melee_move_data(&move, "no such set.xtbl");
      }
    }
    xtbl_close(parsed);
  }
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/melee.xtbl")); }

}  // namespace

ZVK_FUZZ_TARGET(melee, seeds, run, nullptr);
