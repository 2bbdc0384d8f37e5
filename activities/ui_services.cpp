#include "activities/ui_services.h"

#include "base/hook_table.h"

namespace {

// MINIMAL: the user-interface subsystem: the tool tips; each counts as not shown yet and showing
// it shows nothing.
bool not_shown(const char*) { return false; }
void show_nothing(const char*) {}
// MINIMAL: the HUD subsystem: the localised texts and secondary messages; no text, no message.
const char* no_text(const char*) { return nullptr; }
int32_t no_message(const char*, float) { return -1; }
void no_remove(int32_t) {}
// MINIMAL: the HUD subsystem: the handbook; nothing is unlocked.
void no_handbook(const char*) {}
// MINIMAL: the HUD subsystem: the object highlights; none is drawn, so none is removed.
void no_highlights() {}
// MINIMAL: the map subsystem: the GPS marker; none is set.
void no_gps() {}
// MINIMAL: the HUD subsystem: the popup screens; none is open or waiting.
bool no_popup() { return false; }
// MINIMAL: the HUD subsystem: the activity result popup; none is shown, and the request stays
// pending until something answers it.
void no_result_popup(const activity_result_popup*) {}

constexpr activities_ui_services DEFAULTS{
    .tool_tip_shown = not_shown,
    .tool_tip_show = show_nothing,
    .loc_text = no_text,
    .secondary_message = no_message,
    .message_remove = no_remove,
    .handbook_unlock = no_handbook,
    .highlight_remove_all = no_highlights,
    .gps_clear = no_gps,
    .popup_open = no_popup,
    .reward_popup_pending = no_popup,
    .result_popup_show = no_result_popup,
};
activities_ui_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(activities_ui_services, g_services, DEFAULTS);

activities_ui_services& activities_ui_services_get() { return g_services; }
void activities_ui_services_reset() { g_services = DEFAULTS; }
