#include "game/interface_services_wiring.h"

#include <cstdio>

#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "audio/ui_services.h"
#include "base/wide_text.h"
#include "destruction/zvk_mover.h"
#include "render/scene/render_callbacks.h"
#include "script/ui_services.h"
#include "services/interface_services.h"
#include "ui/control_key_name.h"
#include "ui/front_end_start.h"
#include "ui/highlights.h"
#include "ui/hud_draw.h"
#include "ui/hud_messages.h"
#include "ui/hud_sight.h"
#include "ui/hud_timer.h"
#include "ui/input_tags.h"
#include "ui/inventory_overlay.h"
#include "ui/map_icons.h"
#include "ui/message_box.h"
#include "ui/screen_quads.h"
#include "ui/ui_control_mode.h"

namespace {

// The HUD shows narrow text: a wide message is narrowed into this many bytes.
constexpr int NARROW_MESSAGE_CAPACITY = 256;

// MINIMAL: the user-interface subsystem: the localised texts; the message is the text's key and the
// count.
void hud_count_message(const char* key, int32_t count) {
  char text[96];
  snprintf(text, sizeof text, "%s %d", key, static_cast<int>(count));
  hud_message_show(text);
}

void show_prompt(int32_t style, object_handle target) { hud_interaction_prompt(style, target); }

void inventory_open(int form) { ovl_inventory_open(form, 1.0f); }

void remove_icon(object_handle owner) { map_icon_remove(owner); }

// MINIMAL: the HUD subsystem: wide text on the HUD, which shows narrow text; the wide message is
// narrowed for it.
void text_message(const char16_t* text) {
  char narrow[NARROW_MESSAGE_CAPACITY];
  wide_to_ansi(narrow, NARROW_MESSAGE_CAPACITY, text);
  hud_message_show(narrow);
}

// The HUD names a destroyed building by its chunk; the match's score counts it by handle.
void hud_destroyed(zvk_mover* m, int importance) { hud_building_destroyed_message(m->chunk_name, importance); }

int32_t region_hud_message(const char* text, float seconds) {
  hud_message_timed(text, seconds, false);
  return 1;
}

void message(const char* text, float seconds, bool secondary) { hud_message_timed(text, seconds, secondary); }

void hud_message(const char* name, const char*) { hud_message_show(name); }

void tool_tip(const char* name, int32_t) { hud_tool_tip(name); }

// What the mission scripts ask of the interface: the HUD's timer element.
void script_ui_services_install() {
  script_ui_services_get().hud_timer_text = hud_timer_set_text;
  script_ui_services_get().hud_timer_visible = hud_timer_set_visible;
}

// ---- the highlights and the in-world bitmaps ----

static_assert(HIGHLIGHT_BRACKETS_MAX == AUDIO_BRACKET_LIST_MAX, "the bracket drawing reads the whole bracket list");

// A new world starts with no highlight and no queued bitmap.
bool highlights_world_reset(int) {
  highlights_reset();
  screen_quads_clear();
  return true;
}

// The quads queued in the gameplay frame go to the overlay draw at the hand-off.
game_render_callback g_screen_quads_hand_off = {.callback = [](void*) { screen_quads_hand_off(); }};

// The scripts' highlights, the satellite view's removal of them, and the bracket drawing's list
// and bitmaps.
bool highlights_install() {
  script_ui_services_get().objective_highlight_add = objective_highlight_add;
  script_ui_services_get().highlight_remove = highlight_remove;
  interface_services_get().hud_remove_highlights = highlight_remove_all;
  audio_ui_services& audio = audio_ui_services_get();
  audio.bracket_list = highlight_brackets;
  audio.bracket_list_remove = highlight_brackets_remove;
  audio.bracket_bitmap = hud_bracket_bitmap;
  audio.ui_quad_draw_bitmap = ui_quad_draw_bitmap;
  static const bool reset = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "highlights", highlights_world_reset);
  return reset && (g_screen_quads_hand_off.linked || game_prerender_callback_add(&g_screen_quads_hand_off)) &&
         startup_hook_add(STARTUP_SECOND_INIT, "hud textures", hud_textures_load);
}

}  // namespace

// MINIMAL: the user-interface subsystem: the other slots of interface_services keep their defaults
// (each named in its header) until it lands and installs its own here.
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
  interface_services_get().ai_map_icon_remove = remove_icon;
  interface_services_get().hud_message_end = hud_message_end;
  interface_services_get().hud_text_message = text_message;
  interface_services_get().hud_destroyed = hud_destroyed;
  interface_services_get().hud_message_show = region_hud_message;
  interface_services_get().overlay_rects_refresh = hud_overlay_rects_refresh;
  interface_services_get().money_message = hud_money_message;
  interface_services_get().message = message;
  interface_services_get().pickup_icon = hud_pickup_icon;
  interface_services_get().tool_tip = hud_tool_tip;
  interface_services_get().hud_message = hud_message;
  interface_services_get().tool_tip_request = tool_tip;
  interface_services_get().replace_input_tags = text_replace_input_tags;
  interface_services_get().front_end_register = front_end_start_register;
  script_ui_services_install();
  return highlights_install();
}
