/*
 * Hands out the serials of a zone's run-time handles from a bitmap with one bit per serial, and
 * takes them back. Allocation walks a byte and a bit cursor forward and wraps at the end, so a
 * serial freed behind the cursor is met again only after a full round. world_zone_init must come
 * first, since it resets bitmap and cursors; world_zone_set_cell then sets the tag that later
 * handles carry.
 */
#include "world/world_zone.h"

#include <cstring>

#include "base/text.h"

void world_zone_init(world_zone* zone, const char* name) {
  *zone = world_zone{};
  zone->handle_tag = 0xffff0000u;
  str_ncopy(zone->name, name, sizeof zone->name);
  bbox box;
  if (name && name[0])
    zone_box_from_name(name, &box);
  else
    zone_grid_box(&box);
  zone->bounds_min = box.min;
  zone->bounds_max = box.max;
}

void world_zone_set_cell(world_zone* zone, int column, int row) {
  zone->zone_id = zone_id_of_cell(column, row);
  zone->handle_tag = zone_handle_tag(column, row);
}

object_handle zone_handle_alloc(world_zone* zone) {
  const int start = zone->byte_cursor;
  bool start_rechecked = false;
  for (;;) {
    while (zone->serials[zone->byte_cursor] == 0xff || zone->bit_cursor > 7) {
      zone->bit_cursor = 0;
      if (++zone->byte_cursor >= ZONE_BITMAP_BYTES) zone->byte_cursor = 0;
      if (zone->byte_cursor == start) {
        // Back at the starting byte: its bits in front of the first cursor were never looked at,
        // so look at it once from bit 0 before calling the bitmap full.
        if (start_rechecked || zone->serials[start] == 0xff) return OBJECT_HANDLE_NONE;
        start_rechecked = true;
        break;
      }
    }
    uint8_t bits = zone->serials[zone->byte_cursor];
    while (zone->bit_cursor <= 7 && (bits & (1u << zone->bit_cursor))) ++zone->bit_cursor;
    // The byte's free bits may all lie in front of the bit cursor; the loop then moves on to the
    // next byte.
    if (zone->bit_cursor > 7) continue;
    zone->serials[zone->byte_cursor] = static_cast<uint8_t>(bits | 1u << zone->bit_cursor);
    uint32_t serial = static_cast<uint32_t>(zone->byte_cursor * 8 + zone->bit_cursor);
    ++zone->bit_cursor;
    return serial | zone->handle_tag;
  }
}

void zone_serial_reserve(world_zone* zone, object_handle handle) {
  if (!handle_is_runtime(handle)) return;
  uint32_t serial = handle_serial(handle);
  if (serial >= ZONE_SERIALS) return;
  // The byte is serial / 8 and the bit is the remainder: serial 21 sets bit 5 of byte 2.
  zone->serials[serial >> 3] = static_cast<uint8_t>(zone->serials[serial >> 3] | 1u << (serial & 7));
}

void zone_handle_free(world_zone* zone, object_handle handle) {
  if (!handle_is_runtime(handle)) return;
  uint32_t serial = handle_serial(handle);
  if (serial >= ZONE_SERIALS) return;
  zone->serials[serial >> 3] = static_cast<uint8_t>(zone->serials[serial >> 3] & ~(1u << (serial & 7)));
}

bool zone_serial_used(const world_zone* zone, uint32_t serial) {
  return serial < ZONE_SERIALS && (zone->serials[serial >> 3] >> (serial & 7) & 1);
}
