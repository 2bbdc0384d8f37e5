#pragma once
// The bytes of a saved critical area (section 14) with any field, as the tests and the fuzz
// harness's seeds write them: centre, radius, flags and countdown handle.
#include <cstdint>
#include <vector>

#include "base/cfile.h"

inline std::vector<uint8_t> critical_area_section_bytes(uint32_t centre, float radius, uint32_t flags,
                                                        int32_t countdown) {
  std::vector<uint8_t> bytes(64);
  if (cfile* file = cf_open_memory(bytes.data(), bytes.size(), "wb")) {
    cf_write_int(static_cast<int32_t>(centre), file);
    cf_write_float(radius, file);
    cf_write_int(static_cast<int32_t>(flags), file);
    cf_write_int(countdown, file);
    bytes.resize(static_cast<size_t>(cf_tell(file)));
    cf_close(file);
  }
  return bytes;
}
