#pragma once
// Zone and layer object streams (".zvkzone_pc", ".layer_pc" and saved zone states): a 24-byte
// header {"ZONE", version 36, record count, handle-list count, zone hash word, flags}, an optional
// 87368-byte handle index (the image of a 7280-slot table from handle to record offset), the
// handle list and the record stream. Each record is a 52-byte header, the property count and
// byte count (u16 each) and the property records, the next one starting on a 4-byte boundary.
//
// A stream is read by checking all of it into a `zone_stream_view` first: counts against the size,
// the index chains and values, every record and its property block. Only a checked view is walked,
// so nothing is created from a file that turns out damaged half-way.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_stream.h"
#include "base/hash_table.h"
#include "world/world.h"

constexpr uint32_t ZONE_STREAM_MAGIC = 0x454E4F5A;  // "ZONE"
constexpr uint32_t ZONE_STREAM_VERSION = 36;
constexpr uint32_t ZONE_HEADER_SIZE = 24;
constexpr uint32_t ZONE_INDEX_SLOTS = 7280;
constexpr uint32_t ZONE_INDEX_SIZE = 87368;
constexpr uint32_t ZONE_DATA_WITH_INDEX = ZONE_HEADER_SIZE + ZONE_INDEX_SIZE;  // 87392
constexpr uint32_t ZONE_RECORD_HEADER = 52;
constexpr uint32_t ZONE_RECORD_PROPERTIES_AT = 56;  // after the property count and byte count

// Header flags.
constexpr uint32_t ZONE_FLAG_SMALL = 0x1;               // copied into the zone's kind byte; no index
constexpr uint32_t ZONE_FLAG_CREATE_WORLD_LEVEL = 0x2;  // records flagged world-level are created
constexpr uint32_t ZONE_FLAG_NO_INDEX = 0x4;

// Record flags.
constexpr uint16_t ZONE_RECORD_WORLD_LEVEL = 0x0001;
constexpr uint16_t ZONE_RECORD_RESPAWN_ROOT = 0x0004;
constexpr uint16_t ZONE_RECORD_NEVER_CREATED = 0x0008;
constexpr uint16_t ZONE_RECORD_SPATIAL = 0x0010;  // the object's spatial flag
constexpr uint16_t ZONE_RECORD_FLAG_A6 = 0x0020;  // the object's flags A bit 6
constexpr int ZONE_RECORD_MODE_SHIFT = 8;         // multiplayer mode mask: bit (8 + mode)

// The handle index: handle -> offset of its record from the start of the record stream.
using zone_handle_index = uint_data_hash_table<uint32_t, ZONE_INDEX_SLOTS>;
static_assert(zone_handle_index::IMAGE_SIZE + zone_handle_index::VALUES_SIZE == ZONE_INDEX_SIZE,
              "the handle index image is 87368 bytes");

// A checked zone or layer image. The bytes are the caller's and must stay unchanged while the view
// is used.
struct zone_stream_view {
  char name[64] = {};
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t record_count = 0;
  uint32_t handle_count = 0;
  uint32_t zone_hash = 0;
  uint32_t flags = 0;
  bool has_index = false;
  uint32_t handles_at = 0;   // offset of the handle list
  uint32_t records_at = 0;   // offset of the record stream
  uint32_t records_end = 0;  // offset just past the last counted record
};

// Whether a header's flags call for a handle index.
inline bool zone_flags_have_index(uint32_t flags) { return (flags & (ZONE_FLAG_SMALL | ZONE_FLAG_NO_INDEX)) == 0; }

// Checks the whole image. A damaged one is refused (false, `out` empty) with a reason naming
// `name` and the byte offset, ending in "Please resave zone".
bool zone_stream_read(zone_stream_view* out, const void* data, size_t size, const char* name);

// Entry `i` of the handle list.
object_handle zone_stream_handle(const zone_stream_view* view, uint32_t i);

// Walks the records: start with *offset = 0 (an offset in the record stream) and call until false.
// `record` gets the header fields and a property view over the image's bytes.
bool zone_stream_next(const zone_stream_view* view, uint32_t* offset, uint32_t* index, zone_object_record* record);
// The record's box and its placement ("just_pos", else "op") hold only finite numbers. False with
// "zone file \"NAME\": object 0x%08x: ..." in the message buffer otherwise; such a record is skipped.
bool zone_record_values_finite(const zone_stream_view* view, const zone_object_record* record);
// The record at an offset of the record stream; false (with a reason) when none starts there.
bool zone_stream_record_at(const zone_stream_view* view, uint32_t offset, zone_object_record* record);
// The record offset the index gives for a handle, -1 when the image has no index or no entry.
int64_t zone_stream_index_find(const zone_stream_view* view, object_handle handle);

struct zone_index_stats {
  uint32_t entries = 0;
  uint32_t buckets_used = 0;
  uint32_t longest_chain = 0;
  uint32_t free_head = 0;
};
// Statistics of the index (all zero without one).
zone_index_stats zone_stream_index_stats(const zone_stream_view* view);

// ---- writing ----

// The 24-byte header.
bool zone_header_write(data_sink& sink, uint32_t record_count, uint32_t handle_count, uint32_t zone_hash,
                       uint32_t flags);
// One record with its properties, padded to 4 bytes; false (nothing sensible written) when its
// properties pass the 0xffff-byte record size.
bool zone_record_write(data_sink& sink, const zone_object_record& record);
// The index image of `count` records in `records` (a record stream already checked or written
// here); false with a reason when more than 7280 distinct handles need a slot.
bool zone_index_write(data_sink& sink, const uint8_t* records, uint32_t size, uint32_t count);

// A zone or layer image put together record by record (tools, tests, fixtures).
struct zone_image {
  std::vector<uint8_t> records;
  uint32_t record_count = 0;
  std::vector<object_handle> handles;
};
bool zone_image_add(zone_image* image, const zone_object_record& record);
// Header, the index unless the flags say none, the handle list, the records.
bool zone_image_write(const zone_image& image, uint32_t flags, uint32_t zone_hash, data_sink& sink);
