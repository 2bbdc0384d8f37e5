// Sections of a saved game read back by their owners: the statistics and the difficulty settings.
// An input is the two sections joined.
#include <vector>

#include "app/difficulty.h"
#include "app/statistics.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> sections = fuzz_split(data, size, 2);
  byte_reader in(sections[0].data(), sections[0].size());
  stats_load(in);
  if (cfile* file = cf_open_memory(sections[1].data(), sections[1].size(), "rb")) {
    difficulty_settings_load(file);
    cf_close(file);
  }
  stats_reset(true, true);
  difficulty_reset();
}

void seeds(fuzz_seed_list& out) {
  memory_sink stats;
  byte_writer w(stats);
  stat_increment(0);
  stats_save(w);
  fuzz_input difficulty(4096);
  if (cfile* file = cf_open_memory(difficulty.data(), difficulty.size(), "wb")) {
    difficulty_settings_save(file);
    difficulty.resize(static_cast<size_t>(cf_tell(file)));
    cf_close(file);
  }
  stats_reset(true, true);
  out.push_back(fuzz_join({stats.bytes(), difficulty}));
}

}  // namespace

ZVK_FUZZ_TARGET(save_sections, seeds, run, nullptr);
