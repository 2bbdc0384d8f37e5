/*
 * Holds at most one placement, an object handle with a position and orientation from a
 * command-line switch, and applies it to the matching record during a zone load. zone_placed_set
 * clears the old placement before it parses the text, so a bad text leaves none. zone_placed_apply
 * changes the record and not an object, so it has to run before the object is created.
 */
#include "world/zone_placed.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/command_line.h"
#include "base/message.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr int TRANSFORM_NUMBERS = 12;  // the position, then the orientation's three rows

struct placement {
  object_handle handle = OBJECT_HANDLE_NONE;
  float transform[TRANSFORM_NUMBERS] = {};
};

placement g_placed;

bool read_placement(const char* text, placement* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long handle = std::strtoul(text, &end, 0);
  if (errno != 0 || end == text || handle == 0 || handle > 0xffffffffUL ||
      handle_is_runtime(static_cast<object_handle>(handle)))
    return msg_set("-object_at: \"%s\" does not begin with a zone file's object handle", text), false;
  out->handle = static_cast<object_handle>(handle);
  for (float& value : out->transform) {
    const char* from = end;
    value = std::strtof(from, &end);
    // strtof gives infinity for a number too large for a float, so the finite test refuses that as
    // well as a written inf or nan.
    if (end == from || !std::isfinite(value))
      return msg_set("-object_at: \"%s\" needs a position and nine orientation numbers after the handle", text), false;
  }
  while (*end == ' ') ++end;
  if (*end) return msg_set("-object_at: \"%s\" has more than a handle and twelve numbers", text), false;
  return true;
}

// An owned copy of the block's records in their order.
bool copy_block(const prop_block& from, prop_block* to) {
  for (const prop_record* r = prop_block_next(&from, nullptr); r; r = prop_block_next(&from, r)) {
    prop_record* made = prop_block_add(to, prop_record_key(r), prop_record_size(r), prop_record_type(r));
    if (!made) return false;
    std::memcpy(prop_record_value(made), prop_record_value(r), prop_record_size(r));
  }
  return true;
}

}  // namespace

bool zone_placed_set(const char* text) {
  zone_placed_clear();
  if (!text || !text[0]) return true;
  placement read;
  if (!read_placement(text, &read)) return false;
  g_placed = read;
  return true;
}

void zone_placed_clear() { g_placed = placement{}; }

bool zone_placed_from_command_line() {
  const command_line_option* option = command_line_option_find("-object_at");
  if (!option || !option->found) {
    zone_placed_clear();
    return true;
  }
  return zone_placed_set(option->argument);
}

bool zone_placed_apply(zone_object_record* record) {
  if (g_placed.handle == OBJECT_HANDLE_NONE || record->handle != g_placed.handle) return true;
  vector3 was{};
  matrix33 facing;
  if (!prop_block_get_transform(pk_op, &record->properties, &was, &facing))
    return msg_set("-object_at: object 0x%08x has no transform to replace", record->handle), false;
  // The new block is complete before it replaces the old one, so after a failure the record keeps
  // its own properties and box.
  prop_block placed;
  if (!copy_block(record->properties, &placed) ||
      !prop_block_set_value(&placed, pk_op.hash, g_placed.transform, sizeof g_placed.transform))
    return false;
  record->properties = std::move(placed);
  const vector3 now{g_placed.transform[0], g_placed.transform[1], g_placed.transform[2]};
  // The box moves by the same distance as the object and keeps its size: for a move from x = 10 to
  // x = 25 both ends shift by 15.
  record->box.min += now - was;
  record->box.max += now - was;
  return true;
}
