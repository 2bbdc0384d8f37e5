#include "game/interface_services_wiring.h"

#include <cstdio>

#include "app/interface_services.h"
#include "camera/ui_services.h"
#include "characters/ui_services.h"
#include "render/interface_services.h"
#include "ui/control_key_name.h"
#include "ui/hud_messages.h"
#include "ui/hud_sight.h"
#include "ui/inventory_overlay.h"
#include "ui/map_icons.h"
#include "ui/message_box.h"
#include "ui/ui_control_mode.h"
#include "weapons/interface_services.h"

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

// MINIMAL: the user interface is not built; every slot of weapons_interface_services, app_interface_services,
// render_interface_services keeps its default (each named in its header) until they land and install theirs here.
bool interface_services_wiring_install() {
  character_ui_services& ui = character_ui_services_get();
  ui.hud_count_message = hud_count_message;
  ui.tool_tip_show = tool_tip_show;
  ui.prompt = show_prompt;
  ui.hud_sight_set_mode = hud_sight_set_mode;
  ui.ovl_inventory_open = ovl_inventory_open;
  ui.ovl_inventory_is_open = ovl_inventory_is_open;
  ui.ovl_inventory_refresh = ovl_inventory_refresh;
  ui.map_icon_remove = map_icon_remove;
  camera_ui_services& camera = camera_ui_services_get();
  camera.ui_control_mode = ui_control_mode;
  camera.inventory_open = inventory_open;
  camera.confirm_box = message_box_confirm;
  camera.context_key_name_refresh = control_context_key_name;
  return true;
}
