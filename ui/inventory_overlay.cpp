/*
 * Keeps one open flag; the mode and value given on opening are dropped.
 */
#include "ui/inventory_overlay.h"

namespace {

bool g_open = false;

}  // namespace

void ovl_inventory_open(int, float) { g_open = true; }
bool ovl_inventory_is_open() { return g_open; }
void ovl_inventory_close() { g_open = false; }
void ovl_inventory_refresh() {}
void tool_tip_show(const char*) {}
