// The player's saved inventory: a section body read and checked as a load reads it, with the
// program's item table loaded so that well-formed records reach every field.
#include <cstring>
#include <memory>

#include "base/cfile.h"
#include "base/message.h"
#include "characters/player_inventory.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/player_inventory_seeds.h"

namespace {

void run(const uint8_t* data, size_t size) {
  auto inventory = std::make_unique<player_saved_inventory>();
  fuzz_input bytes(data, data + size);
  if (cfile* file = cf_open_memory(bytes.data(), bytes.size(), "rb")) {
    player_inventory_read(file, inventory.get());
    cf_close(file);
  }
}

void seeds(fuzz_seed_list& out) { player_inventory_seeds(out); }

}  // namespace

ZVK_FUZZ_TARGET(player_inventory, seeds, run, player_inventory_fuzz_init);
