#pragma once
// Hashes and checksums. Bit-exact: results are stored in zone files, saved games and chunk files.

#include <cstddef>
#include <cstdint>

// Reflected CRC-32 (polynomial 0xEDB88320) over the text with 'A'..'Z' lowered; the register
// starts at `seed`, no initial or final inversion. Null text gives 0.
uint32_t name_crc(const char* text, uint32_t seed = 0);
// The same CRC over the text as it is (case-sensitive); null gives 0.
uint32_t crc_string(const char* text, uint32_t seed = 0);
// The same CRC over raw bytes, seed as the start value. Buffers of CRC_FOLD_MIN bytes or more go
// through a folding CRC (carry-less multiply where the CPU has it); shorter ones through tables.
uint32_t crc_buffer(const void* data, size_t count, uint32_t seed = 0);
// The table-driven path alone (same values at any length).
uint32_t crc_buffer_table(const void* data, size_t count, uint32_t seed = 0);
constexpr size_t CRC_FOLD_MIN = 128;

// h = rotate_left(h, 6) XOR c over the characters (signed bytes widened, 'A'..'Z' lowered);
// null gives 0xffffffff. The class-name hash of object type ids.
uint32_t stri_hash(const char* text);
// h = lower(c) XOR (h * 33) from h = 0, then h mod n: the bucket of name-keyed tables.
uint32_t string_hash(const char* text, uint32_t n);
// Integer mix on the key as a signed 32-bit value, then mod n (never negative).
uint32_t uint_hash(uint32_t key, int32_t n);
// Multiplicative mix on the key as unsigned, then mod n.
uint32_t hash_uint(uint32_t key, uint32_t n);
// Both halves mixed as uint_hash mixes a key, combined by XOR, then mod n.
uint32_t uint64_hash(uint64_t key, uint32_t n);
// Both halves mixed as hash_uint mixes a key (without its last shift), r = L ^ H, then
// (r >> 12) ^ r mod n. With a zero high half it equals hash_uint.
uint32_t hash_uint64(uint64_t key, uint32_t n);
// hash_uint64 before the mod: (r >> 12) ^ r.
uint32_t hash_uint64_mixed(uint64_t key);

// A 4-byte case-insensitive key: name_crc of the text; null and empty text give 0 ("no name").
struct checksum_stri {
  uint32_t value = 0;

  checksum_stri() = default;
  explicit checksum_stri(const char* text, uint32_t seed = 0) : value(text ? name_crc(text, seed) : 0) {}
  bool operator==(const checksum_stri& other) const { return value == other.value; }
  bool operator!=(const checksum_stri& other) const { return value != other.value; }
};

// The same key for 16-bit text (each character narrowed to its low byte).
checksum_stri checksum_stri_from_wide(const char16_t* text, uint32_t seed = 0);
