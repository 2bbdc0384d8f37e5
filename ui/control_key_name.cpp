#include "ui/control_key_name.h"

#include "camera/controls/control_actions.h"
#include "camera/controls/control_config.h"

namespace {

char g_key_name[CONTROL_KEY_NAME_SIZE];
int g_refreshes = 0;

}  // namespace

// MINIMAL: the HUD subsystem: the HUD's prompt images of the key; only its name is kept.
void control_context_key_name() {
  ++g_refreshes;
  control_binding codes[2];
  int count = control_action_get_buttons(0, control_context_action(), codes);
  if (count == 0) {
    g_key_name[0] = '\0';
    return;
  }
  control_binding_describe(codes[0], false, g_key_name, sizeof g_key_name);
}

const char* control_context_key_name_text() { return g_key_name; }
int control_context_key_name_refreshes() { return g_refreshes; }
