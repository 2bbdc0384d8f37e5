#pragma once
// Zone and layer images made by the project's own writer: records of named classes with a
// position, an optional name and parent, written with or without the handle index.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/message.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/zone_stream.h"

namespace zone_test {

struct record_desc {
  const char* class_name;
  object_handle handle;
  vector3 position{};
  object_handle parent = OBJECT_HANDLE_NONE;
  uint16_t flags = 0;
  const char* name = nullptr;
};

// A level handle of cell (column, row): any value but 0xff in bits 23..16.
inline object_handle level_handle(int column, int row, uint32_t id) {
  return static_cast<uint32_t>((column << 4) | row) << 24 | (id & 0x00feffffu);
}

inline zone_object_record make_record(const record_desc& desc) {
  zone_object_record record;
  record.class_id = object_type_id(desc.class_name);
  record.handle = desc.handle;
  record.parent = desc.parent;
  record.flags = desc.flags;
  const vector3 half{0.5f, 0.5f, 0.5f};
  record.box = {desc.position - half, desc.position + half};
  float xyz[3] = {desc.position.x, desc.position.y, desc.position.z};
  EXPECT_TRUE(prop_block_set_value(&record.properties, pk_just_pos.hash, xyz, sizeof xyz)) << thread_scratch_text();
  if (desc.name) {
    EXPECT_TRUE(prop_block_add_string(desc.name, &record.properties, pk_display_name));
  }
  return record;
}

inline std::vector<uint8_t> zone_bytes(const std::vector<record_desc>& descs, uint32_t flags = 0,
                                       const std::vector<object_handle>& handles = {}, uint32_t zone_hash = 0) {
  zone_image image;
  for (const record_desc& desc : descs) EXPECT_TRUE(zone_image_add(&image, make_record(desc))) << thread_scratch_text();
  image.handles = handles;
  memory_sink sink;
  EXPECT_TRUE(zone_image_write(image, flags, zone_hash, sink)) << thread_scratch_text();
  return sink.bytes();
}

inline uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  memcpy(&value, bytes.data() + at, 4);
  return value;
}

inline void put_u32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) { memcpy(bytes->data() + at, &value, 4); }
inline void put_u16(std::vector<uint8_t>* bytes, size_t at, uint16_t value) { memcpy(bytes->data() + at, &value, 2); }

}  // namespace zone_test
