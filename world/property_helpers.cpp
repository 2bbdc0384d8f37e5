/*
 * Stores and reads small fixed-size values in property blocks, and builds on them the block for a
 * constraint and the defaults of a debris record. Every setter passes through one local function
 * that writes the value and then finds it again, while the getters demand an exact size match. The
 * constraint template travels as a flat byte image, written and read by a pair of functions that
 * step a cursor through the same fields in the same order; a change to one needs the same change
 * in the other.
 */
#include "world/property_helpers.h"

#include <cstring>

#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// Looks the record up again after the write because prop_block_set_value reports only success. The
// pointer returned leads into the block's own data, so use it before adding more records, as an
// owning block may grow, and never after the block is freed.
uint8_t* set_value(const prop_key& key, prop_block* block, const void* value, uint16_t size) {
  return prop_block_set_value(block, key.hash, value, size) ? prop_record_value(prop_block_find(block, key.hash))
                                                            : nullptr;
}

// The cursor is taken by reference so that each call leaves it on the next field. Copying with
// memcpy puts no alignment demand on the byte buffer.
void put_i32(uint8_t*& at, int32_t value) {
  memcpy(at, &value, 4);
  at += 4;
}

// Writes 48 bytes: nine orientation floats, then the position from byte 36. This is the reverse of
// the "op" value, which starts with the position, so the two images are not interchangeable.
void put_frame(uint8_t*& at, const matrix43& frame) {
  float values[12];
  matrix33_copy_to(frame.orientation, values);
  values[9] = frame.position.x;
  values[10] = frame.position.y;
  values[11] = frame.position.z;
  memcpy(at, values, sizeof values);
  at += sizeof values;
}

int32_t get_i32(const uint8_t*& at) {
  int32_t value;
  memcpy(&value, at, 4);
  at += 4;
  return value;
}

void get_frame(const uint8_t*& at, matrix43* frame) {
  float values[12];
  memcpy(values, at, sizeof values);
  at += sizeof values;
  matrix33_copy_from(frame->orientation, values);
  frame->position = {values[9], values[10], values[11]};
}

}  // namespace

uint8_t* property_block_set_handle(const prop_key& key, prop_block* block, uint32_t value) {
  return set_value(key, block, &value, sizeof value);
}

// The size is part of a record's identity: a key stored here with 1 byte cannot be overwritten
// later by the 4-byte setters, which get null. It saves no space either, since 8 + 1 rounds up to
// 12 bytes, the same as a handle.
uint8_t* property_block_set_byte(const prop_key& key, prop_block* block, uint8_t value) {
  return set_value(key, block, &value, sizeof value);
}

uint8_t* property_block_set_float(const prop_key& key, prop_block* block, float value) {
  return set_value(key, block, &value, sizeof value);
}

// Only type and size are checked, so a 4-byte float or a signed index is accepted as well, and the
// caller must know what the key holds.
bool property_block_get_handle(uint32_t key_hash, const prop_block* block, uint32_t* out) {
  return prop_block_get_value(key_hash, block, out, sizeof *out);
}

bool property_block_get_handle_2(const prop_key& key, const prop_block* block, uint32_t* out) {
  return property_block_get_handle(key.hash, block, out);
}

bool property_block_get_byte(uint32_t key_hash, const prop_block* block, uint8_t* out) {
  return prop_block_get_value(key_hash, block, out, sizeof *out);
}

// The whole record is value-initialised first, which clears the trailing bytes; the fields with
// other defaults must be set after that.
void constraint_template_init(constraint_template* out) {
  *out = constraint_template{};
  out->kind = -1;
  out->first_value = -1;
  out->second_value = 0;
  out->third_value = -1;
  out->limit = -1.0f;
}

// Offsets in the image: kind 0, the two zero words 4 and 8, first_value 12, first_frame 16,
// second_value 64, third_value 68, second_frame 72, limit 120, rest 124. The last 32 bytes end at
// 156, exactly the buffer size, so a new or wider field needs a larger constant.
void constraint_template_encode(const constraint_template& in, uint8_t out[CONSTRAINT_TEMPLATE_BYTES]) {
  uint8_t* at = out;
  put_i32(at, in.kind);
  put_i32(at, 0);
  put_i32(at, 0);
  put_i32(at, in.first_value);
  put_frame(at, in.first_frame);
  put_i32(at, in.second_value);
  put_i32(at, in.third_value);
  put_frame(at, in.second_frame);
  memcpy(at, &in.limit, 4);
  at += 4;
  memcpy(at, in.rest, sizeof in.rest);
}

// Reads exactly 156 bytes with no length check, so the caller must supply a full image.
void constraint_template_decode(const uint8_t in[CONSTRAINT_TEMPLATE_BYTES], constraint_template* out) {
  const uint8_t* at = in;
  out->kind = get_i32(at);
  at += 8;  // the two reference words
  out->first_value = get_i32(at);
  get_frame(at, &out->first_frame);
  out->second_value = get_i32(at);
  out->third_value = get_i32(at);
  get_frame(at, &out->second_frame);
  memcpy(&out->limit, at, 4);
  at += 4;
  memcpy(out->rest, at, sizeof out->rest);
}

uint8_t* property_block_set_constraint_template(prop_block* block, const constraint_template& value) {
  uint8_t bytes[CONSTRAINT_TEMPLATE_BYTES];
  constraint_template_encode(value, bytes);
  return set_value(pk_template, block, bytes, sizeof bytes);
}

bool property_block_get_constraint_template(const prop_block* block, constraint_template* out) {
  uint8_t bytes[CONSTRAINT_TEMPLATE_BYTES];
  // Fetching into a local buffer first means a missing record or one of another size leaves the
  // caller's template as it was.
  if (!prop_block_get_value(pk_template.hash, block, bytes, sizeof bytes)) return false;
  constraint_template_decode(bytes, out);
  return true;
}

// The block is not emptied first, and the chain stops at the first refusal with the earlier
// properties still in place, so after false the block may be partly filled. Starting from an empty
// block the records take 56 + 164 + 6 * 12 = 292 bytes.
bool constraint_props_build(const constraint_template& value, prop_block* block, object_handle host,
                            object_handle child, int32_t host_index, int32_t child_index, int32_t host_alt_index,
                            const matrix43& transform) {
  // Indices are stored through the unsigned handle setter; the cast keeps the bits, so -1 is
  // stored as 0xffffffff and becomes -1 again when read as a signed word.
  auto as_word = [](int32_t v) { return static_cast<uint32_t>(v); };
  return prop_block_set_transform(block, pk_op, transform.position, transform.orientation) &&
         property_block_set_constraint_template(block, value) &&
         property_block_set_handle(pk_host_handle, block, host) &&
         property_block_set_handle(pk_child_handle, block, child) &&
         property_block_set_handle(pk_host_index, block, as_word(host_index)) &&
         property_block_set_handle(pk_child_index, block, as_word(child_index)) &&
         property_block_set_handle(pk_host_hk_alt_index, block, as_word(host_alt_index)) &&
         property_block_set_handle(pk_child_hk_alt_index, block, as_word(-1));
}

// Creates the object in the main world and looks its type up by name on each call. The block's
// contents are not checked here.
object* constraint_create(prop_block* block) {
  return object_create(&world_main(), object_type_id("constraint"), block, nullptr, OBJECT_HANDLE_NONE);
}

// Writes every field, so the record may come from uninitialised memory.
void debris_params_init(debris_params* out) {
  out->position = vector3{};
  out->orientation = matrix33();
  out->tuning[0] = 0.01f;
  out->tuning[1] = 0.05f;
  // The loop variable must be a reference; with a copy the handles in the record would stay unset.
  for (object_handle& handle : out->handles) handle = OBJECT_HANDLE_NONE;
}
