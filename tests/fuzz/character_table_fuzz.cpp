// "character.xtbl": the text read as the game reads the base table and then as a package over it,
// then every entry looked up by name and checksum and a persona picked.
#include <string>

#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  std::string text(reinterpret_cast<const char*>(data), size);
  if (const xml_node* parsed = xtbl_open_text(text.c_str())) {
    alignas(16) static uint8_t buffer[1 << 20];
    mempool pool(buffer, sizeof buffer, "fuzz characters", 8);
    character_tables_clear();
    if (character_table_read(parsed, "fuzz", &pool, true) && character_table_read(parsed, "fuzz", &pool, false)) {
      for (int i = 0; i < character_info_count(); ++i) {
        const character_info* info = character_info_at(i);
        character_info_find(info->name);
        character_info_find_by_crc(info->name_checksum);
        character_pick_persona(info, true, false, true, false);
      }
    }
    xtbl_close(parsed);
    character_tables_clear();
  }
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/character.xtbl")); }

}  // namespace

ZVK_FUZZ_TARGET(character_table, seeds, run, nullptr);
