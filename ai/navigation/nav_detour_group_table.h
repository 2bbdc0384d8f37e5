#pragma once
// The detour group and outline vertex records and their tables, apart from the grouping pass: the
// detour queries and the blocked links read groups and outlines through these accessors, and the
// pass (nav_detour_groups.h) takes and frees their records.
//
// A group handle is the record index (bits 0-15) and a 16-bit serial (bits 16-31).

#include <cstdint>

#include "ai/navigation/nav_fixed_table.h"
#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"

using nav_detour_group_handle = uint32_t;
constexpr nav_detour_group_handle NAV_DETOUR_GROUP_NONE = 0xffffffffu;
constexpr int NAV_DETOUR_GROUPS = 256;
constexpr int NAV_DETOUR_VERTICES = 1024;

// nav_detour_group flags.
constexpr uint8_t NAV_GROUP_MERGE_CHECKED = 0x01;
constexpr uint8_t NAV_GROUP_CELLS_BLOCKED = 0x02;
constexpr uint8_t NAV_GROUP_VEHICLE = 0x04;
constexpr uint8_t NAV_GROUP_MOVER_FLAGGED = 0x08;
constexpr uint8_t NAV_GROUP_MOVER_SPENT = 0x10;
constexpr uint8_t NAV_GROUP_OBJECT_BITS = NAV_GROUP_VEHICLE | NAV_GROUP_MOVER_FLAGGED | NAV_GROUP_MOVER_SPENT;

// One point of an outline ring, with the cell under it (none while unknown).
struct nav_detour_vertex {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  float x = 0.0f;
  float z = 0.0f;
  nav_handle cell = NAV_HANDLE_NONE;
};

struct nav_detour_group {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  nav_detour_group_handle handle = NAV_DETOUR_GROUP_NONE;
  uint16_t outline = NAV_LIST_NONE;  // first vertex of the ring
  uint16_t members = NAV_LIST_NONE;  // first member detour (a ring through the detours' links)
  vector3 box_min;
  vector3 box_max;
  uint16_t cell_links = 0;
  uint8_t member_count = 0;
  uint8_t flags = 0;
};

// The outline vertex and group records by index (null past the table).
nav_detour_vertex* nav_detour_vertex_get(uint16_t index);
nav_detour_group* nav_detour_group_get(uint16_t index);
uint16_t nav_detour_group_index(const nav_detour_group* group);
uint16_t nav_detour_vertex_index(const nav_detour_vertex* vertex);
// The record the handle names while it is current; null for none or a stale handle.
nav_detour_group* nav_detour_group_from_handle(nav_detour_group_handle handle);
// The groups in use, in list order (null when none / at the end).
nav_detour_group* nav_detour_groups_first();
nav_detour_group* nav_detour_groups_next(const nav_detour_group* group);
int nav_detour_groups_in_use();
int nav_detour_vertices_free();

using nav_detour_group_table = nav_fixed_table<nav_detour_group, NAV_DETOUR_GROUPS>;
using nav_detour_vertex_table = nav_fixed_table<nav_detour_vertex, NAV_DETOUR_VERTICES>;
// The tables themselves (the grouping pass takes and releases their records).
nav_detour_group_table& nav_detour_group_records();
nav_detour_vertex_table& nav_detour_vertex_records();
