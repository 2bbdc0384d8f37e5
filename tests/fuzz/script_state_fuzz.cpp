// The scripts' part of a saved game: a record read back with every count, name and node checked;
// each run ends with the level's reset, so the pools start every run empty.
#include <vector>

#include "base/cfile.h"
#include "script/script_groups.h"
#include "script/script_load.h"
#include "script/script_managed_groups.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/script_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  if (cfile* file = cf_open_memory(copy.data(), copy.size(), "rb")) {
    script_state_load(file);
    cf_close(file);
  }
  script_level_reset();
}

// A saved level: a started script, a repeatable one waiting on an event, an active group.
fuzz_input saved_level() {
  script_level_reset();
  script_writer w;
  w.var("v");
  w.begin_script(script_writer::arg("flag", "yes").c_str());
  w.action("post_message", script_writer::arg("string", "now"), "v");
  w.begin_delay(5, 5);
  w.action("object_remove", script_writer::arg("object", "1f"));
  w.end_delay();
  w.end_script();
  w.begin_script(script_writer::event("salvage_created").c_str(), "-1");
  w.action("post_message", script_writer::arg("string", "salvage"));
  w.end_script();
  w.begin("managed", "fuzz_group");
  w.begin_script(
      script_writer::function("and", script_writer::arg("flag", "yes") + script_writer::event("mission_failure"))
          .c_str());
  w.action("post_message", script_writer::arg("string", "group"));
  w.end_script();
  w.end();
  script_load_text(w.text().c_str(), "fuzz.scriptx");
  script_group_activate(script_group_find("fuzz_group"), 0);
  script_process();
  std::vector<uint8_t> bytes(1 << 16);
  cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb");
  script_state_save(file);
  bytes.resize(static_cast<size_t>(cf_tell(file)));
  cf_close(file);
  script_level_reset();
  return bytes;
}

void seeds(fuzz_seed_list& out) { out.push_back(saved_level()); }

}  // namespace

ZVK_FUZZ_TARGET(script_state, seeds, run, nullptr);
