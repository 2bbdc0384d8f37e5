// The road breaks of the world save: counts checked against the bytes left, entries of handles
// that name no road read and dropped.
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/level_objects/path_road.h"

namespace {

void run(const uint8_t* data, size_t size) {
  cfile* in = cf_open_memory(const_cast<uint8_t*>(data), size, "rb");
  if (!in) return;
  path_roads_load_breaks(in);
  cf_close(in);
}

// The section as path_roads_save_breaks writes it: the road count, then per road its handle,
// its entry count and the entries (kind << 6 | link).
fuzz_input section(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& roads) {
  memory_sink s;
  byte_writer out(s);
  out.i32(static_cast<int32_t>(roads.size()));
  for (const auto& [handle, entries] : roads) {
    out.u32(handle);
    out.u8(static_cast<uint8_t>(entries.size()));
    for (uint8_t e : entries) out.u8(e);
  }
  return s.bytes();
}

void seeds(fuzz_seed_list& out) {
  out.push_back(section({}));
  out.push_back(section({{0x77ff0001, {0xc3}}, {0x77ff0002, {0x41, 0x82, 0xc5, 0xff}}}));
}

}  // namespace

ZVK_FUZZ_TARGET(road_breaks, seeds, run, nullptr);
