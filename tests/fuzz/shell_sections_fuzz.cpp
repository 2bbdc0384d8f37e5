// The shell's own sections of a saved game read back: the calendar, the mission state, the
// districts, the mission progress and the second mission state. An input is the five joined.
#include <vector>

#include "app/calendar.h"
#include "app/mission_flow.h"
#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

using section_load = bool (*)(cfile*);
using section_save = bool (*)(cfile*);

const section_load LOADS[] = {calendar_restore, mission_state_load, district_state_load, mission_progress_load,
                              mission_state_load_2};

bool save_mission_state(cfile* file) { return mission_state_save(file, true); }

const section_save SAVES[] = {calendar_save, save_mission_state, district_state_save, mission_progress_save,
                              mission_state_save_2};

constexpr size_t SECTION_COUNT = sizeof LOADS / sizeof LOADS[0];

void reset() {
  clock_reset();
  mission_flow_reset();
}

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> sections = fuzz_split(data, size, SECTION_COUNT);
  for (size_t i = 0; i < SECTION_COUNT; ++i) {
    if (cfile* file = cf_open_memory(sections[i].data(), sections[i].size(), "rb")) {
      LOADS[i](file);
      cf_close(file);
    }
  }
  reset();
}

void seeds(fuzz_seed_list& out) {
  mission_flow_new_game();
  clock_set_time(18, 30);
  std::vector<fuzz_input> sections;
  for (section_save save : SAVES) {
    fuzz_input bytes(1 << 16);
    if (cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb")) {
      save(file);
      bytes.resize(static_cast<size_t>(cf_tell(file)));
      cf_close(file);
    }
    sections.push_back(bytes);
  }
  reset();
  out.push_back(fuzz_join(sections));
}

}  // namespace

ZVK_FUZZ_TARGET(shell_sections, seeds, run, nullptr);
