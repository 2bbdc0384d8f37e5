/*
 * Encodes values into memory and decodes them in the same order, then checks that a failed read or
 * seek leaves the reader failed.
 */
#include <gtest/gtest.h>

#include "base/byte_stream.h"

TEST(byte_stream, round_trip_little_endian) {
  memory_sink sink;
  byte_writer w(sink);
  w.u8(0xab);
  w.u16(0x1234);
  w.u32(0xdeadbeef);
  w.f32(1.5f);
  // Values so far fill 1 + 2 + 4 + 4 = 11 bytes, so this pads to 16; the u64 then ends at 24.
  w.align(8);
  w.u64(0x0102030405060708ULL);
  ASSERT_TRUE(w.ok);
  const auto& b = sink.bytes();
  ASSERT_EQ(b.size(), 24u);
  EXPECT_EQ(b[1], 0x34);
  EXPECT_EQ(b[2], 0x12);
  EXPECT_EQ(b[3], 0xef);

  byte_reader r(b.data(), b.size());
  EXPECT_EQ(r.u8(), 0xab);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.u32(), 0xdeadbeefu);
  EXPECT_EQ(r.f32(), 1.5f);
  EXPECT_TRUE(r.align(8));
  EXPECT_EQ(r.u64(), 0x0102030405060708ULL);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.left(), 0u);
}

TEST(byte_stream, overrun_is_sticky) {
  const uint8_t data[3] = {1, 2, 3};
  byte_reader r(data, sizeof data);
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.u8(), 0u);  // stays failed even though a byte remains
  EXPECT_EQ(r.span(1), nullptr);
  byte_reader s(data, sizeof data);
  EXPECT_FALSE(s.seek(4));
  EXPECT_FALSE(s.ok);
}
