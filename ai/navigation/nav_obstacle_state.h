#pragma once
// The navigation obstacle record and its table's type, apart from the obstacle pass: the detours
// read and write an obstacle's detour index and state while the pass above them runs.
//
// A handle holds the slot index in bits 0..11 and a 20-bit serial in bits 12..31; -1 is none.

#include <cstdint>

#include "ai/navigation/nav_fixed_table.h"
#include "base/vector.h"
#include "world/object_handle.h"

using nav_obstacle_handle = int32_t;
constexpr nav_obstacle_handle NAV_OBSTACLE_NONE = -1;
constexpr int NAV_OBSTACLES_MAX = 4096;
constexpr uint32_t NAV_OBSTACLE_SLOT_BITS = 12;
constexpr uint32_t NAV_OBSTACLE_SERIAL_END = 0xfffff;  // serials run 0 .. 0xffffe

// State flags of an obstacle.
constexpr uint8_t NAV_OBSTACLE_EXEMPT = 1u << 2;
constexpr uint8_t NAV_OBSTACLE_FAR = 1u << 3;
constexpr uint8_t NAV_OBSTACLE_MOVING = 1u << 4;
constexpr uint8_t NAV_OBSTACLE_OFF_MESH = 1u << 5;
constexpr uint8_t NAV_OBSTACLE_BLOCKING_FLAGS =
    NAV_OBSTACLE_EXEMPT | NAV_OBSTACLE_FAR | NAV_OBSTACLE_MOVING | NAV_OBSTACLE_OFF_MESH;

struct nav_obstacle {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  // The handle the slot is registered under; cleared to -1 on release, so a repeated release with
  // a stale copy finds no current slot.
  nav_obstacle_handle handle = NAV_OBSTACLE_NONE;
  object_handle object = OBJECT_HANDLE_NONE;
  vector3 last_position;
  uint16_t detour = NAV_LIST_NONE;  // index of its detour; NAV_LIST_NONE without one
  int16_t part = -1;                // vehicle part index; -1 for a whole object
  uint8_t state = 0;
};

using nav_obstacle_table = nav_fixed_table<nav_obstacle, NAV_OBSTACLES_MAX>;
