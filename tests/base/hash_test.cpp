#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "base/hash.h"
#include "base/random.h"

// Expected values worked out by hand from the formulas (reflected CRC-32 without inversions,
// rotate-and-xor, multiply-by-33, the integer mixes).
TEST(hash, crc_known_values) {
  struct {
    const char* text;
    uint32_t seed;
    uint32_t name;   // name_crc: 'A'..'Z' lowered
    uint32_t exact;  // crc_string: as written
  } cases[] = {
      {"123456789", 0, 771566984u, 771566984u},
      {"Hello World", 0, 1724751977u, 563085498u},
      {"hello world", 0, 1724751977u, 1724751977u},
      {"MaxSpeed", 0, 1213887612u, 1894594862u},
      {"abc", 0xdeadbeefu, 3136967664u, 3136967664u},
      {"", 0, 0u, 0u},
      {"", 1234, 1234u, 1234u},  // nothing to fold: the seed comes back
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_crc(c.text, c.seed), c.name) << c.text;
    EXPECT_EQ(crc_string(c.text, c.seed), c.exact) << c.text;
  }
  EXPECT_EQ(name_crc(nullptr, 77), 0u);
  EXPECT_EQ(crc_string(nullptr, 77), 0u);
  EXPECT_EQ(name_crc("PROP_KEY"), name_crc("prop_key"));
  // Only ASCII letters fold: bytes above 127 stay as they are.
  EXPECT_NE(name_crc("\xc9"), name_crc("\xe9"));
}

TEST(hash, crc_buffer_chains_and_matches_zlib_without_inversions) {
  std::vector<uint8_t> data(1031);
  std::mt19937 gen(7);
  for (auto& b : data) b = static_cast<uint8_t>(gen());
  // zlib inverts the register before and after; ours does neither.
  for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{64}, data.size()}) {
    uint32_t expected = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(n))) ^ 0xffffffffu;
    EXPECT_EQ(crc_buffer(data.data(), n, 0xffffffffu), expected) << n;
  }
  // Chaining: the result of one part seeds the next.
  uint32_t whole = crc_buffer(data.data(), data.size(), 0x1234);
  uint32_t part = crc_buffer(data.data(), 500, 0x1234);
  EXPECT_EQ(crc_buffer(data.data() + 500, data.size() - 500, part), whole);
  EXPECT_EQ(crc_buffer("123456789", 9, 0), name_crc("123456789"));
}

// The folding path and the table path give the same values at every length around and past the
// switch-over, from starts at every offset within a 16-byte word and with any seed.
TEST(hash, crc_buffer_folding_and_table_paths_agree) {
  std::vector<uint8_t> data(4096 + 16);
  std::mt19937 gen(11);
  for (auto& b : data) b = static_cast<uint8_t>(gen());
  for (size_t n = 0; n <= 4096; ++n) {
    const uint8_t* start = data.data() + n % 16;
    uint32_t seed = static_cast<uint32_t>(gen());
    ASSERT_EQ(crc_buffer(start, n, seed), crc_buffer_table(start, n, seed)) << n << " bytes from +" << n % 16;
  }
}

TEST(hash, checksum_stri_keys) {
  EXPECT_EQ(checksum_stri("Door").value, name_crc("door"));
  EXPECT_EQ(checksum_stri(nullptr).value, 0u);
  EXPECT_EQ(checksum_stri("").value, 0u);
  EXPECT_EQ(checksum_stri_from_wide(u"DOOR", 5), checksum_stri("door", 5));
  EXPECT_EQ(checksum_stri_from_wide(nullptr).value, 0u);
}

TEST(hash, string_hashes_known_values) {
  EXPECT_EQ(stri_hash("Foo"), 424879u);
  EXPECT_EQ(stri_hash("object"), 2746108079u);
  EXPECT_EQ(stri_hash("OBJECT"), 2746108079u);
  EXPECT_EQ(stri_hash("\xe9t\xe9"), 97558u);  // bytes above 127 widen with their sign
  EXPECT_EQ(stri_hash(""), 0u);
  EXPECT_EQ(stri_hash(nullptr), 0xffffffffu);

  EXPECT_EQ(string_hash("abc", 352), 64u);
  EXPECT_EQ(string_hash("Chunk_Name", 352), 35u);
  EXPECT_EQ(string_hash("CHUNK_NAME", 352), 35u);
  EXPECT_EQ(string_hash("", 5), 0u);
}

TEST(hash, integer_hashes_known_values) {
  struct {
    uint32_t key;
    int32_t n;
    uint32_t expected;
  } uint_cases[] = {
      {0, 7280, 0},          {1, 7280, 4401}, {12345, 7280, 3372}, {0xffffffffu, 7280, 538}, {0x80000000u, 500, 128},
      {0xdeadbeefu, 128, 12}};
  for (const auto& c : uint_cases) EXPECT_EQ(uint_hash(c.key, c.n), c.expected) << c.key;

  struct {
    uint32_t key;
    uint32_t n;
    uint32_t expected;
  } hash_cases[] = {{0, 9216, 0}, {1, 9216, 9143}, {12345, 9216, 1568}, {0xffffffffu, 97, 23}, {0xdeadbeefu, 255, 10}};
  for (const auto& c : hash_cases) EXPECT_EQ(hash_uint(c.key, c.n), c.expected) << c.key;

  EXPECT_EQ(uint64_hash(0x123456789abcdef0ull, 7280), 2570u);
  EXPECT_EQ(uint64_hash(0xffffffff00000000ull, 1000), 658u);
  EXPECT_EQ(uint64_hash(0x0000000100000001ull, 64), 0u);  // equal halves cancel

  struct hash64_case {
    uint64_t key;
    uint32_t n;
    uint32_t expected;
  } hash64_cases[] = {{0x123456789abcdef0ull, 256, 10},
                      {0xffffffff00000000ull, 256, 223},
                      {0xdeadbeef00000042ull, 512, 506},
                      {0x0000000100000001ull, 64, 0}};
  for (const auto& c : hash64_cases) EXPECT_EQ(hash_uint64(c.key, c.n), c.expected) << std::hex << c.key;
  for (const auto& c : hash_cases) EXPECT_EQ(hash_uint64(c.key, c.n), c.expected) << c.key;  // zero high half

  // The mix never goes negative, so every key lands inside the table.
  mt_random_generator gen(99);
  for (int i = 0; i < 10000; ++i) EXPECT_LT(uint_hash(gen.next(), 7280), 7280u);
  // Degenerate table sizes answer 0 instead of dividing by zero.
  EXPECT_EQ(uint_hash(5, 0), 0u);
  EXPECT_EQ(hash_uint(5, 0), 0u);
  EXPECT_EQ(string_hash("x", 0), 0u);
}
