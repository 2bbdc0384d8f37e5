#pragma once
// The weapon inventory overlay and the tool tips as the characters call them.

// MINIMAL: the inventory overlay and the tool tips are not built: the calls are recorded (the
// overlay's open state, its last mode and value, the refreshes and the last tool tip's name).
void ovl_inventory_open(int mode, float value);
bool ovl_inventory_is_open();
void ovl_inventory_close();
void ovl_inventory_refresh();
void tool_tip_show(const char* name);

struct inventory_overlay_record {
  bool open = false;
  int mode = 0;
  float value = 0.0f;
  int opens = 0;
  int refreshes = 0;
  int tool_tips = 0;
  char last_tool_tip[64] = {};
};
const inventory_overlay_record& inventory_overlay_recorded();
void inventory_overlay_clear();
