#pragma once
// Every question weapons/ asks of the user interface: the HUD's hit indicator, the map's icons of
// items and the options menu's scope sway. The interface's installer in game/ fills the table;
// until the HUD, the map and the menus are built nothing is shown and the option is off.

#include "world/object_handle.h"

struct weapons_interface_services {
  // The local player's HUD hit indicator of a strength. MINIMAL: nothing.
  void (*hud_hit_indicator)(float strength);
  // An item's map icon of a kind, and its removal. MINIMAL: the map shows none.
  void (*map_icon_add)(object_handle handle, int kind);
  void (*map_icon_remove)(object_handle handle);
  // The options menu's scope sway option. MINIMAL: off.
  bool (*scope_sway_option)();
};
weapons_interface_services& weapons_interface_services_get();
void weapons_interface_services_reset();
