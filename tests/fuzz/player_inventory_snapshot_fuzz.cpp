// The 1,024-byte inventory snapshot of an activity: the input fills the snapshot (cut or padded
// with zeros) and its records are copied into a saved-game body.
#include <cstring>
#include <vector>

#include "base/cfile.h"
#include "characters/player_inventory.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/player_inventory_seeds.h"

namespace {

void run(const uint8_t* data, size_t size) {
  uint8_t snapshot[PLAYER_INVENTORY_SNAPSHOT_SIZE] = {};
  if (size > 0) std::memcpy(snapshot, data, size < sizeof snapshot ? size : sizeof snapshot);
  std::vector<uint8_t> out(PLAYER_INVENTORY_SNAPSHOT_SIZE * 2);
  if (cfile* file = cf_open_memory(out.data(), out.size(), "wb")) {
    player_inventory_copy_snapshot_bytes(snapshot, file);
    cf_close(file);
  }
}

void seeds(fuzz_seed_list& out) { player_inventory_seeds(out); }

}  // namespace

ZVK_FUZZ_TARGET(player_inventory_snapshot, seeds, run, player_inventory_fuzz_init);
