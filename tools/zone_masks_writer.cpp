/*
 * Serialises visibility masks as five header words, the last being the count, followed by the
 * masks, so mask i starts at byte 20 + 4 * i.
 */
#include "tools/zone_masks_writer.h"

#include "base/byte_stream.h"
#include "world/level/zone_streamer.h"

std::vector<uint8_t> zone_masks_write(const uint32_t* masks, uint32_t count) {
  memory_sink sink;
  byte_writer out(sink);
  for (uint32_t v : {ZONE_MASK_MAGIC, ZONE_MASK_VERSION, 0u, 0u, count}) out.u32(v);
  // The caller must supply at least count masks; with count 0 the pointer is not read.
  for (uint32_t i = 0; i < count; ++i) out.u32(masks[i]);
  return sink.bytes();
}
