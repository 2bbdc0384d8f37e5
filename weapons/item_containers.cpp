#include "weapons/item_containers.h"

#include <cstdio>
#include <cstring>

#include "base/message.h"

const char* item_package_set_name(bool package, bool multiplayer) {
  if (package) return multiplayer ? "dlc_mp_items_containers" : "dlc_items_containers";
  return multiplayer ? "mp_items_containers" : "items_containers";
}

bool item_container_plan_for(const item_info& row, bool multiplayer, item_container_plan* out) {
  if (row.category == ITEM_STREAM_CHARACTER_PROP || row.category == ITEM_STREAM_CHARACTER_PROP_MESH_ONLY) return false;
  if ((row.multiplayer != 0) != multiplayer) return false;
  if (multiplayer) {
    *out = {ITEM_CATEGORY_MP_PRELOAD, true};
  } else if (row.category == ITEM_STREAM_UNRECOGNISED) {
    *out = {ITEM_CATEGORY_PRELOAD, true};
  } else if (row.category == ITEM_STREAM_BACKPACK) {
    *out = {ITEM_CATEGORY_BACKPACK, false};
  } else {
    *out = {ITEM_CATEGORY_ITEMS, false};
  }
  return true;
}

bool item_high_res_container_name(const item_info& row, char* name, int size, int* category) {
  const bool large = row.item_flags & ITEM_INFO_HIGH_RES_MAP_LARGE;
  if (!large && !(row.item_flags & ITEM_INFO_HIGH_RES_MAP_SMALL)) return false;
  const char* mesh = row.character_mesh_name ? row.character_mesh_name : row.static_mesh_name;
  if (!mesh || !*mesh) return false;
  const char* dot = strrchr(mesh, '.');
  const int stem = dot ? static_cast<int>(dot - mesh) : static_cast<int>(strlen(mesh));
  if (snprintf(name, size, "%.*s_high", stem, mesh) >= size) {
    msg_set("item table: the high-resolution container name of \"%s\" is too long", row.name ? row.name : "");
    return false;
  }
  *category = large ? ITEM_CATEGORY_LARGE_WEAPON : ITEM_CATEGORY_SMALL_WEAPON;
  return true;
}
