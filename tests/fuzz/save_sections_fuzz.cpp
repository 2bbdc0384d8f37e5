// Sections of a saved game read back by their owners: the statistics, the difficulty settings and
// the mission's critical area (section 14, read while the script timers hold one timer, handle 0).
// An input is the three sections joined.
#include <vector>

#include "activities/critical_area.h"
#include "app/difficulty.h"
#include "app/statistics.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "script/script_timers.h"
#include "tests/activities/critical_area_section.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> sections = fuzz_split(data, size, 3);
  byte_reader in(sections[0].data(), sections[0].size());
  stats_load(in);
  if (cfile* file = cf_open_memory(sections[1].data(), sections[1].size(), "rb")) {
    difficulty_settings_load(file);
    cf_close(file);
  }
  script_timer_create(CRITICAL_AREA_COUNTDOWN_MS);
  if (cfile* file = cf_open_memory(sections[2].data(), sections[2].size(), "rb")) {
    critical_area_load(file);
    cf_close(file);
  }
  stats_reset(true, true);
  difficulty_reset();
  critical_area_reset();
  script_timers_reset();
}

// The area's section as the saved world writes it: no area; and its fields one by one, for an area
// the writer only saves in play.
fuzz_input saved_area() {
  fuzz_input bytes(64);
  if (cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb")) {
    critical_area_save(file);
    bytes.resize(static_cast<size_t>(cf_tell(file)));
    cf_close(file);
  }
  return bytes;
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
  // No area, then an armed one counting down on the timer the run makes.
  out.push_back(fuzz_join({stats.bytes(), difficulty, saved_area()}));
  out.push_back(
      fuzz_join({stats.bytes(), difficulty,
                 critical_area_section_bytes(0x00460001u, 10.0f, CRITICAL_AREA_ENABLED | CRITICAL_AREA_ARMED, 0)}));
}

}  // namespace

ZVK_FUZZ_TARGET(save_sections, seeds, run, nullptr);
