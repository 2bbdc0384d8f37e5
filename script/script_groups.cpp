/*
 * Keeps a table from group names to ids in one function-local static, which
 * script_group_registry_init must set up before a name can be added or found. Adding draws the
 * next id from a counter.
 */
#include "script/script_groups.h"

#include "base/hash_table.h"

namespace {

struct group_registry {
  bool made = false;
  int next_id = 0;
  str_data_hash_table<int, SCRIPT_GROUP_REGISTRY_SIZE, 32> ids;
};

group_registry& registry() {
  static group_registry r;
  return r;
}

}  // namespace

void script_group_registry_init() {
  group_registry& r = registry();
  if (r.made) return;
  r.made = true;
  r.next_id = 0;
  r.ids.clear();
}

int script_group_add(const char* name) {
  group_registry& r = registry();
  if (!r.made || !name || r.ids.find(name)) return -1;
  const int id = r.next_id++;
  return r.ids.insert(name, id) == r.ids.NONE ? -1 : id;
}

int script_group_find(const char* name) {
  group_registry& r = registry();
  int* id = r.made && name ? r.ids.find(name) : nullptr;
  return id ? *id : -1;
}

// Ids are the table's values and not its keys, so this walks the slots until one holds the id.
const char* script_group_name(int id) {
  group_registry& r = registry();
  for (uint32_t slot = r.ids.first(); slot != r.ids.NONE; slot = r.ids.next(slot))
    if (r.ids.value(slot) == id) return r.ids.key(slot);
  return nullptr;
}
