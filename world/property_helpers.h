#pragma once
// Property-block helpers for object creation: 4-byte handles, bytes, floats and the constraint
// template as type-5 values, the constraint property block that pins an object to a piece of
// another, and the creation record of debris.

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"
#include "world/prop_block.h"

class object;

// Each adds or overwrites the type-5 value and answers a pointer to it; null when the block refuses.
uint8_t* property_block_set_handle(const prop_key& key, prop_block* block, uint32_t value);
uint8_t* property_block_set_byte(const prop_key& key, prop_block* block, uint8_t value);
uint8_t* property_block_set_float(const prop_key& key, prop_block* block, float value);

// True and the value only for a type-5 record of the key with 4 (or 1) bytes; out is untouched
// otherwise. A float stored with property_block_set_float reads back here as its bits.
bool property_block_get_handle(uint32_t key_hash, const prop_block* block, uint32_t* out);
bool property_block_get_handle_2(const prop_key& key, const prop_block* block, uint32_t* out);
bool property_block_get_byte(uint32_t key_hash, const prop_block* block, uint8_t* out);

// The constraint template kept under "template": 156 bytes as a property value. The two
// reference words of the stored form are written 0 and never read back (objects are named by
// handles only).
constexpr uint16_t CONSTRAINT_TEMPLATE_BYTES = 156;
constexpr size_t CONSTRAINT_TEMPLATE_REST = 32;  // defined by the constraint class
struct constraint_template {
  int32_t kind;
  int32_t first_value;
  matrix43 first_frame;
  int32_t second_value;
  int32_t third_value;
  matrix43 second_frame;
  float limit;
  uint8_t rest[CONSTRAINT_TEMPLATE_REST];
};
// Kind -1, values -1, 0, -1, identity frames, limit -1.0, the rest 0.
void constraint_template_init(constraint_template* out);
void constraint_template_encode(const constraint_template& in, uint8_t out[CONSTRAINT_TEMPLATE_BYTES]);
void constraint_template_decode(const uint8_t in[CONSTRAINT_TEMPLATE_BYTES], constraint_template* out);
uint8_t* property_block_set_constraint_template(prop_block* block, const constraint_template& value);
bool property_block_get_constraint_template(const prop_block* block, constraint_template* out);

// A block with "op", "template", "host_handle", "child_handle", "host_index", "child_index",
// "host_hk_alt_index" and "child_hk_alt_index" (-1); false when the block refuses.
bool constraint_props_build(const constraint_template& value, prop_block* block, object_handle host,
                            object_handle child, int32_t host_index, int32_t child_index, int32_t host_alt_index,
                            const matrix43& transform);
// Creates a "constraint" object from such a block; null on failure.
object* constraint_create(prop_block* block);

// The creation record of debris objects.
struct debris_params {
  vector3 position;
  matrix33 orientation;
  float tuning[2];
  object_handle handles[3];
};
// Zero position, identity orientation, tuning 0.01 and 0.05, every handle -1.
void debris_params_init(debris_params* out);
