// Vehicle descriptions of the data tool (`zvktool vehicle create`): the text read into a container
// description and written as both halves (the whole command: it has no entry that only reads).
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "tools/tool_commands.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::string desc = fuzz_put_file("fuzz.txt", data, size);
  if (!desc.empty()) fuzz_run_tool(tool_vehicle_main, {"create", fuzz_scratch_folder() + "fuzz.ccar_pc", desc});
}

void seeds(fuzz_seed_list& out) {
  // The demo's three vehicles: the walker's brings turned constraint frames and joints.
  for (const char* name :
       {"content/vehicles/demo_car.txt", "content/vehicles/demo_flyer.txt", "content/vehicles/demo_walker.txt"}) {
    fuzz_input desc = fuzz_source_file(name);
    if (!desc.empty()) out.push_back(desc);
  }
  out.push_back(
      fuzz_bytes("material m s 1 1 1\nchassis\ncylinder 0 0 0 0 1 0 0.5 m\npart p\nkind Door\n"
                 "box 0 0 0 1 1 1\nconstraint ragdoll p chassis 0 0 0 1 2 3 4 5 6\n"));
}

void init() {}

}  // namespace

ZVK_FUZZ_TARGET(vehicle_desc, seeds, run, init);
