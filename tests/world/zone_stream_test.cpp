// Zone stream images: the writer and the checked reader, the handle index, damaged files.
#include <functional>

#include "tests/world/zone_fixture.h"
#include "tests/world/zone_stream_fuzz.h"
#include "world/zone_stream.h"

namespace {

using namespace zone_test;

const object_handle A = level_handle(7, 8, 1);
const object_handle B = level_handle(7, 8, 2);
const object_handle C = level_handle(7, 8, 0x20003);

// The records differ on purpose: the second has A as its parent and no name, the third another
// class and two flags combined. A reader that mixed up fields or carried a value over from the
// record before would show in the comparisons.
std::vector<record_desc> three_records() {
  return {{"navpoint", A, {1, 2, 3}, OBJECT_HANDLE_NONE, 0, "first"},
          {"navpoint", B, {4, 5, 6}, A, ZONE_RECORD_SPATIAL},
          {"ladder", C, {7, 8, 9}, OBJECT_HANDLE_NONE, 0x0200 | ZONE_RECORD_WORLD_LEVEL, "third"}};
}

TEST(zone_stream, written_images_read_back_record_by_record_with_or_without_index) {
  const struct {
    uint32_t flags;
    bool index;
  } rows[] = {{0, true}, {ZONE_FLAG_CREATE_WORLD_LEVEL, true}, {4, false}, {5, false}, {1, false}};
  // Whether an image carries an index follows from its flags: the rows with 0 and
  // ZONE_FLAG_CREATE_WORLD_LEVEL have one, the rows with 4, 5 and 1 do not. The start of the
  // handle list moves accordingly.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags);
    std::vector<uint8_t> bytes = zone_bytes(three_records(), row.flags, {A, C}, 0x1234);
    zone_stream_view view;
    ASSERT_TRUE(zone_stream_read(&view, bytes.data(), bytes.size(), "terr_07_08.zvkzone_pc")) << thread_scratch_text();
    EXPECT_EQ(view.has_index, row.index);
    EXPECT_EQ(view.handles_at, row.index ? ZONE_DATA_WITH_INDEX : ZONE_HEADER_SIZE);
    EXPECT_EQ(view.zone_hash, 0x1234u);
    ASSERT_EQ(view.handle_count, 2u);
    EXPECT_EQ(zone_stream_handle(&view, 1), C);

    std::vector<record_desc> descs = three_records();
    uint32_t offset = 0, index = 0;
    zone_object_record record;
    for (const record_desc& desc : descs) {
      // Kept before zone_stream_next moves the cursor on: this is the record's own offset, the
      // value the index must give for its handle further down.
      uint32_t at = offset;
      ASSERT_TRUE(zone_stream_next(&view, &offset, &index, &record)) << thread_scratch_text();
      EXPECT_EQ(at % 4, 0u);
      EXPECT_EQ(record.class_id, object_type_id(desc.class_name));
      EXPECT_EQ(record.handle, desc.handle);
      EXPECT_EQ(record.parent, desc.parent);
      EXPECT_EQ(record.flags, desc.flags);
      EXPECT_EQ(record.box.min.z, desc.position.z - 0.5f);
      vector3 position;
      ASSERT_TRUE(prop_block_get_vector(pk_just_pos, &position, &record.properties));
      EXPECT_EQ(position.y, desc.position.y);
      // The second record has no name, so both sides turn null into "" before the string
      // comparison.
      const char* name = prop_block_get_text(pk_display_name, &record.properties);
      EXPECT_STREQ(name ? name : "", desc.name ? desc.name : "");
      EXPECT_EQ(zone_stream_index_find(&view, desc.handle), row.index ? int64_t{at} : -1);
    }
    // The call after the last counted record must report the end rather than read on.
    EXPECT_FALSE(zone_stream_next(&view, &offset, &index, &record));
    EXPECT_EQ(zone_stream_index_find(&view, level_handle(7, 8, 99)), -1);
    if (row.index) {
      zone_index_stats stats = zone_stream_index_stats(&view);
      EXPECT_EQ(stats.entries, 3u);
      // In a freshly written index the free list is expected to begin at the number of entries, 3
      // here.
      EXPECT_EQ(stats.free_head, 3u);
    }
  }
}

TEST(zone_stream, bytes_after_the_counted_records_are_not_read) {
  std::vector<uint8_t> bytes = zone_bytes(three_records(), 4);
  // If the walk were bounded by the file size instead of the record count, the zero bytes would be
  // taken for a record of size 0, which the reader refuses.
  bytes.resize(bytes.size() + 64, 0);  // a record of size 0 and more bytes after the last one
  zone_stream_view view;
  ASSERT_TRUE(zone_stream_read(&view, bytes.data(), bytes.size(), "x")) << thread_scratch_text();
  EXPECT_EQ(view.record_count, 3u);
  EXPECT_EQ(view.records_end, bytes.size() - 64);
}

// Offsets into a three-record image with index and one handle.
struct layout {
  size_t records_at;
  size_t second;    // offset of the second record
  uint32_t slot_a;  // index slot of handle A
};

// Works out where to put the damage from the image itself, so the rows do not depend on the exact
// size of a record. It expects an index and exactly one listed handle: the 4 added to
// ZONE_DATA_WITH_INDEX steps over that handle.
layout layout_of(const std::vector<uint8_t>& bytes) {
  layout l;
  l.records_at = ZONE_DATA_WITH_INDEX + 4;
  uint16_t first_size;
  memcpy(&first_size, bytes.data() + l.records_at + 34, 2);
  // Records start on multiples of 4, so the size is rounded up: a size of 70 gives (70 + 3) & ~3 =
  // 72, and 72 stays 72.
  l.second = l.records_at + ((first_size + 3u) & ~3u);
  uint16_t head;
  // The head of A's bucket is taken as A's own slot, which holds as long as no other handle of the
  // image comes before it in that bucket.
  memcpy(&head, bytes.data() + ZONE_HEADER_SIZE + 6 + 2 * uint_hash(A, ZONE_INDEX_SLOTS), 2);
  l.slot_a = head;
  return l;
}

TEST(zone_stream, damaged_files_are_refused_whole_with_the_file_and_offset_named) {
  const size_t index = ZONE_HEADER_SIZE;
  // The index holds 16-bit bucket heads from byte 6, one for each of ZONE_INDEX_SLOTS, then a
  // 16-bit link per slot. Writing a slot's own number into its link makes the chain loop.
  const size_t links = index + 6 + 2 * ZONE_INDEX_SLOTS;
  // One 32-bit record offset per slot, counted from the first record.
  const size_t values = index + 58248;
  const struct {
    const char* damage;
    std::function<void(std::vector<uint8_t>*, const layout&)> apply;
    const char* reason;
  } rows[] = {
      {"version 35", [](auto* b, const layout&) { put_u32(b, 4, 35); }, "version 35"},
      {"cut header", [](auto* b, const layout&) { b->resize(20); }, "header"},
      {"record count past the end", [](auto* b, const layout&) { put_u32(b, 8, 1000); }, "1000 records"},
      {"handle count past the end", [](auto* b, const layout&) { put_u32(b, 12, 0x40000000); }, "handle list"},
      {"record size 0 mid-stream", [](auto* b, const layout& l) { put_u16(b, l.second + 34, 0); }, "size 0"},
      {"record smaller than its properties", [](auto* b, const layout& l) { put_u16(b, l.second + 34, 60); },
       "smaller than"},
      {"record past the stream", [](auto* b, const layout& l) { put_u16(b, l.second + 34, 0xfff0); }, "past the end"},
      {"property past its record",
       [](auto* b, const layout& l) { put_u16(b, l.records_at + ZONE_RECORD_PROPERTIES_AT + 2, 200); },
       "property block"},
      {"index chain loop",
       [links](auto* b, const layout& l) { put_u16(b, links + 2 * l.slot_a, static_cast<uint16_t>(l.slot_a)); },
       "chain"},
      {"bucket head out of range",
       [index](auto* b, const layout&) { put_u16(b, index + 6 + 2 * uint_hash(B, ZONE_INDEX_SLOTS), 9000); }, "chain"},
      {"index value outside the stream",
       [values](auto* b, const layout& l) { put_u32(b, values + 4 * l.slot_a, 0x7ffff000); }, "outside the records"},
      {"index value off a record", [values](auto* b, const layout& l) { put_u32(b, values + 4 * l.slot_a, 8); },
       "outside the records"},
      {"index key of another record",
       [values](auto* b, const layout& l) {
         // The second record's offset is a valid record start, so the range checks pass and only
         // the comparison of handles can find that A's slot now leads to B.
         put_u32(b, values + 4 * l.slot_a, static_cast<uint32_t>(l.second - l.records_at));
       },
       "names handle"},
      {"index cut off", [](auto* b, const layout&) { b->resize(40000); }, "index is cut off"},
  };
  const std::vector<uint8_t> good = zone_bytes(three_records(), 0, {A});
  const layout l = layout_of(good);
  // The entry returns 0 for accepted and refused images alike, so this line checks that the walk
  // over the undamaged image finishes.
  EXPECT_EQ(zone_stream_fuzz_one(good.data(), good.size()), 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.damage);
    // Each row damages a fresh copy, so a refusal comes from that row's change alone.
    std::vector<uint8_t> bytes = good;
    row.apply(&bytes, l);
    zone_stream_view view;
    EXPECT_FALSE(zone_stream_read(&view, bytes.data(), bytes.size(), "terr_07_08.zvkzone_pc"));
    std::string message = thread_scratch_text();
    EXPECT_NE(message.find(row.reason), std::string::npos) << message;
    EXPECT_NE(message.find("\"terr_07_08.zvkzone_pc\""), std::string::npos) << message;
    EXPECT_NE(message.find(" at byte "), std::string::npos) << message;
    EXPECT_NE(message.find("Please resave zone"), std::string::npos) << message;
    // A refused file must leave no usable view behind, not even for the records before the damage.
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(zone_stream_fuzz_one(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
