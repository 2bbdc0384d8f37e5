#include "script/ui_services.h"

#include "base/hook_table.h"

namespace {

// MINIMAL: the user-interface subsystem: the objectives table; no objective is known.
int no_objective(const char*, bool) { return -1; }
// Until the game installs the HUD's timer record, the timer is drawn nowhere.
void no_timer_text(const char*) {}
void no_timer_visible(bool) {}

// Without the interface no result screen shows.
bool no_result_screen(const mission_end_record&) { return false; }

constexpr script_ui_services DEFAULTS{
    .objective_index = no_objective,
    .hud_timer_text = no_timer_text,
    .hud_timer_visible = no_timer_visible,
    .mission_complete_request = no_result_screen,
};
script_ui_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(script_ui_services, g_services, DEFAULTS);

script_ui_services& script_ui_services_get() { return g_services; }
void script_ui_services_reset() { g_services = DEFAULTS; }
