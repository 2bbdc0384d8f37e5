/*
 * Stores typed, keyed records end to end in one byte buffer, which a block either owns from the
 * prop block pool or merely views in the caller's memory. Lookups walk the records from the start,
 * stepping by prop_record_span. All writing of new records goes through prop_block_add, which
 * refuses views and may move the buffer, so record and text pointers taken earlier do not outlive
 * an add. The typed getters sit on top and check type and size before they copy.
 */
#include "world/prop_block.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "base/byte_stream.h"
#include "base/message.h"
#include "base/text.h"
#include "world/prop_keys.h"
#include "world/world_pools.h"

static_assert(std::endian::native == std::endian::little, "records are read in place as little-endian");

namespace {

const uint8_t* bytes_of(const prop_record* record) { return reinterpret_cast<const uint8_t*>(record); }

prop_record* record_at(const prop_block* block, uint32_t offset) {
  return reinterpret_cast<prop_record*>(block->data + offset);
}

// The record of the key with exactly this type, or null.
const prop_record* find_typed(const prop_block* block, uint32_t key_hash, uint16_t type) {
  const prop_record* record = prop_block_find(block, key_hash);
  return record && prop_record_type(record) == type ? record : nullptr;
}

// Length of a text record's text, or -1 when no terminator lies inside its value.
int text_length(const prop_record* record) {
  const void* end = memchr(prop_record_value(record), 0, prop_record_size(record));
  return end ? static_cast<int>(static_cast<const uint8_t*>(end) - prop_record_value(record)) : -1;
}

// prop_block_view has already dropped any owned data, so resetting the block here only forgets the
// caller's bytes and never hands them to the pool.
bool refuse_view(prop_block* block, const char* reason, uint32_t offset) {
  msg_set("property block: %s at byte %u", reason, offset);
  *block = prop_block();
  return false;
}

// Makes room for `bytes` more bytes of records; false (block unchanged) when the pool cannot.
bool grow(prop_block* block, uint32_t bytes) {
  page_mempool& pool = prop_block_pool();
  uint32_t wanted = block->used + bytes;
  // When resizing gives null, the old data must still be intact, as it is copied into a fresh
  // allocation below.
  void* data = block->data ? pool.resize(block->data, wanted) : nullptr;
  if (!data) {
    data = pool.allocate(wanted);
    if (!data) {
      msg_set("property block: the prop block pool has no room for %u bytes", wanted);
      return false;
    }
    if (block->data) {
      // Copying the old capacity fits, because prop_block_add calls this only when used plus the
      // new bytes exceeds that capacity.
      memcpy(data, block->data, block->capacity);
      pool.free(block->data);
    }
  }
  size_t given = pool.block_size(data);
  block->data = static_cast<uint8_t*>(data);
  // The pool may give more than was asked, and later adds use up the surplus. The clamp matters
  // because capacity has 16 bits: 65536 would be stored as 0.
  block->capacity = static_cast<uint16_t>(given > PROP_BLOCK_MAX_BYTES ? PROP_BLOCK_MAX_BYTES : given);
  return true;
}

// False, with "property \"NAME\": ..." in the message buffer, when a value is NaN or infinite.
bool all_finite(const prop_key& key, const float* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::isfinite(values[i])) continue;
    msg_set("property \"%s\": number %d of %d is not finite", key.name, i + 1, count);
    return false;
  }
  return true;
}

}  // namespace

prop_block::~prop_block() { prop_block_free(this); }

prop_block::prop_block(prop_block&& other) noexcept
    : count(other.count), owns_data(other.owns_data), used(other.used), capacity(other.capacity), data(other.data) {
  // The source is emptied so that only one of the two blocks frees the data.
  other.count = other.owns_data = other.used = other.capacity = 0;
  other.data = nullptr;
}

prop_block& prop_block::operator=(prop_block&& other) noexcept {
  // Without this test a self-assignment would free the data it is about to keep.
  if (this != &other) {
    prop_block_free(this);
    count = other.count;
    owns_data = other.owns_data;
    used = other.used;
    capacity = other.capacity;
    data = other.data;
    other.count = other.owns_data = other.used = other.capacity = 0;
    other.data = nullptr;
  }
  return *this;
}

uint16_t prop_record_type(const prop_record* record) { return load_le16(bytes_of(record)); }
uint16_t prop_record_size(const prop_record* record) { return load_le16(bytes_of(record) + 2); }
uint32_t prop_record_key(const prop_record* record) { return load_le32(bytes_of(record) + 4); }
uint8_t* prop_record_value(prop_record* record) { return reinterpret_cast<uint8_t*>(record) + PROP_RECORD_HEADER; }
const uint8_t* prop_record_value(const prop_record* record) { return bytes_of(record) + PROP_RECORD_HEADER; }

// Checks the caller's bytes once so that later walks can rely on them; nothing is copied, so the
// bytes must outlive the view. Repeated keys are not looked for.
bool prop_block_view(prop_block* block, const void* bytes, size_t byte_count, uint32_t count) {
  prop_block_free(block);
  if (byte_count > PROP_BLOCK_MAX_BYTES) return refuse_view(block, "more than 0xffff bytes of records", 0);
  if (byte_count % 4) return refuse_view(block, "records not a multiple of 4 bytes", 0);
  if (byte_count && !bytes) return refuse_view(block, "no data", 0);
  // The const is cast away only to share the field with owning blocks; prop_block_add refuses to
  // extend or reuse records in a view.
  block->data = static_cast<uint8_t*>(const_cast<void*>(bytes));
  block->used = static_cast<uint16_t>(byte_count);
  uint32_t offset = 0;
  uint32_t found = 0;
  while (offset < byte_count) {
    if (byte_count - offset < PROP_RECORD_HEADER) return refuse_view(block, "a record header is cut off", offset);
    const prop_record* record = record_at(block, offset);
    uint32_t span = prop_record_span(prop_record_size(record));
    // In 40 bytes, a first span of 24 leaves 16, so a second record with a span of 20 is refused
    // at byte 24.
    if (span > byte_count - offset) return refuse_view(block, "a record runs past the end", offset);
    if (prop_record_type(record) == PROP_TYPE_TEXT && text_length(record) < 0)
      return refuse_view(block, "a text is not terminated inside its record", offset);
    offset += span;
    ++found;
  }
  if (found != count) return refuse_view(block, "the record count does not match", offset);
  // An empty view keeps no pointer, so prop_block_add later treats it as a new block and makes it
  // an owning one.
  block->data = byte_count ? block->data : nullptr;
  block->count = static_cast<uint16_t>(count);
  block->capacity = block->used;
  return true;
}

// Can be called repeatedly, since the block is left empty. A view just lets go of its pointer.
void prop_block_free(prop_block* block) {
  if (block->owns_data && block->data) prop_block_pool().free(block->data);
  block->data = nullptr;
  block->count = block->owns_data = block->used = block->capacity = 0;
}

// The first match wins, which matters for views, where a key may occur twice.
prop_record* prop_block_find(const prop_block* block, uint32_t key_hash) {
  for (prop_record* record = prop_block_next(block, nullptr); record; record = prop_block_next(block, record))
    if (prop_record_key(record) == key_hash) return record;
  return nullptr;
}

// A null record starts the walk, and a null or empty block ends it at once. The record passed in
// must lie in this block, since its offset comes from subtracting the data pointer.
prop_record* prop_block_next(const prop_block* block, const prop_record* record) {
  if (!block || !block->data) return nullptr;
  uint32_t offset = 0;
  if (record) {
    offset = static_cast<uint32_t>(bytes_of(record) - block->data) + prop_record_span(prop_record_size(record));
  }
  // Owning blocks are built by prop_block_add and views are checked when made, so a record that
  // starts before `used` lies wholly inside the data.
  return offset + PROP_RECORD_HEADER <= block->used ? record_at(block, offset) : nullptr;
}

// Returns a record whose value the caller still has to fill in; for a new record those bytes are
// not initialised. A key that is present is reused only with the same type and size, as records
// are never resized: replacing the text "hello" (size 6) by "hi" (size 3) gives null.
prop_record* prop_block_add(prop_block* block, uint32_t key_hash, uint16_t size, uint16_t type) {
  if (!block->data) {
    block->owns_data = 1;
    block->count = block->used = block->capacity = 0;
  } else if (!block->owns_data) {
    msg_set("property block: a read-only view cannot take records");
    return nullptr;
  }
  if (prop_record* existing = prop_block_find(block, key_hash)) {
    if (prop_record_type(existing) == type && prop_record_size(existing) == size) return existing;
    msg_set("property block: key 0x%08x is present with type %u size %u", key_hash, prop_record_type(existing),
            prop_record_size(existing));
    return nullptr;
  }
  uint32_t span = prop_record_span(size);
  // The sum is computed in 32 bits, so it cannot wrap before it is compared with the limit.
  if (block->used + span > block->capacity) {
    if (block->used + span > PROP_BLOCK_MAX_BYTES) {
      msg_set("property block: %u more bytes would pass 0xffff", span);
      return nullptr;
    }
    if (!grow(block, span)) return nullptr;
  }
  uint8_t* at = block->data + block->used;
  // The fields are written in host byte order and read back as little-endian, which agree because
  // of the static_assert above.
  memcpy(at, &type, 2);
  memcpy(at + 2, &size, 2);
  memcpy(at + 4, &key_hash, 4);
  // Clears only the padding behind the value, so that no stale pool bytes end up in the block.
  memset(at + PROP_RECORD_HEADER + size, 0, span - PROP_RECORD_HEADER - size);
  block->used = static_cast<uint16_t>(block->used + span);
  ++block->count;
  return reinterpret_cast<prop_record*>(at);
}

prop_record* prop_block_add_string(const char* text, prop_block* block, const prop_key& key) {
  size_t length = text ? strlen(text) : 0;
  // Keeps the 16-bit size from being cut: 65535 characters plus the terminator would turn into
  // size 0. A null text is stored as an empty one, with size 1.
  if (length + 1 > PROP_BLOCK_MAX_BYTES) {
    msg_set("property block: a text of %zu characters is too long", length);
    return nullptr;
  }
  prop_record* record = prop_block_add(block, key, static_cast<uint16_t>(length + 1), PROP_TYPE_TEXT);
  if (record) {
    if (length) memcpy(prop_record_value(record), text, length);
    prop_record_value(record)[length] = 0;
  }
  return record;
}

// Overwrites a value of the same size in place; a key held with another size or type makes it
// fail.
bool prop_block_set_value(prop_block* block, uint32_t key_hash, const void* value, uint16_t size) {
  prop_record* record = prop_block_add(block, key_hash, size, PROP_TYPE_VALUE);
  if (!record) return false;
  memcpy(prop_record_value(record), value, size);
  return true;
}

bool prop_block_get_value(uint32_t key_hash, const prop_block* block, void* out, uint16_t size) {
  const prop_record* record = find_typed(block, key_hash, PROP_TYPE_VALUE);
  // The size must match exactly, so a value is never read partly. On failure out is untouched.
  if (!record || prop_record_size(record) != size) return false;
  memcpy(out, prop_record_value(record), size);
  return true;
}

const char* prop_block_get_text(const prop_key& key, const prop_block* block) {
  const prop_record* record = find_typed(block, key.hash, PROP_TYPE_TEXT);
  if (!record) return nullptr;
  // Tested again although views were checked when made, because records in owning blocks are
  // filled in by callers. The text returned points into the block.
  if (text_length(record) < 0) {
    msg_set("property \"%s\": the text has no terminator", key.name);
    return nullptr;
  }
  return reinterpret_cast<const char*>(prop_record_value(record));
}

bool prop_block_get_string(const prop_key& key, const prop_block* block, char* out, size_t out_size) {
  const char* text = prop_block_get_text(key, block);
  if (!text) return false;
  size_t length = strlen(text);
  // A text that does not fit is refused whole rather than shortened, and out stays as it was.
  if (length + 1 > out_size) {
    msg_set("property \"%s\": a text of %zu characters does not fit %zu bytes", key.name, length, out_size);
    return false;
  }
  memcpy(out, text, length + 1);
  return true;
}

uint16_t prop_block_get_buffer_view(const prop_key& key, const prop_block* block, const uint8_t** out) {
  const prop_record* record = find_typed(block, key.hash, PROP_TYPE_BUFFER);
  // An empty buffer also returns 0, but only a record that was found sets *out.
  if (!record) return 0;
  *out = prop_record_value(record);
  return prop_record_size(record);
}

uint16_t prop_block_get_buffer(const prop_key& key, const prop_block* block, void* out, size_t length) {
  const prop_record* record = find_typed(block, key.hash, PROP_TYPE_BUFFER);
  // A buffer longer than the room given is not copied in part; the result is 0, as for a missing
  // key.
  if (!record || prop_record_size(record) > length) return 0;
  memcpy(out, prop_record_value(record), prop_record_size(record));
  return prop_record_size(record);
}

bool prop_block_get_vector(const prop_key& key, vector3* out, const prop_block* block) {
  // Read into a local first, so a missing or non-finite vector leaves *out unchanged.
  float xyz[3];
  if (!prop_block_get_value(key.hash, block, xyz, sizeof xyz) || !all_finite(key, xyz, 3)) return false;
  *out = {xyz[0], xyz[1], xyz[2]};
  return true;
}

bool prop_block_get_transform(const prop_key& key, const prop_block* block, vector3* position, matrix33* orientation) {
  // Values 0 to 2 are the position and 3 to 11 the orientation, the layout
  // prop_block_set_transform writes.
  float values[12];
  if (!prop_block_get_value(key.hash, block, values, sizeof values) || !all_finite(key, values, 12)) return false;
  *position = {values[0], values[1], values[2]};
  matrix33_copy_from(*orientation, values + 3);
  return true;
}

bool prop_block_set_transform(prop_block* block, const prop_key& key, const vector3& position,
                              const matrix33& orientation) {
  float values[12] = {position.x, position.y, position.z};
  matrix33_copy_to(orientation, values + 3);
  return prop_block_set_value(block, key.hash, values, sizeof values);
}

bool prop_block_get_flags(const str_value_table& names, const prop_block* block, const prop_key& key, uint32_t* flags) {
  const char* source = prop_block_get_text(key, block);
  if (!source) return false;
  char text[PROP_FLAGS_TEXT_MAX];
  // Works on a copy because strsep overwrites the separators, and the source may be a view of the
  // caller's bytes.
  str_ncopy(text, source, sizeof text);
  *flags = 0;
  char* rest = text;
  while (char* word = strsep(&rest, " ")) {
    // Two spaces in a row yield an empty word, which is skipped. Words missing from the table are
    // ignored without failing the call.
    if (!*word) continue;
    uint32_t slot = names.find_slot(word);
    if (slot != str_value_table::NONE) *flags |= names.value(slot);
  }
  return true;
}

bool prop_block_make_transform(const vector3& position, prop_block* out, const matrix33& orientation,
                               const char* name) {
  prop_block_free(out);
  if (!prop_block_set_transform(out, pk_op, position, orientation)) return false;
  // If adding the name fails, the result is false but the transform stays in out. A null name adds
  // no record.
  return !name || prop_block_add_string(name, out, pk_display_name);
}
