/*
 * Building state is saved in compact buffers, and these tests pin down their byte layout, their
 * validation and their storage. A piece list with one byte per piece is encoded in whichever form
 * is shortest, optionally tied to a stamp, and decoded back into the same list. Hand-made buffers
 * then go to the decoder and to the checks for anchors, dynamic links and decals, which must
 * refuse damaged input. The last test puts buffers into the slots of a pooled block that exists
 * only while a slot is in use.
 */
#include "destruction/building_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The encoder is given no output size, so the buffer starts at the maximum and is then cut to the
// length returned. A length of zero means that there is nothing to save.
std::vector<uint8_t> encode(const std::vector<uint8_t>& present, uint32_t stamp = 7) {
  std::vector<uint8_t> out(SHAPE_STATE_MAX_BYTES);
  out.resize(shape_state_encode(present.data(), static_cast<uint32_t>(present.size()), stamp, out.data()));
  return out;
}

// The mode is the first 16-bit word, low byte first. A stamped form is the plain mode plus
// SHAPE_STATE_STAMPED.
uint16_t mode_of(const std::vector<uint8_t>& bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

TEST(shape_state, mode_rule_picks_the_shortest_form) {
  std::vector<uint8_t> nine(10, 1);
  nine[4] = 0;
  std::vector<uint8_t> s = encode(nine);
  EXPECT_EQ(mode_of(s), SHAPE_STATE_MODE_MISSING + SHAPE_STATE_STAMPED);
  // The header takes 6 bytes, 2 for the mode and 4 for the stamp, and each index takes 2. A mask
  // for ten pieces would also need one 2-byte word, so a tie goes to the list of missing pieces.
  EXPECT_EQ(s.size(), 6u + 2u);  // one index
  EXPECT_EQ(s[6], 4);

  std::vector<uint8_t> half(40, 0);
  for (int i = 0; i < 40; i += 2) half[i] = 1;
  s = encode(half);
  EXPECT_EQ(mode_of(s), SHAPE_STATE_MODE_MASK + SHAPE_STATE_STAMPED);
  // Forty pieces need three 16-bit mask words, 6 bytes, while listing 20 indices would take 40.
  EXPECT_EQ(s.size(), 6u + 6u);

  std::vector<uint8_t> one(100, 0);
  one[77] = 1;
  s = encode(one);
  EXPECT_EQ(mode_of(s), SHAPE_STATE_MODE_PRESENT + SHAPE_STATE_STAMPED);
  // One index costs 2 bytes, against 14 for a mask of 100 bits.
  EXPECT_EQ(s.size(), 8u);

  // A whole building and an empty one both encode to nothing, so a caller cannot tell them apart
  // by the buffer.
  EXPECT_TRUE(encode(std::vector<uint8_t>(12, 1)).empty());
  EXPECT_TRUE(encode(std::vector<uint8_t>(12, 0)).empty());
}

TEST(shape_state, round_trips_every_mode_and_refuses_another_stamp) {
  // 65536 is the largest count whose last index, 65535, still fits a 16-bit entry; the third
  // pattern uses just that index.
  for (uint32_t total : {10u, 40u, 100u, 1000u, 65536u}) {
    for (int pattern = 0; pattern < 3; ++pattern) {
      std::vector<uint8_t> present(total);
      // The patterns are all but piece 3, each third piece, and the last piece alone, which favour
      // the missing list, the mask and the present list in turn.
      for (uint32_t i = 0; i < total; ++i)
        present[i] = pattern == 0 ? i != 3 : pattern == 1 ? (i * 7) % 3 == 0 : i == total - 1;
      std::vector<uint8_t> s = encode(present, 0xabcd1234);
      ASSERT_FALSE(s.empty());
      // Filled with 9, a value the decoder does not produce, so an entry it failed to write would
      // show up in the comparison.
      std::vector<uint8_t> back(total, 9);
      ASSERT_TRUE(shape_state_decode(s.data(), s.size(), total, 0xabcd1234, back.data())) << total;
      EXPECT_EQ(back, present) << total << " " << pattern;
      EXPECT_FALSE(shape_state_decode(s.data(), s.size(), total, 0xabcd1235, back.data()));
    }
  }
}

TEST(shape_state, unstamped_modes_are_read) {
  // In mode 0 the entry 2 names the missing piece, giving 1, 1, 0, 1. In mode 1 the entries 2 and
  // 0 name the present ones and need not be sorted. In mode 2 the mask 0x05 has bits 0 and 2 set,
  // so the same two pieces are present.
  const uint8_t missing[] = {0, 0, 2, 0};
  const uint8_t listed[] = {1, 0, 2, 0, 0, 0};
  const uint8_t mask[] = {2, 0, 0x05, 0x00};
  std::vector<uint8_t> p(4);
  ASSERT_TRUE(shape_state_decode(missing, sizeof missing, 4, 0, p.data()));
  EXPECT_EQ(p, (std::vector<uint8_t>{1, 1, 0, 1}));
  ASSERT_TRUE(shape_state_decode(listed, sizeof listed, 4, 0, p.data()));
  EXPECT_EQ(p, (std::vector<uint8_t>{1, 0, 1, 0}));
  ASSERT_TRUE(shape_state_decode(mask, sizeof mask, 4, 0, p.data()));
  EXPECT_EQ(p, (std::vector<uint8_t>{1, 0, 1, 0}));
}

// Damaged saved buffers are refused without reading past them.
TEST(building_state, damaged_buffers_are_refused) {
  struct shape_case {
    std::vector<uint8_t> bytes;
    uint32_t pieces;
  };
  // The stamp passed below is 7, the same as in the last row, so that row is refused for its mask:
  // 20 pieces need two words and it has one.
  const shape_case shapes[] = {
      {{}, 4},                         // empty
      {{0}, 4},                        // odd: no mode word
      {{0, 0, 1}, 4},                  // odd size
      {{6, 0}, 4},                     // unknown mode
      {{3, 0, 7, 0}, 4},               // stamped but the stamp is cut
      {{0, 0, 4, 0}, 4},               // index equal to the piece count
      {{1, 0, 0xff, 0xff}, 4},         // index far past
      {{2, 0, 1, 0, 0, 0}, 4},         // mask one word too long
      {{2, 0, 0x10, 0}, 4},            // mask bit past the pieces
      {{2, 0}, 20},                    // mask missing
      {{5, 0, 7, 0, 0, 0, 1, 0}, 20},  // stamped mask one word short
  };
  std::vector<uint8_t> present(32);
  for (const shape_case& c : shapes)
    EXPECT_FALSE(shape_state_decode(c.bytes.data(), c.bytes.size(), c.pieces, 7, present.data()))
        << c.bytes.size() << " bytes";

  // With four pieces the index 3 is the last one allowed, and 4 is one past the end.
  const uint8_t anchors_ok[] = {0, 0, 3, 0};
  const uint8_t anchors_past[] = {0, 0, 4, 0};
  EXPECT_TRUE(world_anchors_check(anchors_ok, 4, 4));
  EXPECT_FALSE(world_anchors_check(anchors_past, 4, 4));
  EXPECT_FALSE(world_anchors_check(anchors_ok, 3, 4));

  EXPECT_TRUE(dynamic_links_check(40));
  EXPECT_FALSE(dynamic_links_check(21));

  // The list is a 4-byte count, low byte first, followed by its records; this buffer has room for
  // exactly two.
  std::vector<uint8_t> decals(4 + 2 * DECAL_RECORD_BYTES, 0);
  decals[0] = 2;
  EXPECT_TRUE(decal_list_check(decals.data(), decals.size()));
  decals[0] = 3;  // count past the buffer
  EXPECT_FALSE(decal_list_check(decals.data(), decals.size()));
  decals[0] = 0xff, decals[3] = 0xff;  // a count that would wrap a 32-bit product
  EXPECT_FALSE(decal_list_check(decals.data(), decals.size()));
  // Three bytes cannot even hold the count, so the size must be tested before the count is read.
  EXPECT_FALSE(decal_list_check(decals.data(), 3));
}

TEST(building_state, slots_keep_their_first_buffer_and_free_the_block_when_empty) {
  const uint32_t free_pages = building_state_pool_free_pages();
  building_state_block* block = nullptr;
  const uint8_t a[] = {1, 2, 3, 4};
  const uint8_t b[] = {9, 9};
  ASSERT_TRUE(state_block_set_slot(&block, STATE_SLOT_SHAPE, a, sizeof a));
  // The second buffer differs in size and content, so either would reveal an overwrite. The call
  // still reports success although the slot keeps the first bytes.
  ASSERT_TRUE(state_block_set_slot(&block, STATE_SLOT_SHAPE, b, sizeof b));
  uint16_t size = 0;
  const uint8_t* bytes = state_block_slot(block, STATE_SLOT_SHAPE, &size);
  ASSERT_EQ(size, sizeof a);
  EXPECT_EQ(std::memcmp(bytes, a, size), 0);
  // A null source reserves the slot with zeroed bytes, here six of them.
  ASSERT_TRUE(state_block_set_slot(&block, STATE_SLOT_ANCHORS, nullptr, 6));
  EXPECT_EQ(state_block_slot(block, STATE_SLOT_ANCHORS, &size)[5], 0);
  state_block_clear_slot(&block, STATE_SLOT_SHAPE);
  EXPECT_NE(block, nullptr);
  // Clearing the last slot in use frees the block and nulls the caller's pointer, which is why the
  // functions take its address. The page count below shows that the pool got its page back.
  state_block_clear_slot(&block, STATE_SLOT_ANCHORS);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(building_state_pool_free_pages(), free_pages);
}

}  // namespace
