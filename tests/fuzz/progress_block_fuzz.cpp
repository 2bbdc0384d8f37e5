// The player's saved progress block: either size is read into a native record and taken into a
// scratch block; any other size is refused and leaves the scratch block as it was.
#include <cstring>

#include "app/statistics.h"
#include "base/byte_stream.h"
#include "characters/player.h"
#include "characters/player_progress.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  static player_meta_data block;
  player_meta_reset(&block);
  static progress_saved saved;
  if (progress_block_parse(data, size, &saved)) {
    progress_block_apply(&block, saved);
    if (block.play_time_ms > PLAYER_PLAY_TIME_MAX) __builtin_trap();  // a loaded play time beyond its limit
    memory_sink sink;
    byte_writer out(sink);
    progress_block_write(&block, saved.record_count == PLAYER_UPGRADES, out);
  } else if (block.salvage != 0 || block.mining_finds != 0) {
    __builtin_trap();  // a refused block changed the player's
  }
  stats_reset(true, true);
}

void seeds(fuzz_seed_list& out) {
  player_meta_data block;
  player_meta_reset(&block);
  block.salvage = 2500;
  block.mining_finds = 12;
  block.play_time_ms = 654321;
  block.upgrades[3].level = 2;
  for (bool all : {true, false}) {
    memory_sink sink;
    byte_writer w(sink);
    progress_block_write(&block, all, w);
    out.push_back(sink.bytes());
  }
}

}  // namespace

ZVK_FUZZ_TARGET(progress_block, seeds, run, nullptr);
