/*
 * Holds the one live table of function pointers through which scripts reach the interface. It
 * starts as a copy of DEFAULTS, whose functions ignore their arguments and do nothing or answer
 * false, -1 or null, so an entry can be called before the interface is installed. Callers get the
 * table by reference, and the reset copies DEFAULTS over it again.
 */
#include "script/ui_services.h"

#include "base/hook_table.h"

namespace {

// Until the game installs the interface's objective table, no objective is known.
int no_objective(const char*, bool) { return -1; }
// Until the game installs the HUD's timer record, the timer is drawn nowhere.
void no_timer_text(const char*) {}
void no_timer_visible(bool) {}

// Without the interface no result screen shows.
bool no_result_screen(const mission_end_record&) { return false; }

// Without the interface nothing the actions ask for is shown or kept.
void no_row(int32_t) {}
void nothing() {}
void no_objective_icon(int32_t, int32_t, object_handle, bool) {}
void no_row_object(int32_t, object_handle) {}
void no_icon(object_handle, int32_t, bool) {}
void no_object(object_handle) {}
// Serves the icon queries and the fog-of-war set alike: an insert reports false and a later
// contains is false too.
bool not_found(object_handle) { return false; }
void no_point(const vector3&) {}
void no_path(object_handle, int32_t) {}
void no_zone(object_handle, float) {}
void no_switch(bool) {}
bool option_off() { return false; }
void no_text(const char*) {}
void no_marker(object_handle, float, const vector3&, int32_t) {}
void no_highlight(object_handle, int32_t) {}
void no_hostages(int32_t, const object_handle*) {}
const char16_t* no_loc_text(uint32_t) { return nullptr; }
bool no_message(const char16_t*, float, int32_t) { return false; }
bool no_secondary_message(const char16_t*, float) { return false; }
void no_tool_tip(uint32_t, int32_t) {}
void no_stamp(const char*, int32_t) {}
void no_entry(uint32_t) {}
void no_video(const char*, object_handle) {}

// The initialisers must keep the order of the struct's members, and an entry left out would be a
// null pointer that crashes when called.
constexpr script_ui_services DEFAULTS{
    .objective_index = no_objective,
    .hud_timer_text = no_timer_text,
    .hud_timer_visible = no_timer_visible,
    .mission_complete_request = no_result_screen,
    .objective_add = no_row,
    .objective_complete_set = no_row,
    .objective_deactivate = no_row,
    .hud_objective_complete_show = nothing,
    .map_objective_icon_add = no_objective_icon,
    .objective_icon_remove = no_row_object,
    .map_icon_add = no_icon,
    .map_icon_remove = no_object,
    .map_icon_find = not_found,
    .map_icon_find_priority = not_found,
    .gps_marker_set = no_point,
    .gps_marker_clear = nothing,
    .map_patrol_path_add = no_path,
    .map_patrol_path_remove = no_object,
    .fow_visible_set_add = not_found,
    .fow_visible_set_remove = no_object,
    .fow_visible_set_contains = not_found,
    .minimap_static_zone_set = no_zone,
    .important_buildings_show = no_switch,
    .tool_tip_option = option_off,
    .map_fullscreen_open = no_text,
    .target_marker_add = no_marker,
    .target_marker_remove = no_object,
    .objective_highlight_add = no_highlight,
    .highlight_remove = no_object,
    .hud_hostage_icons_set = no_hostages,
    .loc_text_by_hash = no_loc_text,
    .hud_message_show = no_message,
    .hud_message_show_secondary = no_secondary_message,
    .tool_tip_show = no_tool_tip,
    .hud_building_destroyed_show = no_stamp,
    .handbook_unlock = no_entry,
    .handbook_open = nothing,
    .hud_hide = no_switch,
    .video_play_fullscreen = no_video,
    .video_credits_set = no_switch,
};
script_ui_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(script_ui_services, g_services, DEFAULTS);

// The reference is to the live table itself, so assigning an entry through it changes what every
// later caller reaches.
script_ui_services& script_ui_services_get() { return g_services; }
void script_ui_services_reset() { g_services = DEFAULTS; }
