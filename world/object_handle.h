#pragma once
// Object handles: bits 31..28 the zone column and 27..24 the zone row of the 16 x 16 grid; bits
// 23..16 are 0xff for handles given out at run time, which carry a serial 0..7279 of the zone's
// own bitmap in bits 15..0. Level objects keep the fixed handles of their zone files.

#include <cstdint>

#include "base/object_handle.h"

constexpr int ZONE_SERIALS = 7280;
constexpr uint32_t HANDLE_RUNTIME_MARK = 0x00ff0000u;

// The cell byte (column << 4 | row) of the handle's zone.
inline uint8_t handle_cell_byte(object_handle handle) { return static_cast<uint8_t>(handle >> 24); }
// The zone table index of the handle's zone: row x 16 + column.
inline int handle_zone_index(object_handle handle) {
  uint8_t cell = handle_cell_byte(handle);
  return (cell & 0x0f) * 16 + (cell >> 4);
}
inline bool handle_is_runtime(object_handle handle) { return (handle & 0x00ff0000u) == HANDLE_RUNTIME_MARK; }
inline uint32_t handle_serial(object_handle handle) { return handle & 0xffffu; }
// The handle tag of zone cell (column, row): its run-time handles are serial | tag.
inline uint32_t zone_handle_tag(int column, int row) {
  return static_cast<uint32_t>((column << 4) | row) << 24 | HANDLE_RUNTIME_MARK;
}
// The 16-bit zone id of cell (column, row).
inline uint16_t zone_id_of_cell(int column, int row) {
  return static_cast<uint16_t>(((column << 4) | row) << 8 | 0xff);
}
