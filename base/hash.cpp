#include "base/hash.h"

#include <array>
#include <libdeflate.h>

namespace {

constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> K_CRC_TABLE = make_crc_table();

// Slicing-by-16: table k gives the register effect of a byte followed by k zero bytes, so
// sixteen bytes fold in one round. Results are the same as the byte-at-a-time walk.
constexpr int SLICES = 16;

constexpr std::array<std::array<uint32_t, 256>, SLICES> make_slice_tables() {
  std::array<std::array<uint32_t, 256>, SLICES> tables{};
  tables[0] = make_crc_table();
  for (int k = 1; k < SLICES; ++k) {
    for (int i = 0; i < 256; ++i) {
      uint32_t prev = tables[k - 1][i];
      tables[k][i] = (prev >> 8) ^ tables[0][prev & 0xff];
    }
  }
  return tables;
}

constexpr std::array<std::array<uint32_t, 256>, SLICES> K_SLICE_TABLES = make_slice_tables();

inline uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The four bytes of `word` entering the register `slice` bytes before the end of a round.
inline uint32_t fold_word(uint32_t word, int slice) {
  const auto& t = K_SLICE_TABLES;
  return t[slice + 3][word & 0xff] ^ t[slice + 2][(word >> 8) & 0xff] ^ t[slice + 1][(word >> 16) & 0xff] ^
         t[slice][word >> 24];
}

inline uint8_t lower_ascii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

inline uint32_t crc_step(uint32_t crc, uint8_t byte) { return K_CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >> 8); }

// The signed 32-bit mix shared by uint_hash and uint64_hash.
inline int32_t mix_signed(uint32_t key) {
  // Wrap-around arithmetic on the bit pattern; right shifts fill with the sign.
  auto shl = [](int32_t v, int s) { return static_cast<int32_t>(static_cast<uint32_t>(v) << s); };
  auto add = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  };
  int32_t k = static_cast<int32_t>(key);
  k = add(k, ~shl(k, 15));
  k ^= k >> 10;
  k = add(k, shl(k, 3));
  k ^= k >> 6;
  k = add(k, ~shl(k, 11));
  k ^= k >> 16;
  return k;
}

// The multiplicative mix of hash_uint, up to its last shift.
uint32_t mix_unsigned(uint32_t h) {
  h *= 4097u;
  h ^= h >> 22;
  h *= 17u;
  h ^= h >> 9;
  h *= 1025u;
  h ^= h >> 2;
  return h * 129u;
}

}  // namespace

uint32_t name_crc(const char* text, uint32_t seed) {
  if (!text) return 0;
  uint32_t crc = seed;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) crc = crc_step(crc, lower_ascii(*p));
  return crc;
}

uint32_t crc_string(const char* text, uint32_t seed) {
  if (!text) return 0;
  uint32_t crc = seed;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) crc = crc_step(crc, *p);
  return crc;
}

uint32_t crc_buffer(const void* data, size_t count, uint32_t seed) {
  if (count < CRC_FOLD_MIN) return crc_buffer_table(data, count, seed);
  // The library inverts the register on the way in and out; ours starts and ends as it is.
  return ~libdeflate_crc32(~seed, data, count);
}

uint32_t crc_buffer_table(const void* data, size_t count, uint32_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t crc = seed;
  while (count >= SLICES) {
    crc = fold_word(load_le32(p) ^ crc, 12) ^ fold_word(load_le32(p + 4), 8) ^ fold_word(load_le32(p + 8), 4) ^
          fold_word(load_le32(p + 12), 0);
    p += SLICES;
    count -= SLICES;
  }
  while (count--) crc = crc_step(crc, *p++);
  return crc;
}

uint32_t stri_hash(const char* text) {
  if (!text) return 0xffffffffu;
  uint32_t h = 0;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    uint32_t widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    h = ((h << 6) | (h >> 26)) ^ widened;
  }
  return h;
}

uint32_t string_hash(const char* text, uint32_t n) {
  if (n == 0) return 0;
  uint32_t h = 0;
  if (text) {
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) h = lower_ascii(*p) ^ (h * 33u);
  }
  return h % n;
}

uint32_t uint_hash(uint32_t key, int32_t n) {
  if (n <= 0) return 0;
  // The last step XORs k with its own sign-filled shift, so the result is never negative.
  return static_cast<uint32_t>(mix_signed(key)) % static_cast<uint32_t>(n);
}

uint32_t hash_uint(uint32_t key, uint32_t n) { return hash_uint64(key, n); }

uint32_t uint64_hash(uint64_t key, uint32_t n) {
  if (n == 0) return 0;
  uint32_t lo = static_cast<uint32_t>(mix_signed(static_cast<uint32_t>(key)));
  uint32_t hi = static_cast<uint32_t>(mix_signed(static_cast<uint32_t>(key >> 32)));
  return (lo ^ hi) % n;
}

uint32_t hash_uint64_mixed(uint64_t key) {
  const uint32_t r = mix_unsigned(static_cast<uint32_t>(key)) ^ mix_unsigned(static_cast<uint32_t>(key >> 32));
  return (r >> 12) ^ r;
}

uint32_t hash_uint64(uint64_t key, uint32_t n) { return n == 0 ? 0 : hash_uint64_mixed(key) % n; }

checksum_stri checksum_stri_from_wide(const char16_t* text, uint32_t seed) {
  checksum_stri sum;
  if (!text) return sum;
  uint32_t crc = seed;
  for (const char16_t* p = text; *p; ++p) crc = crc_step(crc, lower_ascii(static_cast<uint8_t>(*p & 0xff)));
  sum.value = crc;
  return sum;
}
