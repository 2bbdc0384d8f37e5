/*
 * Connects class pools to the world's class table and moves property values in and out of property
 * blocks. Registration checks a class against its world row, installs a pool whose alloc is one
 * shared dispatcher, then records the class's own alloc in a file-wide table that the dispatcher
 * searches by row name. A class must therefore be registered before the world can allocate from
 * its row. The typed readers go through a few common lookups that treat a null block as a missing
 * property, and the float readers also refuse NaN and infinity.
 */
#include "world/level_objects/level_object_frame.h"

#include <cctype>
#include <cmath>

#include "world/object_classes.h"
#include "world/object_load_source.h"

namespace {

// The classes whose pools the frame keeps, for the world's per-row alloc: at most one a row.
constexpr int FRAME_CLASSES = WORLD_CLASS_COUNT;
// The name pointer is kept, not copied, so the text given at registration must outlive the table;
// a null name marks a free entry.
struct frame_class {
  const char* name = nullptr;
  object* (*alloc)() = nullptr;
};
frame_class g_classes[FRAME_CLASSES];

// Installed as the alloc of every registered pool. The row tells it which class is wanted, and
// null comes back when no entry bears the row's name.
object* alloc_for_row(const world_class_row* row) {
  for (const frame_class& c : g_classes)
    if (c.name && level_object_same_name(c.name, row->name)) return c.alloc();
  return nullptr;
}

// Matches case exactly, unlike the lookup in alloc_for_row, so a class name must be spelled just
// as in its row.
const world_class_row* row_named(const char* name) {
  const world_class_row* rows = world_class_rows();
  for (int i = 0; i < WORLD_CLASS_COUNT; ++i)
    if (strcmp(rows[i].name, name) == 0) return &rows[i];
  return nullptr;
}

}  // namespace

// A null name equals nothing, not even another null. The cast keeps bytes above 127 from reaching
// tolower as negative values, which is undefined.
bool level_object_same_name(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b))) return false;
  // The loop stops at the shorter name's end, so this holds only when both ended together: "door"
  // against "Doors" compares the terminator with 's' and fails.
  return *a == *b;
}

int player_aim_settled_level(const timestamp& aim_time) {
  // An unset timestamp has no meaningful age, so it is answered before the time is measured.
  if (!timestamp_valid(aim_time)) return 2;
  const int32_t held = timestamp_time_since(aim_time);
  // Both limits are inclusive: 500 ms gives 0, 501 and 2000 give 1, 2001 gives 2.
  return held <= 500 ? 0 : held <= 2000 ? 1 : 2;
}

bool player_aim_settled(const timestamp& aim_time) { return player_aim_settled_level(aim_time) == 2; }

bool pointer_equal(const void* a, const void* b) { return a == b; }

bool level_object_class_register(const level_object_class_info& info, object* (*alloc)(), int (*used)(),
                                 int32_t pool_bytes) {
  const world_class_row* row = row_named(info.name);
  if (!row || row->type != info.type || row->subtype != LEVEL_OBJECT_SUBTYPE || row->capacity != info.capacity ||
      row->partition != info.kind) {
    msg_set("level objects: \"%s\" (type %d, %d objects, kind %d) does not match the world's classes", info.name,
            info.type, info.capacity, info.kind);
    return false;
  }
  frame_class* slot = nullptr;
  // Entries fill from the front and are not cleared, so a free one proves the name is not further
  // on; registering a class again reuses its entry.
  for (frame_class& c : g_classes)
    if (!c.name || strcmp(c.name, info.name) == 0) {
      slot = &c;
      break;
    }
  if (!slot) {
    msg_set("level objects: no room for the class \"%s\"", info.name);
    return false;
  }
  world_class_pool pool;
  pool.alloc = alloc_for_row;
  pool.used = used;
  pool.pool_bytes = pool_bytes;
  pool.capacity = info.capacity;
  if (!world_class_pool_install(info.name, pool)) return false;
  // Written only after the install succeeded, so a refused pool leaves the entry as it was.
  slot->name = info.name;
  slot->alloc = alloc;
  return true;
}

bool level_object_read_raw(const prop_block* block, const prop_key& key, void* out, uint16_t size) {
  return block && prop_block_get_value(key.hash, block, out, size);
}

bool level_object_read_bool(const prop_block* block, const prop_key& key, bool* out) {
  // Read into a local byte first, so any nonzero value becomes true and a failed read leaves the
  // caller's bool alone.
  uint8_t value = 0;
  if (!level_object_read_raw(block, key, &value, 1)) return false;
  *out = value != 0;
  return true;
}

bool level_object_read_u16(const prop_block* block, const prop_key& key, uint16_t* out) {
  return level_object_read_raw(block, key, out, sizeof *out);
}

bool level_object_read_i32(const prop_block* block, const prop_key& key, int32_t* out) {
  return level_object_read_raw(block, key, out, sizeof *out);
}

bool level_object_read_u32(const prop_block* block, const prop_key& key, uint32_t* out) {
  return level_object_read_raw(block, key, out, sizeof *out);
}

bool level_object_read_float(const prop_block* block, const prop_key& key, float* out) {
  float value = 0.0f;
  if (!level_object_read_raw(block, key, &value, sizeof value)) return false;
  if (!std::isfinite(value)) {
    object_load_source_warn(key.name, "the value is not finite; the default is kept");
    msg_set("property \"%s\": the value is not finite", key.name);
    return false;
  }
  *out = value;
  return true;
}

bool level_object_read_finite(const prop_block* block, const prop_key& key, float* out, int count) {
  float values[16] = {};
  // The bound protects the 16-float local array; the comma expression sets the message and yields
  // false.
  if (count <= 0 || count > 16) return msg_set("property \"%s\": %d values asked for", key.name, count), false;
  // The size asked for follows the count: six floats need a 24-byte value.
  if (!level_object_read_raw(block, key, values, static_cast<uint16_t>(sizeof(float) * count))) return false;
  for (int i = 0; i < count; ++i) {
    if (std::isfinite(values[i])) continue;
    object_load_source_warn(key.name, "a value is not finite");
    msg_set("property \"%s\": a value is not finite", key.name);
    return false;
  }
  for (int i = 0; i < count; ++i) out[i] = values[i];
  return true;
}

bool level_object_read_vector(const prop_block* block, const prop_key& key, vector3* out) {
  return block && prop_block_get_vector(key, out, block);
}

bool level_object_read_string(const prop_block* block, const prop_key& key, char* out, size_t size) {
  return block && prop_block_get_string(key, block, out, size);
}

bool level_object_read_buffer(const prop_block* block, const prop_key& key, void* out, uint16_t size) {
  const uint8_t* bytes = nullptr;
  // The length must match exactly, since the copy below takes `size` bytes from the view.
  if (!block || prop_block_get_buffer_view(key, block, &bytes) != size || !bytes) return false;
  memcpy(out, bytes, size);
  return true;
}

bool level_object_write_bool(prop_block* block, const prop_key& key, bool value) {
  // Stored as one byte, the size level_object_read_bool asks for.
  const uint8_t byte = value ? 1 : 0;
  return prop_block_set_value(block, key.hash, &byte, 1);
}

bool level_object_write_u16(prop_block* block, const prop_key& key, uint16_t value) {
  return prop_block_set_value(block, key.hash, &value, sizeof value);
}

bool level_object_write_i32(prop_block* block, const prop_key& key, int32_t value) {
  return prop_block_set_value(block, key.hash, &value, sizeof value);
}

bool level_object_write_float(prop_block* block, const prop_key& key, float value) {
  return prop_block_set_value(block, key.hash, &value, sizeof value);
}

bool level_object_write_vector(prop_block* block, const prop_key& key, const vector3& value) {
  // Packs the components into 12 contiguous bytes, independent of how vector3 is laid out.
  const float xyz[3] = {value.x, value.y, value.z};
  return prop_block_set_value(block, key.hash, xyz, sizeof xyz);
}

bool level_object_write_string(prop_block* block, const prop_key& key, const char* text) {
  // Null text is stored as an empty string.
  return prop_block_add_string(text ? text : "", block, key) != nullptr;
}
