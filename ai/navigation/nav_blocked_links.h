#pragma once
// What a detour group blocks: the navigation cells its outline covers (each cell keeps a ring of
// links to its groups) and, for groups holding a vehicle or a flagged mover, the navpoints, their
// links, and the action and guard nodes standing inside it. Blocking happens once per group after
// it is formed; links go when the group is freed, when the object leaves the world or when the
// cell's zone unloads.

#include <cstdint>

#include "ai/navigation/nav_fixed_table.h"
#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"

class navpoint;
class action_node;
class guard_node;
class object;
struct nav_detour_group;

constexpr int NAV_DETOUR_CELL_LINKS = 768;
constexpr int NAV_DETOUR_NAVPOINT_LINKS = 500;
constexpr int NAV_DETOUR_ACTION_NODE_LINKS = 75;
constexpr int NAV_DETOUR_GUARD_NODE_LINKS = 75;
// A group's cells are looked for within this reach of its centre (and its height range).
constexpr float NAV_DETOUR_REACH = 3.8f;
constexpr int NAV_DETOUR_CELL_QUERY_MAX = 256;

// The marks the links set on level objects.
constexpr uint8_t NAVPOINT_DETOUR_BLOCKED = 0x04;      // navpoint flags and link flag bytes
constexpr uint32_t ACTION_NODE_DETOUR_BLOCKED = 0x08;  // action node blocked word
constexpr uint8_t GUARD_NODE_DETOUR_BLOCKED = 0x01;    // guard node flags

struct nav_detour_cell_link {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  uint16_t cell_next = NAV_LIST_NONE;
  uint16_t cell_previous = NAV_LIST_NONE;
  nav_cell* cell = nullptr;
  nav_detour_group* group = nullptr;
};

struct nav_detour_navpoint_link {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  navpoint* point = nullptr;
  uint16_t group = 0;  // the group's slot index
  uint16_t mask = 0;   // bit 0 inside, bits 1-10 the blocked links 0-9
};

struct nav_detour_action_node_link {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  action_node* node = nullptr;
  uint16_t group = 0;
};

struct nav_detour_guard_node_link {
  uint16_t next = NAV_LIST_NONE;
  uint16_t previous = NAV_LIST_NONE;
  guard_node* node = nullptr;
  uint16_t group = 0;
};

// Sets every link table to empty.
void nav_blocked_links_init();

nav_detour_cell_link* nav_detour_cell_link_get(uint16_t index);
uint16_t nav_detour_cell_link_index(const nav_detour_cell_link* link);
// Every cell link in use, in list order.
nav_detour_cell_link* nav_detour_cell_links_first();
nav_detour_cell_link* nav_detour_cell_links_next(const nav_detour_cell_link* link);
// The groups linked to a cell, in ring order: the first link and the next one (null at the end).
nav_detour_cell_link* nav_cell_first_detour_link(const nav_cell* cell);
nav_detour_cell_link* nav_cell_next_detour_link(const nav_cell* cell, const nav_detour_cell_link* link);
int nav_detour_cell_links_in_use();
int nav_detour_navpoint_links_in_use();
int nav_detour_action_node_links_in_use();
int nav_detour_guard_node_links_in_use();

// Links the cell to the group (false when the table is full).
bool nav_detour_cell_link_add(nav_cell* cell, nav_detour_group* group);
// Unlinks: the group's count drops and its outline vertices naming the cell forget it.
void nav_detour_cell_link_remove(nav_detour_cell_link* link);

// Links the group to the cells and level objects it covers and marks its cells blocked.
void nav_detour_group_block_cells(nav_detour_group* group);
// Removes every cell link of the group, then its object links (marks are recomputed).
void nav_detour_group_unlink_all(nav_detour_group* group);
// Relabels the object links of `from` to `to` (a group absorbed or merged into another).
void nav_detour_object_links_move(const nav_detour_group* from, const nav_detour_group* to);

// The level objects' own calls when they leave the world.
void navpoint_nav_detour_links_drop(navpoint* point);
void action_node_nav_detour_links_drop(action_node* node);
void guard_node_nav_detour_links_drop(guard_node* node);
// A level node streaming out: an action or a guard node drops its links; others are ignored.
void nav_detour_node_links_drop(object* node);

// The overhead test: a surface facing down lies between the group's top and a cell point above.
bool nav_detour_overhead_blocked(const vector3& top, const vector3& cell_point);
