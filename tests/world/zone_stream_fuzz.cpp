#include "tests/world/zone_stream_fuzz.h"

#include "world/zone_stream.h"

int zone_stream_fuzz_one(const uint8_t* data, size_t size) {
  zone_stream_view view;
  if (!zone_stream_read(&view, data, size, "fuzz")) return 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < view.handle_count; ++i) sum += zone_stream_handle(&view, i);
  uint32_t offset = 0, index = 0;
  zone_object_record record;
  while (zone_stream_next(&view, &offset, &index, &record)) {
    sum += record.class_id + record.properties.count;
    int64_t at = zone_stream_index_find(&view, record.handle);
    zone_object_record found;
    if (at >= 0 && zone_stream_record_at(&view, static_cast<uint32_t>(at), &found)) sum += found.handle;
  }
  zone_index_stats stats = zone_stream_index_stats(&view);
  sum += stats.entries + stats.longest_chain;
  return sum == 0xffffffffu;  // keeps the reads
}
