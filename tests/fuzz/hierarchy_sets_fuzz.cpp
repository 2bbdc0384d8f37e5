// Section 13 of the saved world: the removed-objects and restored-objects sets of the object
// hierarchy, read back into the sets and then asked about every handle read.
#include <vector>

#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/object_hierarchy.h"

namespace {

void run(const uint8_t* data, size_t size) {
  object_hierarchy_init();
  fuzz_input bytes(data, data + size);
  if (cfile* file = cf_open_memory(bytes.data(), bytes.size(), "rb")) {
    if (hierarchy_sets_read(file)) {
      for (size_t at = 2; at + 4 <= size; at += 4) {
        object_handle handle = static_cast<object_handle>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                                          static_cast<uint32_t>(data[at + 3]) << 24);
        hierarchy_is_restored(handle);
      }
    }
    cf_close(file);
  }
  object_hierarchy_init();
}

void seeds(fuzz_seed_list& out) {
  object_hierarchy_init();
  for (uint32_t i = 0; i < 40; ++i) removed_objects_add(0x78000000u + i);
  fuzz_input bytes(4096);
  if (cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb")) {
    hierarchy_sets_write(file);
    bytes.resize(static_cast<size_t>(cf_tell(file)));
    cf_close(file);
  }
  out.push_back(bytes);
  out.push_back(fuzz_input{0, 0, 0, 0});
  object_hierarchy_init();
}

}  // namespace

ZVK_FUZZ_TARGET(hierarchy_sets, seeds, run, nullptr);
