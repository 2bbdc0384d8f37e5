// The local player's two framed sections of a saved game (the inventory, then the progress block)
// read together as the player's creation reads them: frames and bodies into native records. A
// whole read leaves the stream exactly at the second frame's end; records stay within their limits.
#include <cstring>
#include <memory>

#include "app/statistics.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "characters/player.h"
#include "characters/player_progress.h"
#include "characters/player_sections.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/player_inventory_seeds.h"

namespace {

uint32_t word_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void run(const uint8_t* data, size_t size) {
  auto sections = std::make_unique<player_saved_sections>();
  fuzz_input bytes(data, data + size);
  cfile* file = cf_open_memory(bytes.data(), bytes.size(), "rb");
  if (!file) return;
  if (player_sections_read(file, sections.get())) {
    // The second frame's end word lies after the first section's body; the read stops on it.
    const uint32_t first_end = word_at(bytes.data() + 4);
    if (first_end + 8 > bytes.size() || static_cast<uint32_t>(cf_tell(file)) != word_at(bytes.data() + first_end + 4))
      __builtin_trap();  // a whole read that does not end at the frame's end
    if (sections->inventory.count < 0 || sections->inventory.count > PLAYER_INVENTORY_RECORDS_MAX) __builtin_trap();
    static player_meta_data block;
    player_meta_reset(&block);
    progress_block_apply(&block, sections->progress);
    if (block.play_time_ms > PLAYER_PLAY_TIME_MAX) __builtin_trap();
  }
  cf_close(file);
  stats_reset(true, true);
}

// One framed section as the world's save writes it: its start offset, its end offset, its body.
void frame(fuzz_input& out, const fuzz_input& body) {
  const uint32_t at = static_cast<uint32_t>(out.size());
  const uint32_t end = at + 8 + static_cast<uint32_t>(body.size());
  for (uint32_t v : {at, end})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
}

void seeds(fuzz_seed_list& out) {
  fuzz_seed_list inventories{fuzz_input{}};  // an empty body first (saves without an inventory)
  player_inventory_seeds(inventories);
  player_meta_data block;
  player_meta_reset(&block);
  block.salvage = 1200;
  block.crate_finds = 3;
  block.upgrades[5].level = 1;
  for (size_t i = 0; i < inventories.size(); ++i) {
    memory_sink progress;
    byte_writer w(progress);
    progress_block_write(&block, i % 2 == 0, w);
    fuzz_input seed;
    frame(seed, inventories[i]);
    frame(seed, progress.bytes());
    out.push_back(seed);
  }
}

}  // namespace

ZVK_FUZZ_TARGET(player_sections, seeds, run, player_inventory_fuzz_init);
