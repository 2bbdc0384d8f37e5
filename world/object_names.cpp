/*
 * Hands out object names from one fixed table, built on first use. Both rings run through the same
 * link array, so an entry can be on only one of them at a time, and its used byte tells which. The
 * name_index of an object is its only tie to its entry.
 */
#include "world/object_names.h"

#include "base/index_list.h"
#include "base/text.h"
#include "world/object.h"

namespace {

struct name_table {
  char texts[OBJECT_NAME_ENTRIES][OBJECT_NAME_MAX + 1];
  uint8_t used[OBJECT_NAME_ENTRIES];
  index_link links[OBJECT_NAME_ENTRIES];
  index_list free_ring;
  index_list used_ring;

  name_table() { reset(); }

  void reset() {
    index_list_init(&free_ring);
    index_list_init(&used_ring);
    for (uint16_t i = 0; i < OBJECT_NAME_ENTRIES; ++i) {
      texts[i][0] = 0;
      used[i] = 0;
      index_list_append(&free_ring, links, i);
    }
  }
};

name_table& names() {
  static name_table table;
  return table;
}

}  // namespace

void object_names_init() { names().reset(); }

const char* object_get_name(const object* obj) {
  if (!obj || obj->name_index >= OBJECT_NAME_ENTRIES) return "";
  return names().texts[obj->name_index];
}

void object_name_release(object* obj) {
  uint16_t index = obj->name_index;
  obj->name_index = OBJECT_INDEX_NONE;
  name_table& table = names();
  // The used test keeps an entry that is already free from being linked into the free ring a
  // second time.
  if (index >= OBJECT_NAME_ENTRIES || !table.used[index]) return;
  index_list_unlink(&table.used_ring, table.links, index);
  index_list_append(&table.free_ring, table.links, index);
  table.used[index] = 0;
  table.texts[index][0] = 0;
}

void object_set_name(object* obj, const char* text) {
  // Releasing first lets a named object be renamed while the table is full: its own entry is then
  // the one popped below.
  object_name_release(obj);
  if (!text || !text[0]) return;
  name_table& table = names();
  uint16_t index = index_list_pop_front(&table.free_ring, table.links);
  if (index == INDEX_NONE) return;
  index_list_append(&table.used_ring, table.links, index);
  table.used[index] = 1;
  str_ncopy(table.texts[index], text, sizeof table.texts[index]);
  obj->name_index = index;
}

int object_names_used() { return names().used_ring.count; }
