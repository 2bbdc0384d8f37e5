#pragma once
// Waypoint rings: every route is a circular, doubly linked ring of waypoint records from one pool
// of 1024. A ring is named by its head; the head's previous record is the tail; an empty ring is a
// null head. Free records wait on a free ring of their own.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"
#include "world/object_handle.h"

constexpr int NAV_PATH_POINTS_MAX = 1024;

// Waypoint flags.
constexpr uint16_t NAV_POINT_FIXED = 0x001;
constexpr uint16_t NAV_POINT_TO_JUMP = 0x002;
constexpr uint16_t NAV_POINT_TO_LEAP = 0x008;
constexpr uint16_t NAV_POINT_LADDER_SPAN = 0x010;
constexpr uint16_t NAV_POINT_CORNERED = 0x020;
constexpr uint16_t NAV_POINT_SET_ASIDE = 0x040;
constexpr uint16_t NAV_POINT_LINK_START = 0x080;
constexpr uint16_t NAV_POINT_TO_STAIRS = 0x100;
constexpr uint16_t NAV_POINT_DETOUR_MARK = 0x200;  // the repair led the path out of a group or ended it there

struct nav_path_point {
  nav_path_point* next = nullptr;
  nav_path_point* previous = nullptr;
  vector3 position;
  nav_handle cell = NAV_HANDLE_NONE;
  object_handle navpoint = OBJECT_HANDLE_NONE;
  vector3 direction;              // toward the next waypoint
  float remaining_length = 0.0f;  // along the ring to its last waypoint
  int32_t detour_group = -1;
  int32_t outline_vertex = -1;
  uint16_t flags = 0;
};

// Puts every record on the free ring, in store order (the navigation reset at a game's start).
void nav_waypoints_reset();
// A record off the free ring, unlinked, or null when the pool is empty. Direction and remaining
// length start at 0, the group and vertex at -1, the flags clear.
nav_path_point* nav_path_point_alloc(const vector3& position, nav_handle cell, object_handle navpoint);
nav_path_point* nav_path_point_alloc_blank();
// Inserts an unlinked record at the tail of the ring.
void nav_path_append(nav_path_point** head, nav_path_point* point);
// Unlinks the record from its ring (a freed head passes to its successor; a ring of one empties)
// and puts it at the tail of the free ring.
void nav_path_point_free(nav_path_point* point, nav_path_point** head);
// Frees the record; its successor, or null at the ring's end or for a null record.
nav_path_point* nav_path_point_free_next(nav_path_point* point, nav_path_point** head);
// Frees every record of the ring and empties it.
void nav_path_clear(nav_path_point** head);
int nav_path_count(const nav_path_point* head);
int nav_waypoints_free_count();
