#include "ui/hud_messages.h"

#include "base/text.h"

namespace {
int g_shown = 0;
char g_last[128] = {};
}  // namespace

void hud_building_destroyed_message(const char* building_name, int importance) {
  char text[128];
  str_snprintf(text, sizeof text, "%s destroyed (%d)", building_name ? building_name : "building", importance);
  hud_message_show(text);
}

void hud_message_show(const char* text) {
  ++g_shown;
  str_ncopy(g_last, text ? text : "", sizeof g_last);
}

int hud_messages_shown() { return g_shown; }
const char* hud_message_last() { return g_last; }
void hud_messages_clear() {
  g_shown = 0;
  g_last[0] = 0;
}
