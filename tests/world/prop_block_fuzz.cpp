/*
 * Reads the input as a record count and a block image, lets prop_block_view check it, then walks
 * the records and tries five keys with the accessors, whatever type their records have. The
 * results go into one sum, so each call is used.
 */
#include "tests/world/prop_block_fuzz.h"

#include <cstring>

#include "world/name_tables.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

int prop_block_fuzz_one(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint16_t count;
  memcpy(&count, data, 2);
  prop_block view;
  // A refused image ends here with 0; the walk and the accessors rely on the checks made in this
  // call.
  if (!prop_block_view(&view, data + 2, size - 2, count)) return 0;
  uint32_t sum = 0;
  for (const prop_record* record = prop_block_next(&view, nullptr); record; record = prop_block_next(&view, record))
    sum += prop_record_key(record) + prop_record_size(record);
  for (const prop_key* key : {&pk_display_name, &pk_op, &pk_just_pos, &pk_flags, &pk_shape_state}) {
    char text[64];
    const uint8_t* bytes;
    uint8_t buffer[256];
    vector3 position;
    matrix33 orientation;
    uint32_t flags;
    sum += prop_block_get_string(*key, &view, text, sizeof text);
    sum += prop_block_get_buffer_view(*key, &view, &bytes);
    sum += prop_block_get_buffer(*key, &view, buffer, sizeof buffer);
    sum += prop_block_get_vector(*key, &position, &view);
    sum += prop_block_get_transform(*key, &view, &position, &orientation);
    sum += prop_block_get_flags(world_name_table(NAMES_CHUNK_FLAGS), &view, *key, &flags);
  }
  return sum == 0xffffffffu;  // keeps the reads
}
