/*
 * Turns item table rows into streaming containers and ties what streams in back to the rows. A
 * load opens a package set, requests containers row by row while it is open, then closes it; a row
 * keeps its references in `container` and `high_res_container`. When a container loads or unloads,
 * its stream category calls back: the row callbacks walk the table for rows holding that pointer
 * and add or remove their rig instances, while the high-resolution ones hand the material map to
 * the table or take it back.
 */
#include "weapons/item_containers.h"

#include <cstdio>
#include <cstring>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/path.h"
#include "characters/anim/rig_instances.h"
#include "characters/anim_rig_registry.h"
#include "render/assets/material_library.h"
#include "render/assets/mesh_libraries.h"

const char* item_package_set_name(bool package, bool multiplayer) {
  if (package) return multiplayer ? "dlc_mp_items_containers" : "dlc_items_containers";
  return multiplayer ? "mp_items_containers" : "items_containers";
}

// `out` is written only when the result is true. The row's multiplayer mark has to equal the
// load's, so one row never gets a plan from both kinds of load.
bool item_container_plan_for(const item_info& row, bool multiplayer, item_container_plan* out) {
  if (row.category == ITEM_STREAM_CHARACTER_PROP || row.category == ITEM_STREAM_CHARACTER_PROP_MESH_ONLY) return false;
  if ((row.multiplayer != 0) != multiplayer) return false;
  // Multiplayer is tested first: a backpack row there goes to category 24 and is waited for, while
  // in single player it goes to 36 without a wait.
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
  // The large flag wins when a row has both.
  const bool large = row.item_flags & ITEM_INFO_HIGH_RES_MAP_LARGE;
  if (!large && !(row.item_flags & ITEM_INFO_HIGH_RES_MAP_SMALL)) return false;
  const char* mesh = row.character_mesh_name ? row.character_mesh_name : row.static_mesh_name;
  if (!mesh || !*mesh) return false;
  const char* dot = strrchr(mesh, '.');
  // The cut is at the last dot: "rifle.v2.mesh" has a stem of 8 characters and becomes
  // "rifle.v2_high".
  const int stem = dot ? static_cast<int>(dot - mesh) : static_cast<int>(strlen(mesh));
  // snprintf returns the length the whole name needs without its terminator, so a result equal to
  // `size` is already cut short. With 64 bytes the stem can have at most 58 characters.
  if (snprintf(name, size, "%.*s_high", stem, mesh) >= size) {
    msg_set("item table: the high-resolution container name of \"%s\" is too long", row.name ? row.name : "");
    return false;
  }
  *category = large ? ITEM_CATEGORY_LARGE_WEAPON : ITEM_CATEGORY_SMALL_WEAPON;
  return true;
}

namespace {

constexpr int STATIC_MESH_TYPE = 5;
constexpr int CHARACTER_MESH_TYPE = 6;
constexpr int TEXTURE_TYPE = 1;
constexpr int MATERIAL_MAP_TYPE = 8;
constexpr int CONTAINER_FILES_MAX = 3;

struct container_file {
  // Null for a mesh the row does not have; build_container skips such entries.
  const char* name;
  int stream_type;
};

// Builds (or finds) a container of the open set from the files that can be listed: every file in a
// packaged run, the existing ones in a loose run. Null when nothing could be listed or made.
stream2_container* build_container(const char* name, int category, const container_file* files, int count,
                                   bool at_once) {
  const bool packaged = package_set_packaged_run();
  int listable = 0;
  // Counted before the container is begun, so a row with nothing to list starts no empty container
  // in the set. The loop below has to skip by the same test.
  for (int i = 0; i < count; ++i) listable += files[i].name && (packaged || cf_file_exists(files[i].name));
  if (listable == 0 || !package_set_load_container(name, category)) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (!files[i].name || (!packaged && !cf_file_exists(files[i].name))) continue;
    // A file that cannot be listed costs a warning; the remaining files are still tried.
    if (!package_set_load_list(files[i].name, files[i].stream_type, false))
      debug_printf("*** Warning: item container %s: %s ***\n", name, thread_scratch_text());
  }
  stream2_container* c = package_set_container_end(true, false);
  if (!c) {
    debug_printf("*** Warning: item container %s not made: %s ***\n", name, thread_scratch_text());
    return nullptr;
  }
  if (!at_once) return c;
  // A wait that loads takes a reference of its own: the row keeps the one the set gave.
  if (stream2_container_wait(c))
    stream2_container_release(c);
  else
    debug_printf("*** Warning: item container %s did not load: %s ***\n", name, thread_scratch_text());
  return c;
}

// Keeps one reference per row: a container asked for again gives back the earlier reference.
void keep(stream2_container** slot, stream2_container* c) {
  // Null leaves the slot as it was. If `c` is already in the slot, the row holds two references at
  // this point and the release brings it back to one.
  if (!c) return;
  if (*slot) stream2_container_release(*slot);
  *slot = c;
}

void request_high_res(item_info* row) {
  char name[ITEM_HIGH_RES_NAME_SIZE];
  int category = -1;
  if (!item_high_res_container_name(*row, name, sizeof name, &category)) {
    row->high_res_container = nullptr;
    return;
  }
  // The 16 extra bytes hold the longer suffix: 63 characters of name, 8 of ".cpeg_pc" and the
  // terminator make 72 of 80.
  char textures[ITEM_HIGH_RES_NAME_SIZE + 16];
  char map[ITEM_HIGH_RES_NAME_SIZE + 16];
  snprintf(textures, sizeof textures, "%s.cpeg_pc", name);
  snprintf(map, sizeof map, "%s.mat_pc", name);
  const container_file files[] = {{textures, TEXTURE_TYPE}, {map, MATERIAL_MAP_TYPE}};
  keep(&row->high_res_container, build_container(name, category, files, 2, false));
}

// Categories 26 and 27 stay out: their containers list textures and a material map instead of row
// meshes, and have callbacks of their own.
bool row_category(const stream2_container* c) {
  const int n = c->category_number;
  return n == ITEM_CATEGORY_ITEMS || n == ITEM_CATEGORY_PRELOAD || n == ITEM_CATEGORY_MP_PRELOAD ||
         n == ITEM_CATEGORY_DLC || n == ITEM_CATEGORY_BACKPACK;
}

}  // namespace

bool item_containers_open(item_load_kind kind) {
  const char* set = item_package_set_name(kind == ITEM_LOAD_PACKAGE, kind == ITEM_LOAD_MULTIPLAYER);
  return package_set_open(0, nullptr, set, nullptr);
}

void item_containers_close() { package_set_close(); }

void item_containers_request(item_info* row, item_load_kind kind) {
  item_container_plan plan;
  // This return comes before both requests, so a row without a plan gets no high-resolution
  // container either.
  if (!row || !package_set_is_open() || !item_container_plan_for(*row, kind == ITEM_LOAD_MULTIPLAYER, &plan)) return;
  const container_file files[CONTAINER_FILES_MAX] = {{row->static_mesh_name, STATIC_MESH_TYPE},
                                                     {row->character_mesh_name, CHARACTER_MESH_TYPE},
                                                     {row->pickup_mesh_name, STATIC_MESH_TYPE}};
  stream2_container* c = build_container(row->name, plan.category, files, CONTAINER_FILES_MAX, plan.at_once);
  keep(&row->container, c);
  if (c && plan.at_once) row->item_flags |= ITEM_INFO_PRELOADED;
  request_high_res(row);
}

namespace {

// The row's rig as the animation library registered it: by the row's file name, else by its base
// name, bare or as a package's ".rig" entry (the characters' rigs go by either).
const anim_rig* rig_of_row(const item_info* row) {
  if (!row->rig_name) return nullptr;
  if (const anim_rig* rig = anim_rig_get(row->rig_name)) return rig;
  char base[CF_NAME_SIZE];
  char entry[CF_NAME_SIZE + 8];
  // For "guard.rigx" the lookups are "guard.rigx", "guard" and then "guard.rig"; the result is
  // null when none is registered.
  if (!path_strip_extension(base, sizeof base, row->rig_name)) return nullptr;
  if (const anim_rig* rig = anim_rig_get(base)) return rig;
  snprintf(entry, sizeof entry, "%s.rig", base);
  return anim_rig_get(entry);
}

}  // namespace

void item_container_loaded(stream2_container* container) {
  if (!container || !row_category(container)) return;
  // The walk does not stop at the first match, as rows may share a container. A row whose instance
  // is already there is skipped, so a repeated call adds no second record.
  for (int i = 0; i < item_info_count(); ++i) {
    const item_info* row = item_info_at(i);
    if (row->container != container || !row->character_mesh_name || rig_instance_find(row->name, container)) continue;
    const character_mesh* mesh = character_mesh_find(row->character_mesh_name, container);
    if (!rig_instance_add(mesh, row->name, container, rig_of_row(row), row->character_mesh_name))
      debug_printf("*** Warning: item %s: %s ***\n", row->name, thread_scratch_text());
  }
}

void item_container_unloaded(stream2_container* container) {
  if (!container || !row_category(container)) return;
  for (int i = 0; i < item_info_count(); ++i) {
    const item_info* row = item_info_at(i);
    if (row->container != container) continue;
    // Looked up by the same name and container it was added under; a row without a character mesh
    // simply has no record to remove.
    if (rig_instance* record = rig_instance_find(row->name, container)) rig_instance_remove(record);
  }
}

void item_high_res_container_loaded(stream2_container* container) {
  if (!container) return;
  item_high_res_loaded(container, material_library_find(container->name, container), true);
}

void item_high_res_container_unloaded(stream2_container* container) {
  if (container) item_high_res_loaded(container, nullptr, false);
}

bool item_container_callbacks_install() {
  // Stops at the first category that refuses; those set before it keep their callbacks.
  for (int category : {ITEM_CATEGORY_ITEMS, ITEM_CATEGORY_PRELOAD, ITEM_CATEGORY_MP_PRELOAD, ITEM_CATEGORY_DLC,
                       ITEM_CATEGORY_BACKPACK})
    if (!stream_category_set_callbacks(category, item_container_loaded, item_container_unloaded)) return false;
  return stream_category_set_callbacks(ITEM_CATEGORY_LARGE_WEAPON, item_high_res_container_loaded,
                                       item_high_res_container_unloaded) &&
         stream_category_set_callbacks(ITEM_CATEGORY_SMALL_WEAPON, item_high_res_container_loaded,
                                       item_high_res_container_unloaded);
}
