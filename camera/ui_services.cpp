/*
 * Holds the live table of interface callbacks, filled from constant defaults so that each entry
 * can be called before anything is installed. Callers reach it through the accessor's reference,
 * so an entry replaced there takes effect on the next call. Reset copies the whole default table
 * back.
 */
#include "camera/ui_services.h"

#include "base/hook_table.h"

namespace {

int normal_play() { return 0; }
int no_modal_screens() { return 0; }
// Does not call `result`: the false return is the only answer the caller gets.
bool no_box(const char*, const char*, const char*, const char*, void (*)(int)) { return false; }
// Returns the caller's own pointer, so the text lives exactly as long as the id.
const char* id_as_text(const char* id) { return id; }
void no_overlay(int) {}
void no_refresh() {}
bool no_cinematic() { return false; }
bool no_cinematic_frame(camera_track_frame*) { return false; }

constexpr camera_ui_services DEFAULTS{.ui_control_mode = normal_play,
                                      .modal_screen_count = no_modal_screens,
                                      .confirm_box = no_box,
                                      .localized = id_as_text,
                                      .inventory_open = no_overlay,
                                      .context_key_name_refresh = no_refresh,
                                      .hud_set_overlay_mode = no_overlay,
                                      .hud_remove_highlights = no_refresh,
                                      .cinematic_playing = no_cinematic,
                                      .cinematic_frame = no_cinematic_frame};
camera_ui_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(camera_ui_services, g_services, DEFAULTS);

camera_ui_services& camera_ui_services_get() { return g_services; }
void camera_ui_services_reset() { g_services = DEFAULTS; }
