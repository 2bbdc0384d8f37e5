#pragma once
// Where an item row's assets stream from: the package set a load of the item table opens, the
// container category a row's container goes in (or none) and whether it loads at once, and the
// high-resolution container of rows with a high-resolution material map.

#include "weapons/item_table.h"

struct stream2_container;

// The container categories of items.
constexpr int ITEM_CATEGORY_ITEMS = 22;
constexpr int ITEM_CATEGORY_PRELOAD = 23;
constexpr int ITEM_CATEGORY_MP_PRELOAD = 24;
constexpr int ITEM_CATEGORY_DLC = 25;
constexpr int ITEM_CATEGORY_LARGE_WEAPON = 26;
constexpr int ITEM_CATEGORY_SMALL_WEAPON = 27;
constexpr int ITEM_CATEGORY_BACKPACK = 36;
constexpr int ITEM_HIGH_RES_NAME_SIZE = 64;

// The package set of a load: "items_containers", "mp_items_containers", "dlc_items_containers" or
// "dlc_mp_items_containers".
const char* item_package_set_name(bool package, bool multiplayer);

struct item_container_plan {
  int category = -1;
  bool at_once = false;  // waited for, and the row gets ITEM_INFO_PRELOADED
};
// The container a row gets in a load: none (false) for character props, for "Multiplayer" rows in
// single player and for every other row in multiplayer.
bool item_container_plan_for(const item_info& row, bool multiplayer, item_container_plan* out);

// The high-resolution container of a row with a high-resolution map: the character mesh's name
// (else the static mesh's) without its extension and with "_high", in the large or small weapon
// category. False for a row without such a map or a mesh name, or a name that does not fit.
bool item_high_res_container_name(const item_info& row, char* name, int size, int* category);

// ---- the requests ----
// Opens the package set of a load (`package`: a content package's load); false, with the reason,
// when it cannot be opened (no containers are then requested).
bool item_containers_open(item_load_kind kind);
void item_containers_close();
// Asks for the containers of a row in a load of `kind` (the item table's request hook): the row's
// own container with its static, character and pickup meshes, waited for when it loads at once
// (the row then gets ITEM_INFO_PRELOADED), and its high-resolution container with its textures and
// material map. A row asked again keeps one reference to each container. In a loose run only the
// files that exist are listed; a row none of whose files exist gets no container.
void item_containers_request(item_info* row, item_load_kind kind);

// ---- the stream categories ----
// "Items", "Preload Items", "MP Preload Items", "Items DLC" and "Backpack": a row of the container
// with a character mesh registers its rig instance under the row's name when it loads and frees it
// when it unloads.
void item_container_loaded(stream2_container* container);
void item_container_unloaded(stream2_container* container);
// "Large Weapon" and "Small Weapon": the material map named after the container goes to the rows
// whose high-resolution container it is (and is taken back on unload).
void item_high_res_container_loaded(stream2_container* container);
void item_high_res_container_unloaded(stream2_container* container);
// Installs the callbacks on categories 22 to 27 and 36.
bool item_container_callbacks_install();
