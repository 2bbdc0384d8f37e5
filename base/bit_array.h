#pragma once
// Bit sets over a caller's buffer of (n + 7) / 8 bytes: bit i is bit (i mod 8) of byte i / 8.

#include <cstddef>
#include <cstdint>

struct bit_array {
  uint8_t* bytes = nullptr;
  uint32_t count = 0;
};

void bit_array_init(bit_array* array);
void bit_array_attach(bit_array* array, void* buffer, uint32_t bit_count);
constexpr size_t bit_array_bytes(uint32_t bit_count) { return (bit_count + 7u) / 8u; }
void bit_array_reset(bit_array* array);
void bit_array_fill(bit_array* array, bool on);
// Bits past the end are ignored (set) or read as clear (test).
void bit_array_set(bit_array* array, uint32_t index, bool on);
bool bit_array_test(const bit_array* array, uint32_t index);
