// The last-level file ("zvk_last_level_pc.txt"): its text parsed into the level name and the
// start-without-scripts flag; an accepted name is safe to put into a path.
#include <cstring>

#include "tests/fuzz/fuzz_target.h"
#include "world/level/level_start.h"
#include "world/zone_files.h"

namespace {

void run(const uint8_t* data, size_t size) {
  char name[64];
  bool single = false;
  if (!last_level_parse(reinterpret_cast<const char*>(data), size, name, &single)) return;
  if (strnlen(name, sizeof name) == sizeof name || !level_name_is_safe(name)) __builtin_trap();
}

void seeds(fuzz_seed_list& out) {
  fuzz_input demo = fuzz_source_file("content/demo/zvk_last_level_pc.txt");
  if (!demo.empty()) out.push_back(demo);
  out.push_back(fuzz_bytes("terr_08_08\r\nsingle\r\n"));
  out.push_back(fuzz_bytes("terr_08_08"));
}

}  // namespace

ZVK_FUZZ_TARGET(last_level, seeds, run, nullptr);
