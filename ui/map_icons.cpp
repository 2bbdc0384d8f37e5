#include "ui/map_icons.h"

namespace {
int g_removed = 0;
uint32_t g_last = 0xffffffffu;
}  // namespace

void map_icon_remove(uint32_t owner) {
  ++g_removed;
  g_last = owner;
}

int map_icons_removed() { return g_removed; }
uint32_t map_icon_last_removed() { return g_last; }

void map_icons_clear() {
  g_removed = 0;
  g_last = 0xffffffffu;
}
