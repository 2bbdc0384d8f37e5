#pragma once
// Seeds of the saved-inventory harnesses, made by the game's writer, and the item table they name.

#include <cstring>
#include <memory>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "characters/player_inventory.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/inventory_items.h"

// The source tree's item table as the program's table.
inline void player_inventory_fuzz_init() {
  const fuzz_input table = fuzz_source_file("content/items_inventory.xtbl");
  fuzz_put_file("items_inventory.xtbl", table.data(), table.size());
  cf_init(fuzz_scratch_folder().c_str());
  inventory_items_load(-1);
  msg_clear();
}

// Bodies of none, one and three records of the table's items.
inline void player_inventory_seeds(fuzz_seed_list& out) {
  static const char* const names[] = {"rifle", "rocket_launcher", "flare"};
  for (int count : {0, 1, 3}) {
    auto inventory = std::make_unique<player_saved_inventory>();
    inventory->count = count;
    for (int i = 0; i < count; ++i) {
      player_saved_record& r = inventory->records[i];
      r.slot = i;
      std::strcpy(r.name, names[i]);
      r.ammunition = 1 + i;
      r.rounds = 30 * i;
    }
    std::vector<uint8_t> bytes(PLAYER_INVENTORY_SNAPSHOT_SIZE);
    cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb");
    if (!file) continue;
    player_inventory_write(*inventory, file);
    bytes.resize(static_cast<size_t>(cf_tell(file)));
    cf_close(file);
    out.push_back(bytes);
  }
}
