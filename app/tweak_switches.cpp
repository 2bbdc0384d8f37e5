/*
 * Keeps two separate lists of pointers to switches owned by their modules, found by a linear name
 * search. A switch must outlive its list, and setting it by name changes the module's own object.
 */
#include "app/tweak_switches.h"

#include <strings.h>

named_switch_list& named_game_switches() {
  static named_switch_list list;
  return list;
}

named_switch_list& custom_dlc_bools() {
  static named_switch_list list;
  return list;
}

bool named_switch_register(named_switch_list& list, named_switch* entry) {
  // A second switch of the same name could never be reached, since the search stops at the first
  // match.
  if (!entry || !entry->name || named_switch_find(list, entry->name)) return false;
  if (list.count >= NAMED_SWITCHES_MAX) return false;
  // Overwrites any `initial` the module filled in, so a value changed before registration becomes
  // the default that named_switches_restore returns to.
  entry->initial = entry->value;
  list.entries[list.count++] = entry;
  return true;
}

named_switch* named_switch_find(const named_switch_list& list, const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < list.count; ++i) {
    if (strcasecmp(list.entries[i]->name, name) == 0) return list.entries[i];
  }
  return nullptr;
}

bool named_switch_set(const named_switch_list& list, const char* name, bool value) {
  named_switch* entry = named_switch_find(list, name);
  if (entry) entry->value = value;
  return entry != nullptr;
}

bool named_switch_get(const named_switch_list& list, const char* name, bool fallback) {
  const named_switch* entry = named_switch_find(list, name);
  return entry ? entry->value : fallback;
}

void named_switches_restore(const named_switch_list& list) {
  for (int i = 0; i < list.count; ++i) list.entries[i]->value = list.entries[i]->initial;
}
