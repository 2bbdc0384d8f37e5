/*
 * Packs flags eight to a byte in a buffer the caller owns and must keep alive while it is
 * attached; attaching leaves its contents as they are.
 */
#include "base/bit_array.h"

#include <cstring>

void bit_array_init(bit_array* array) {
  array->bytes = nullptr;
  array->count = 0;
}

void bit_array_attach(bit_array* array, void* buffer, uint32_t bit_count) {
  array->bytes = static_cast<uint8_t*>(buffer);
  // A null buffer forces the count to 0, so the bounds checks in set and test also guard the
  // pointer.
  array->count = buffer ? bit_count : 0;
}

void bit_array_reset(bit_array* array) { bit_array_fill(array, false); }

void bit_array_fill(bit_array* array, bool on) {
  // Whole bytes are written: 10 bits fill 2 bytes, including the 6 spare bits.
  if (array->bytes) memset(array->bytes, on ? 0xff : 0, bit_array_bytes(array->count));
}

void bit_array_set(bit_array* array, uint32_t index, bool on) {
  if (index >= array->count) return;
  // Index 10 is byte 1, mask 1 << 2 = 4.
  uint8_t mask = static_cast<uint8_t>(1u << (index & 7));
  if (on)
    array->bytes[index >> 3] |= mask;
  else
    array->bytes[index >> 3] &= static_cast<uint8_t>(~mask);
}

bool bit_array_test(const bit_array* array, uint32_t index) {
  return index < array->count && (array->bytes[index >> 3] >> (index & 7)) & 1;
}
