#pragma once
// The weapon inventory overlay and the tool tips as the characters call them.

// MINIMAL: the HUD subsystem: the inventory overlay and the tool tips; only the overlay's open
// state is kept (the characters ask for it); refreshes and tool tips do nothing.
void ovl_inventory_open(int mode, float value);
bool ovl_inventory_is_open();
void ovl_inventory_close();
void ovl_inventory_refresh();
void tool_tip_show(const char* name);
