#include "game/interface_services_wiring.h"

#include <cstdio>

#include "services/interface_services.h"
#include "ui/control_key_name.h"
#include "ui/hud_messages.h"
#include "ui/hud_sight.h"
#include "ui/inventory_overlay.h"
#include "ui/map_icons.h"
#include "ui/message_box.h"
#include "ui/ui_control_mode.h"

namespace {

// MINIMAL: the localised texts are not built; the message is the text's key and the count.
void hud_count_message(const char* key, int32_t count) {
  char text[96];
  snprintf(text, sizeof text, "%s %d", key, static_cast<int>(count));
  hud_message_show(text);
}

void show_prompt(int32_t style, object_handle target) { hud_interaction_prompt(style, target); }

void inventory_open(int form) { ovl_inventory_open(form, 1.0f); }

}  // namespace

// MINIMAL: the user interface is not built; the other slots of interface_services keep their
// defaults (each named in its header) until they land and install theirs here.
bool interface_services_wiring_install() {
  interface_services_get().hud_count_message = hud_count_message;
  interface_services_get().character_tool_tip_show = tool_tip_show;
  interface_services_get().prompt = show_prompt;
  interface_services_get().hud_sight_set_mode = hud_sight_set_mode;
  interface_services_get().ovl_inventory_open = ovl_inventory_open;
  interface_services_get().ovl_inventory_is_open = ovl_inventory_is_open;
  interface_services_get().ovl_inventory_refresh = ovl_inventory_refresh;
  interface_services_get().map_icon_remove = map_icon_remove;
  interface_services_get().ui_control_mode = ui_control_mode;
  interface_services_get().inventory_open = inventory_open;
  interface_services_get().confirm_box = message_box_confirm;
  interface_services_get().context_key_name_refresh = control_context_key_name;
  return true;
}
