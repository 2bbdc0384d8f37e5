#pragma once
// Property blocks: the typed key-and-value lists that carry an object's creation data. The record
// encoding is also the one inside zone files and saved zone states (little-endian, 4-aligned):
//   u16 type (4 text, 5 value of fixed size, 6 buffer) | u16 size | u32 key hash | value | pad to 4
// A block never holds more than 0xffff bytes of records. An owning block takes its data from the
// "prop block pool" and gives it back when emptied or destroyed; a view reads bytes it does not
// own (a zone-file record, a saved state), is checked once when it is made and never grows.

#include <cstddef>
#include <cstdint>

#include "base/hash.h"
#include "base/hash_table.h"
#include "base/matrix.h"

constexpr uint16_t PROP_TYPE_TEXT = 4;
constexpr uint16_t PROP_TYPE_VALUE = 5;
constexpr uint16_t PROP_TYPE_BUFFER = 6;
constexpr size_t PROP_RECORD_HEADER = 8;
constexpr uint32_t PROP_BLOCK_MAX_BYTES = 0xffff;
// Bytes of the "op" value: position, then the orientation rows right, up, forward.
constexpr uint16_t PROP_TRANSFORM_BYTES = 48;
constexpr size_t PROP_FLAGS_TEXT_MAX = 512;

// A property name and its hash: name_crc (name, seed 0), the value stored in files.
struct prop_key {
  const char* name;
  uint32_t hash;
  explicit prop_key(const char* key_name) : name(key_name), hash(name_crc(key_name, 0)) {}
};

// A record inside a block's data; read it through the prop_record_ functions.
struct prop_record;

class prop_block {
 public:
  prop_block() = default;
  ~prop_block();
  prop_block(const prop_block&) = delete;
  prop_block& operator=(const prop_block&) = delete;
  prop_block(prop_block&& other) noexcept;
  prop_block& operator=(prop_block&& other) noexcept;

  uint16_t count = 0;      // records
  uint16_t owns_data = 0;  // 1: the data belongs to the block and may grow
  uint16_t used = 0;       // bytes of records
  uint16_t capacity = 0;   // bytes available
  uint8_t* data = nullptr;
};

// Record size in the data: 8 + size rounded up to 4.
inline uint32_t prop_record_span(uint32_t size) { return (PROP_RECORD_HEADER + size + 3) & ~3u; }

uint16_t prop_record_type(const prop_record* record);
uint16_t prop_record_size(const prop_record* record);
uint32_t prop_record_key(const prop_record* record);
uint8_t* prop_record_value(prop_record* record);
const uint8_t* prop_record_value(const prop_record* record);

// Makes `block` a read-only view of `bytes` bytes holding `count` records. Every record must lie
// inside the bytes, the records must fill them exactly and texts must end inside their record.
// A damaged image is refused (false, reason in the message buffer) and the block stays empty.
bool prop_block_view(prop_block* block, const void* bytes, size_t byte_count, uint32_t count);
// Gives owned data back to the pool and empties the block (a view just forgets its bytes).
void prop_block_free(prop_block* block);

// The first record of the key, or null.
prop_record* prop_block_find(const prop_block* block, uint32_t key_hash);
// Records in order: first with null, then the one after `record`; null at the end.
prop_record* prop_block_next(const prop_block* block, const prop_record* record);
// A new record for the key, its value bytes not initialised; the existing record when the key
// is present with the same type and size. Null, block unchanged, for a view, a key present with
// another type or size, a block that would pass 0xffff bytes, or a pool that cannot give memory.
prop_record* prop_block_add(prop_block* block, uint32_t key_hash, uint16_t size, uint16_t type);
inline prop_record* prop_block_add(prop_block* block, const prop_key& key, uint16_t size, uint16_t type) {
  return prop_block_add(block, key.hash, size, type);
}
prop_record* prop_block_add_string(const char* text, prop_block* block, const prop_key& key);
// Adds (or overwrites) a type-5 value; false when the block refuses.
bool prop_block_set_value(prop_block* block, uint32_t key_hash, const void* value, uint16_t size);
// Copies a type-5 value of exactly `size` bytes; false (out untouched) otherwise.
bool prop_block_get_value(uint32_t key_hash, const prop_block* block, void* out, uint16_t size);

// A type-4 text in place (terminated inside its record), or null.
const char* prop_block_get_text(const prop_key& key, const prop_block* block);
// Copies a type-4 text with its terminator into `out` of `out_size` bytes. False, out untouched,
// when the key is missing, is not a text, or the text does not fit.
bool prop_block_get_string(const prop_key& key, const prop_block* block, char* out, size_t out_size);
// A type-6 value: its bytes through *out and its size; 0 otherwise.
uint16_t prop_block_get_buffer_view(const prop_key& key, const prop_block* block, const uint8_t** out);
// Copies a type-6 value when it fits in `length` bytes; its size, or 0.
uint16_t prop_block_get_buffer(const prop_key& key, const prop_block* block, void* out, size_t length);
// A type-5 value of 12 bytes. Like the transform below, a value holding a NaN or an infinity is
// refused (false, out untouched, the reason in the message buffer).
bool prop_block_get_vector(const prop_key& key, vector3* out, const prop_block* block);
// The type-5 "op" value: position then orientation.
bool prop_block_get_transform(const prop_key& key, const prop_block* block, vector3* position, matrix33* orientation);
bool prop_block_set_transform(prop_block* block, const prop_key& key, const vector3& position,
                              const matrix33& orientation);
// Splits a type-4 text (at most 511 characters) at spaces and ORs the values of the words found
// in the name table into *flags (set to 0 first). False, flags untouched, when the key is missing
// or is not a text.
bool prop_block_get_flags(const str_value_table& names, const prop_block* block, const prop_key& key, uint32_t* flags);
// Starts `out` empty and adds "op" and, with a name, "display_name".
bool prop_block_make_transform(const vector3& position, prop_block* out, const matrix33& orientation, const char* name);
