#pragma once
// One loaded zone of the 16 x 16 grid: its area, name, saved state, zone object and the serial
// bitmap from which its run-time handles come.

#include <cstdint>

#include "base/geometry.h"
#include "world/object_handle.h"
#include "world/zone_grid.h"

class object;
struct stream2_container;

constexpr int ZONE_BITMAP_BYTES = ZONE_SERIALS / 8;  // 910

// Zone states.
constexpr int32_t ZONE_STATE_NOT_LOADED = 0;
constexpr int32_t ZONE_STATE_CONTAINER_REQUESTED = 1;
constexpr int32_t ZONE_STATE_OBJECTS_CREATED = 2;

struct world_zone {
  vector3 bounds_min;
  vector3 bounds_max;
  char name[ZONE_NAME_SIZE];
  int32_t state;
  int32_t state_words[3];
  uint8_t* state_buffer;
  int32_t state_bytes;
  int32_t state_capacity;
  object* zone_object;
  stream2_container* container;
  uint8_t kind;
  uint8_t serials[ZONE_BITMAP_BYTES];
  int32_t byte_cursor;
  int32_t bit_cursor;
  uint32_t handle_tag;
  uint16_t zone_id;
};

// Clears the bitmap, cursors, state and links, sets the tag word to 0xffff0000, copies the name
// (at most 63 characters) and takes the bounds from it (the whole grid without a name).
void world_zone_init(world_zone* zone, const char* name);
// Sets the zone id and handle tag of cell (column, row).
void world_zone_set_cell(world_zone* zone, int column, int row);

// The next free serial from the cursor, marked used, OR the handle tag; OBJECT_HANDLE_NONE when
// all 7280 are in use.
object_handle zone_handle_alloc(world_zone* zone);
// Marks the serial of a run-time handle of this zone used; level handles are left alone.
void zone_serial_reserve(world_zone* zone, object_handle handle);
// Clears the serial bit of a run-time handle of this zone; level handles are left alone.
void zone_handle_free(world_zone* zone, object_handle handle);
bool zone_serial_used(const world_zone* zone, uint32_t serial);
