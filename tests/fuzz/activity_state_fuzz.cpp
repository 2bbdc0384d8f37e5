// The activities' part of a saved game (section 5): the pending node and every type's masks, read
// back with a short record refused; each run puts the table's masks back to clear.
#include <vector>

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void clear_state() {
  for (int type = 1; type < ACTIVITY_TYPE_COUNT; ++type) {
    if (activity_base* a = activity_table_entry(type)) a->s.hold_mask = a->s.block_mask = 0;
  }
  activity_manager().pending_node = OBJECT_HANDLE_NONE;
}

void run(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  if (cfile* file = cf_open_memory(copy.data(), copy.size(), "rb")) {
    activity_load(file);
    cf_close(file);
  }
  clear_state();
}

// A section as the saved world writes it, with the masks a mission and the camera leave.
fuzz_input saved_section(bool blocked) {
  clear_state();
  if (blocked) {
    activity_block_modal_for_mission();
    activities_suspend(4);
    mayhem_hold(0);
    activity_manager().pending_node = 0x77ff0003u;
  }
  std::vector<uint8_t> bytes(4096);
  cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb");
  activity_save(file);
  bytes.resize(static_cast<size_t>(cf_tell(file)));
  cf_close(file);
  clear_state();
  return bytes;
}

void seeds(fuzz_seed_list& out) {
  out.push_back(saved_section(false));
  out.push_back(saved_section(true));
  fuzz_input cut = saved_section(true);
  cut.resize(cut.size() / 2);
  out.push_back(cut);
}

void init() { activity_table_register(); }

}  // namespace

ZVK_FUZZ_TARGET(activity_state, seeds, run, init);
