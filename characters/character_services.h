#pragma once
// What the character tables and containers ask of the items and effects above them: item rows,
// effect rows and the weapons' "can scope" flag. The game installs each; the defaults find nothing.
// The questions for the other subsystems above the characters have their own services tables
// (vehicles, AI, world state, level objects, and services/ for audio, interface, multiplayer,
// mission scripts and activities).

#include <cstdint>

struct inventory_item_info;
struct item_info;
struct stream2_container;

// What the character containers read of a 3-D item row.
struct character_item_view {
  const char* name = nullptr;
  const char* character_mesh_name = nullptr;  // ".ccmesh_pc", null for none
  const char* rig_name = nullptr;             // ".rig_pc", null for none
  stream2_container* container = nullptr;     // the item's own container, null for none
  bool multiplayer = false;
};

struct character_services {
  // The index of a named effect, -1 for none.
  int (*effect_find_index)(const char* name);
  // The 3-D item row of a name (case-insensitive), null for none.
  const item_info* (*item_info_find)(const char* name);
  // Whether the weapon row of an inventory item has the flag "can scope" (none can by default).
  bool (*inventory_item_can_scope)(const inventory_item_info* item);
  // The fields of an item row the character containers read; false (and `out` untouched) for null.
  bool (*item_info_view)(const item_info* item, character_item_view* out);
  // The spawn type record of a character type's container, registered on first use; -1 when
  // none (none by default).
  int (*spawn_type_register)(stream2_container* container);
  // A character the world made keeps its type in memory: the type is kept loaded without a user,
  // so that it is only dropped once no character of it is left. False when it cannot be kept
  // (full lists, the sets locked for a mission); true by default.
  bool (*spawn_type_keep)(int spawn_type_index);
};
character_services& character_services_get();
void character_services_reset();
