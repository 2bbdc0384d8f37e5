/*
 * Keeps the storage of the activity menus in one function-local object that is built on first use,
 * so the accessors work whatever the order of static initialisation.
 */
#include "effects/activity_menu_pools.h"

#include <cstdint>

namespace {

struct menu_record {
  uint8_t bytes[ACTIVITY_MENU_BYTES];
};

struct menu_entry {
  uint8_t bytes[ACTIVITY_MENU_ENTRY_BYTES];
};

struct menu_pools {
  locked_pool_of<menu_record, ACTIVITY_MENUS> menus{"activity menus"};
  locked_pool_of<menu_entry, ACTIVITY_MENU_ENTRIES> entries{"activity menu entries"};
  char string_buffer[ACTIVITY_MENU_STRINGS];
  string_pool strings;
  menu_pools() { strings.attach(string_buffer, sizeof string_buffer, "act_mis_menu"); }
};

menu_pools& pools() {
  static menu_pools instance;
  return instance;
}

// The loop ends because free() takes the record out of the pool, so that first() moves on and at
// last returns null.
void empty(locked_pool& pool) {
  while (void* record = pool.first()) pool.free(record);
}

}  // namespace

locked_pool& activity_menu_pool() { return pools().menus; }
locked_pool& activity_menu_entry_pool() { return pools().entries; }
string_pool& activity_menu_strings() { return pools().strings; }

void activity_menu_pools_reset() {
  empty(pools().menus);
  empty(pools().entries);
  pools().strings.reset();
}
