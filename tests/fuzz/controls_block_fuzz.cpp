// The profile's controls block: the scheme byte and the custom bindings, checked and read into the
// custom copy; a refused block leaves the bindings as they were.
#include <cstring>

#include "camera/controls/control_config.h"
#include "camera/controls/control_presets.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  control_bindings before = *control_custom_bindings();
  if (!control_config_load(data, size) && memcmp(&before, control_custom_bindings(), sizeof before) != 0) {
    __builtin_trap();  // a refused block changed the bindings
  }
  uint8_t block[CONTROL_CONFIG_BLOCK_SIZE];
  control_config_save(block);
}

void seeds(fuzz_seed_list& out) {
  uint8_t block[CONTROL_CONFIG_BLOCK_SIZE];
  for (int scheme : {CONTROL_SCHEME_KEYBOARD, CONTROL_SCHEME_PAD_OTHER, CONTROL_SCHEME_PAD_XINPUT}) {
    control_preset_apply_to(scheme, control_custom_bindings());
    control_config_set_startup_scheme(scheme);
    control_config_save(block);
    out.emplace_back(block, block + sizeof block);
  }
  control_config_set_startup_scheme(CONTROL_SCHEME_KEYBOARD);
}

}  // namespace

ZVK_FUZZ_TARGET(controls_block, seeds, run, nullptr);
