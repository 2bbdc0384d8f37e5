// Visibility-mask files (".smsk_pc") read into a streamer of a few zones.
#include <cstring>

#include "base/byte_stream.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/zone_masks_writer.h"
#include "world/level/zone_streamer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  static std::unique_ptr<zone_streamer> s;
  if (!s) {
    const char names[3][64] = {"fz_00_15", "fz_07_07", "fz_15_00"};
    s = zone_streamer_create(3, names, zone_streamer_default_ops());
  }
  zone_masks_read(s.get(), data, size);
  // The streamer is static and outlives this call, so the masks of layer 0 are set back to all
  // ones; otherwise one input's masks would still be there for the next. Empty cells are skipped.
  for (int i = 0; i < s->layers[0].cell_count; ++i)
    if (s->layers[0].cells[i]) s->layers[0].cells[i]->visibility_mask = 0xffffffffu;
}

fuzz_input masks(uint32_t count) {
  std::vector<uint32_t> values(count);
  // Four equal bytes up to 255: 2 gives 0x02020202. From 256 on, the product wraps to 0x01010100.
  for (uint32_t i = 0; i < count; ++i) values[i] = i * 0x01010101u;
  return zone_masks_write(values.data(), count);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(masks(3));
  out.push_back(masks(2400));
}

}  // namespace

ZVK_FUZZ_TARGET(zone_masks, seeds, run, nullptr);
