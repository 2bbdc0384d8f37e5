// "footsteps.xtbl": the text read as the game reads it, over a small materials table, then every
// set looked up by name and each of its step and jump slots asked for.
#include <cstring>
#include <string>

#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "characters/footsteps.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/materials.h"

namespace {

void run(const uint8_t* data, size_t size) {
  // Each run installs a sink that drops messages and puts back the null sink at its end, so a
  // damaged input does not flood the output.
  debug_set_sink([](const char*) {});
  static destruction_material materials[2];
  const char* names[2] = {"default", "concrete"};
  for (int i = 0; i < 2; ++i) {
    // The rows are static, so each run resets them before naming them and nothing carries over
    // from the previous input.
    materials[i] = destruction_material();
    strncpy(materials[i].name, names[i], sizeof materials[i].name - 1);
    materials[i].name_crc = name_crc(names[i]);
  }
  // A copy of the whole tables struct, taken before the fields are pointed at the two local rows
  // and assigned back at the end.
  const materials_tables saved = materials_main();
  materials_main().materials = materials;
  materials_main().material_count = 2;
  materials_main().default_material_id = 0;
  // The input has no terminator, so it is copied into a string first; through c_str() the parser
  // gets text that ends at the first zero byte.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (const xml_node* parsed = xtbl_open_text(text.c_str())) {
    alignas(16) static uint8_t buffer[1 << 18];
    mempool pool(buffer, sizeof buffer, "fuzz footsteps", 8);
    if (footsteps_read(parsed, "fuzz", &pool)) {
      for (int i = 0; i < footstep_set_count(); ++i) {
        const footstep_set* set = footstep_set_at(i);
        footstep_set_find(set->name);
        // Only ids 0 and 1 have a row, so -1 and 2 ask for materials on either side of the table.
        for (int material = -1; material < 3; ++material) {
          for (int shape = 0; shape < FOOTSTEP_SHAPE_TYPES; ++shape) {
            // One counter covers both two-way arguments: sub 0, 1, 2, 3 gives the pairs (0,0),
            // (0,1), (1,0), (1,1).
            for (int sub = 0; sub < 4; ++sub) footstep_step_effect(set, material, sub / 2, shape, sub % 2);
            footstep_jump_effect(set, material, shape, 0);
            footstep_jump_effect(set, material, shape, 1);
          }
        }
      }
    }
    xtbl_close(parsed);
    // Done even when the read failed, so the next input does not start with sets from this one.
    footsteps_clear();
  }
  materials_main() = saved;
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/footsteps.xtbl")); }

}  // namespace

ZVK_FUZZ_TARGET(footsteps, seeds, run, nullptr);
