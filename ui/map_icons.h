#pragma once
// The map's icons of world objects, as the characters and the mission scripts ask for them: a main
// and a priority list, each of a fixed size, where an owner has at most one icon; the set of
// objects whose icons show above the fog of war; and the minimap's view radius.

#include <cstdint>

#include "base/object_handle.h"

// MINIMAL: the map subsystem: the map and minimap that draw the lists; the lists are kept here and
// read back by the tests and the actions until the map draws them.
constexpr int MAP_ICONS_MAX = 256;
constexpr int MAP_PRIORITY_ICONS_MAX = 32;
constexpr int32_t MAP_ICON_KINDS = 58;
// Handles in the fog-of-war set.
constexpr int FOW_VISIBLE_SET_MAX = 255;

// An object's icon of a kind (0..57) on the main or the priority list. An owner has one icon: a
// second add changes its kind and list. A kind out of range, a null owner or a full list is refused
// (the owner keeps the icon it had; the reason in the message buffer).
void map_icon_add(uint32_t owner, int32_t kind, bool priority);
// Removes the owner's icon from both lists.
void map_icon_remove(uint32_t owner);
// Whether the owner has an icon on the main or the priority list.
bool map_icon_find(uint32_t owner);
bool map_icon_find_priority(uint32_t owner);
// The owner's icon kind, -1 when it has none; the icons on a list.
int32_t map_icon_kind(uint32_t owner);
int map_icon_count(bool priority);

// The objects whose map icons are drawn above the fog of war: insert (false when the handle is
// there already, is none, or the set is full), remove, contains.
bool fow_visible_set_add(object_handle object);
void fow_visible_set_remove(object_handle object);
bool fow_visible_set_contains(object_handle object);
int fow_visible_set_count();

// Both lists and the fog-of-war set emptied (a new world).
void map_icons_clear();

// The minimap's two view radii (metres) and its mode flag.
// MINIMAL: the map subsystem: the minimap; the values are the ones set here (a near and a far view)
// until it keeps its own.
void minimap_radii_set(float near_radius, float far_radius);
void minimap_mode_set(bool far_view);
// The minimap's current view radius: the first radius with the mode flag clear, else the second.
float minimap_view_radius();
