// Property blocks: record encoding, growth, accessors and checked views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "tests/world/prop_block_fuzz.h"
#include "world/name_tables.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world_pools.h"

namespace {

const prop_key SMALL("test_small");
const prop_key BIG("test_big");

// Little-endian record bytes for hand-made images.
void put_record(std::vector<uint8_t>& out, uint16_t type, uint16_t size, uint32_t key, const void* value,
                size_t value_bytes) {
  // Appends one record: type and size in two bytes each, the key in four, then the value. The
  // resize fills with zeros and covers the padding, while the size field keeps the unrounded size:
  // 6 is written as 6 but takes 8 + 8 = 16 bytes. value_bytes must not exceed the room after the
  // header.
  size_t at = out.size();
  out.resize(at + prop_record_span(size), 0);
  memcpy(&out[at], &type, 2);
  memcpy(&out[at + 2], &size, 2);
  memcpy(&out[at + 4], &key, 4);
  if (value_bytes) memcpy(&out[at + 8], value, value_bytes);
}

class prop_blocks : public ::testing::Test {
 protected:
  // The page pool is shared by the blocks, so its free count before and after a case shows a leak.
  // The blocks are locals of the test body and are gone by the time TearDown runs.
  void SetUp() override { free_pages_ = prop_block_pool().free_pages(); }
  void TearDown() override { EXPECT_EQ(prop_block_pool().free_pages(), free_pages_); }
  uint32_t free_pages_ = 0;
};

TEST_F(prop_blocks, records_take_eight_bytes_and_their_value_rounded_to_four) {
  // A size of 5 rounds up to 8 and adds the 8 of the header, 16 in all; 155 gives 156 + 8 = 164.
  const struct {
    uint16_t size;
    uint16_t used;
  } rows[] = {{0, 8}, {1, 12}, {4, 12}, {5, 16}, {12, 20}, {48, 56}, {155, 164}};
  for (const auto& row : rows) {
    prop_block block;
    ASSERT_NE(prop_block_add(&block, SMALL, row.size, PROP_TYPE_VALUE), nullptr);
    EXPECT_EQ(block.used, row.used) << "size " << row.size;
    EXPECT_EQ(block.count, 1);
    EXPECT_EQ(block.owns_data, 1);
  }
}

TEST_F(prop_blocks, a_key_is_added_once_with_one_type_and_size) {
  prop_block block;
  prop_record* op = prop_block_add(&block, pk_op, 48, PROP_TYPE_VALUE);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(prop_block_add(&block, pk_op, 48, PROP_TYPE_VALUE), op);  // overwritten in place
  EXPECT_EQ(prop_block_add(&block, pk_op, 12, PROP_TYPE_VALUE), nullptr);
  EXPECT_EQ(prop_block_add(&block, pk_op, 48, PROP_TYPE_BUFFER), nullptr);
  EXPECT_EQ(block.count, 1);
  EXPECT_EQ(block.used, 56);
  char text[8] = "kept";
  EXPECT_FALSE(prop_block_get_string(pk_op, &block, text, sizeof text));  // a value, not a text
  EXPECT_STREQ(text, "kept");
}

TEST_F(prop_blocks, a_block_never_passes_0xffff_bytes) {
  prop_block block;
  // Header and value together use exactly 0xfff0 bytes. A value of 16 would take 24 more and end
  // at 0x10008, past the limit, so it is refused with nothing changed; an empty value takes 8 and
  // ends at 0xfff8.
  ASSERT_NE(prop_block_add(&block, BIG, 0xfff0 - 8, PROP_TYPE_BUFFER), nullptr) << thread_scratch_text();
  EXPECT_EQ(block.used, 0xfff0);
  EXPECT_EQ(prop_block_add(&block, SMALL, 16, PROP_TYPE_VALUE), nullptr);
  EXPECT_EQ(block.used, 0xfff0);
  EXPECT_EQ(block.count, 1);
  EXPECT_NE(prop_block_add(&block, SMALL, 0, PROP_TYPE_VALUE), nullptr);  // 8 bytes still fit
  EXPECT_EQ(block.used, 0xfff8);
}

TEST_F(prop_blocks, growing_blocks_keep_their_records) {
  // Two blocks growing in turn: the first cannot grow in place and is copied.
  prop_block a, b;
  // Each record takes 12 bytes, so either block reaches 2400. The first stores the index and the
  // second the key, so records mixed up between the blocks would read back wrong.
  for (uint32_t i = 0; i < 200; ++i) {
    uint32_t key = 1000 + i;
    ASSERT_TRUE(prop_block_set_value(&a, key, &i, 4));
    ASSERT_TRUE(prop_block_set_value(&b, key, &key, 4));
  }
  for (uint32_t i = 0; i < 200; ++i) {
    uint32_t value = 0;
    ASSERT_TRUE(prop_block_get_value(1000 + i, &a, &value, 4));
    EXPECT_EQ(value, i);
    ASSERT_TRUE(prop_block_get_value(1000 + i, &b, &value, 4));
    EXPECT_EQ(value, 1000 + i);
  }
  EXPECT_GE(a.capacity, a.used);
  // The move leaves the source without data, so the pages have one owner; TearDown then checks
  // that they all came back.
  prop_block moved = std::move(a);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(moved.count, 200);
}

TEST_F(prop_blocks, texts_are_copied_only_into_buffers_that_hold_them) {
  prop_block block;
  ASSERT_NE(prop_block_add_string("barrel_07", &block, pk_display_name), nullptr);
  // Nine characters and the terminator need exactly 10 bytes. With 9 the text is refused, not cut
  // short, and the buffer keeps what it held.
  char exact[10];
  EXPECT_TRUE(prop_block_get_string(pk_display_name, &block, exact, sizeof exact));
  EXPECT_STREQ(exact, "barrel_07");
  char small[9] = "unused";
  EXPECT_FALSE(prop_block_get_string(pk_display_name, &block, small, sizeof small));
  EXPECT_STREQ(small, "unused");
  EXPECT_NE(std::string(thread_scratch_text()).find("does not fit"), std::string::npos);
}

TEST_F(prop_blocks, buffers_vectors_and_flags_read_back) {
  prop_block block;
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  prop_record* record = prop_block_add(&block, pk_shape_state, sizeof bytes, PROP_TYPE_BUFFER);
  memcpy(prop_record_value(record), bytes, sizeof bytes);
  // The view getter answers the size and points at the stored bytes; the copying one answers 0
  // when the buffer is smaller than the value, here 4 for 5 bytes.
  const uint8_t* view = nullptr;
  EXPECT_EQ(prop_block_get_buffer_view(pk_shape_state, &block, &view), 5);
  EXPECT_EQ(view[4], 5);
  uint8_t copy[5];
  EXPECT_EQ(prop_block_get_buffer(pk_shape_state, &block, copy, sizeof copy), 5);
  EXPECT_EQ(prop_block_get_buffer(pk_shape_state, &block, copy, 4), 0);
  vector3 v{};
  EXPECT_FALSE(prop_block_get_vector(pk_shape_state, &v, &block));

  const str_value_table& chunk_flags = world_name_table(NAMES_CHUNK_FLAGS);
  // Runs of spaces separate the words, and a word the table lacks adds nothing. A text without
  // words still counts as read and gives 0, which is why flags starts as 0xdead: the 0 has to be
  // written.
  const struct {
    const char* text;
    uint32_t flags;
  } rows[] = {
      {"casts_shadows  regenerate", 0x3},
      {" mining unknown_word Propaganda ", 0x8800},
      {"", 0},
      {"   ", 0},
  };
  for (const auto& row : rows) {
    prop_block flags_block;
    prop_block_add_string(row.text, &flags_block, pk_chunk_flags);
    uint32_t flags = 0xdead;
    EXPECT_TRUE(prop_block_get_flags(chunk_flags, &flags_block, pk_chunk_flags, &flags)) << row.text;
    EXPECT_EQ(flags, row.flags) << row.text;
  }
  uint32_t untouched = 0xdead;
  EXPECT_FALSE(prop_block_get_flags(chunk_flags, &block, pk_chunk_flags, &untouched));
  EXPECT_FALSE(prop_block_get_flags(chunk_flags, &block, pk_shape_state, &untouched));
  EXPECT_EQ(untouched, 0xdeadu);
}

TEST_F(prop_blocks, make_transform_starts_over_with_op_and_a_name) {
  prop_block block;
  // A record that has to vanish: the count of 2 below is op and the display name, without this
  // one.
  prop_block_add_string("old", &block, pk_name);
  matrix33 turned = matrix33_make_euler(0.1f, 0.2f, 0.3f);
  ASSERT_TRUE(prop_block_make_transform({1, 2, 3}, &block, turned, "crate"));
  EXPECT_EQ(block.count, 2);
  EXPECT_EQ(prop_block_find(&block, pk_name.hash), nullptr);
  vector3 position;
  matrix33 orientation;
  ASSERT_TRUE(prop_block_get_transform(pk_op, &block, &position, &orientation));
  EXPECT_EQ(position.y, 2.0f);
  EXPECT_EQ(orientation.up.z, turned.up.z);
  EXPECT_STREQ(prop_block_get_text(pk_display_name, &block), "crate");
}

TEST_F(prop_blocks, views_are_checked_once_and_never_grow) {
  std::vector<uint8_t> image;
  const float xyz[3] = {1.5f, 2.5f, 3.5f};
  // The first record takes 8 + 12 bytes. The size 6 counts the terminator of "house" and rounds to
  // 8, so the second takes 16 and the image 36, which view.used has to match.
  put_record(image, PROP_TYPE_VALUE, 12, pk_just_pos.hash, xyz, sizeof xyz);
  put_record(image, PROP_TYPE_TEXT, 6, pk_display_name.hash, "house", 6);
  prop_block view;
  ASSERT_TRUE(prop_block_view(&view, image.data(), image.size(), 2)) << thread_scratch_text();
  vector3 position;
  ASSERT_TRUE(prop_block_get_vector(pk_just_pos, &position, &view));
  EXPECT_EQ(position.z, 3.5f);
  EXPECT_STREQ(prop_block_get_text(pk_display_name, &view), "house");
  EXPECT_EQ(prop_block_add(&view, SMALL, 4, PROP_TYPE_VALUE), nullptr);
  EXPECT_EQ(static_cast<size_t>(view.used), image.size());
  prop_block empty;
  EXPECT_TRUE(prop_block_view(&empty, nullptr, 0, 0));
}

TEST_F(prop_blocks, damaged_views_are_refused_without_reading_past_them) {
  const float xyz[3] = {1, 2, 3};
  struct row {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t count;
    const char* reason;
  };
  std::vector<row> rows;
  auto image = [&](auto&& fill) {
    std::vector<uint8_t> out;
    fill(out);
    return out;
  };
  rows.push_back({"size past the end", image([&](auto& out) {
                    put_record(out, PROP_TYPE_VALUE, 12, pk_just_pos.hash, xyz, sizeof xyz);
                    // Patched in afterwards, because put_record would have made room for 400
                    // bytes. Now the record claims far more than the 12 that follow its header.
                    uint16_t huge = 400;
                    memcpy(&out[2], &huge, 2);
                  }),
                  1, "runs past the end"});
  rows.push_back({"misaligned", image([&](auto& out) {
                    put_record(out, PROP_TYPE_VALUE, 4, pk_just_pos.hash, xyz, 4);
                    out.resize(out.size() + 2);
                  }),
                  1, "multiple of 4"});
  rows.push_back({"header cut off", image([&](auto& out) {
                    // Four bytes are left after the record: aligned, but too few for an 8-byte
                    // header.
                    put_record(out, PROP_TYPE_VALUE, 4, pk_just_pos.hash, xyz, 4);
                    out.resize(out.size() + 4);
                  }),
                  1, "header is cut off"});
  rows.push_back({"count too high", image([&](auto& out) { put_record(out, PROP_TYPE_VALUE, 4, 7, xyz, 4); }), 2,
                  "count does not match"});
  // The four letters fill the value, and a size of 4 needs no padding whose zeros could end the
  // text.
  rows.push_back({"unterminated text",
                  image([&](auto& out) { put_record(out, PROP_TYPE_TEXT, 4, pk_display_name.hash, "abcd", 4); }), 1,
                  "not terminated"});
  rows.push_back({"too big", std::vector<uint8_t>(0x10000), 0, "0xffff"});
  for (row& r : rows) {
    SCOPED_TRACE(r.what);
    // The image lives in its own allocation so that ASan sees any read past it.
    std::vector<uint8_t> exact(r.bytes);
    prop_block view;
    EXPECT_FALSE(prop_block_view(&view, exact.data(), exact.size(), r.count));
    EXPECT_NE(std::string(thread_scratch_text()).find(r.reason), std::string::npos) << thread_scratch_text();
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(view.count, 0);
    // The same damage goes through the fuzz entry, which takes the count from the first two bytes;
    // it has to answer 0 as well.
    std::vector<uint8_t> fuzz_input(2 + exact.size());
    uint16_t count = static_cast<uint16_t>(r.count);
    memcpy(fuzz_input.data(), &count, 2);
    if (!exact.empty()) memcpy(fuzz_input.data() + 2, exact.data(), exact.size());
    EXPECT_EQ(prop_block_fuzz_one(fuzz_input.data(), fuzz_input.size()), 0);
  }
}

TEST(prop_keys, keys_hash_their_lower_cased_names_bit_exactly) {
  // Comparing with constants catches a change of the hash itself, which the comparison with
  // name_crc below could follow unnoticed.
  EXPECT_EQ(pk_just_pos.hash, 0x92695ad5u);
  EXPECT_EQ(pk_op.hash, 0xb2600654u);
  EXPECT_EQ(pk_display_name.hash, 0xae9c5528u);
  EXPECT_EQ(prop_key("Display_NAME").hash, pk_display_name.hash);
  const prop_key* const* keys = world_prop_keys();
  for (int i = 0; i < WORLD_PROP_KEY_COUNT; ++i) {
    ASSERT_EQ(keys[i]->hash, name_crc(keys[i]->name, 0));
    // Each pair of keys is compared once. Names differing only in case would hash alike, since the
    // hash takes them lower-cased.
    for (int j = 0; j < i; ++j) {
      ASSERT_STRCASENE(keys[i]->name, keys[j]->name);
      ASSERT_NE(keys[i]->hash, keys[j]->hash) << keys[i]->name << " and " << keys[j]->name;
    }
  }
}

}  // namespace
