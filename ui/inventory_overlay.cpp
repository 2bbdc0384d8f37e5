#include "ui/inventory_overlay.h"

#include <cstdio>

namespace {

inventory_overlay_record g_record;

}  // namespace

void ovl_inventory_open(int mode, float value) {
  g_record.open = true;
  g_record.mode = mode;
  g_record.value = value;
  ++g_record.opens;
}

bool ovl_inventory_is_open() { return g_record.open; }
void ovl_inventory_close() { g_record.open = false; }
void ovl_inventory_refresh() { ++g_record.refreshes; }

void tool_tip_show(const char* name) {
  ++g_record.tool_tips;
  snprintf(g_record.last_tool_tip, sizeof g_record.last_tool_tip, "%s", name ? name : "");
}

const inventory_overlay_record& inventory_overlay_recorded() { return g_record; }
void inventory_overlay_clear() { g_record = inventory_overlay_record(); }
