#pragma once
// Named switches: booleans that modules register by name at start-up and other code reads or
// sets by name. Two lists: the game switches ("Disable_salvage") and the switches a content
// package may change ("Allow_DM_at_yellow", "Check_demo_master_ammo"), which go back to their
// defaults when the package is unloaded.

constexpr int NAMED_SWITCHES_MAX = 64;

struct named_switch {
  const char* name;
  bool value;
  bool initial;
};

struct named_switch_list {
  named_switch* entries[NAMED_SWITCHES_MAX] = {};
  int count = 0;
};

named_switch_list& named_game_switches();
named_switch_list& custom_dlc_bools();

// Appends the switch when its name (any case) is unknown and the list has room; the switch's
// value becomes its initial value.
bool named_switch_register(named_switch_list& list, named_switch* entry);
// The switch of that name (any case), or null.
named_switch* named_switch_find(const named_switch_list& list, const char* name);
// False when no switch has that name.
bool named_switch_set(const named_switch_list& list, const char* name, bool value);
// The value, or `fallback` when no switch has that name.
bool named_switch_get(const named_switch_list& list, const char* name, bool fallback);
// Every switch back to its initial value.
void named_switches_restore(const named_switch_list& list);
