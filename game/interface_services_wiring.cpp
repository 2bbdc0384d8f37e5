#include "game/interface_services_wiring.h"

#include <cstdio>

#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "audio/ui_services.h"
#include "base/matrix.h"
#include "base/wide_text.h"
#include "destruction/zvk_mover.h"
#include "render/scene/render_callbacks.h"
#include "script/mission_flow.h"
#include "script/ui_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "ui/control_key_name.h"
#include "ui/front_end_start.h"
#include "ui/highlights.h"
#include "ui/hud_draw.h"
#include "ui/hud_messages.h"
#include "ui/hud_notices.h"
#include "ui/hud_sight.h"
#include "ui/hud_timer.h"
#include "ui/input_tags.h"
#include "ui/inventory_overlay.h"
#include "ui/loc_texts.h"
#include "ui/map_icons.h"
#include "ui/map_overlays.h"
#include "ui/message_box.h"
#include "ui/objective_table.h"
#include "ui/screen_quads.h"
#include "ui/target_markers.h"
#include "ui/ui_control_mode.h"
#include "world/world.h"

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

// ---- the map's records and the ground markers ----

// The scripts' ground-marker mode 1 puts the marker at the host's action node.
constexpr int32_t MARKER_MODE_ACTION_NODE = 1;

void script_patrol_path_add(object_handle patrol, int32_t style) { map_patrol_path_add(patrol, style); }
void script_marker_add(object_handle host, float radius, const vector3& offset, int32_t mode) {
  target_marker_add(host, offset, mode == MARKER_MODE_ACTION_NODE, radius);
}
// MINIMAL: the HUD subsystem: the level nodes', the upgrade nodes' and the vehicles' target markers
// are the scripts' ground markers (a default radius where the caller gives none) until it keeps its
// own.
// An action node's marker stands at the offset in the node's frame.
object_handle node_marker_add(object_handle node, const vector3& offset) {
  return target_marker_add(node, offset, false, TARGET_MARKER_DEFAULT_RADIUS);
}
void node_marker_remove(object_handle marker) { target_marker_stop(marker); }
// An upgrade node's marker stands at the node.
object_handle region_marker_add(object_handle object, int32_t) {
  return target_marker_add(object, {}, false, TARGET_MARKER_DEFAULT_RADIUS);
}
// A vehicle's entry marker: the waypoint's world point in the vehicle's frame, its size the radius.
void vehicle_marker_add(object_handle vehicle, int, const vector3& position, float size) {
  const object* v = object_from_handle(vehicle);
  if (!v) return;
  vector3 offset = position;
  vector3_to_local(offset, v->position, v->orientation);
  target_marker_add(vehicle, offset, false, size);
}

// A new world starts with an empty map.
bool map_world_load(int) {
  map_icons_clear();
  map_overlays_clear();
  return true;
}

void map_and_markers_install() {
  script_ui_services& s = script_ui_services_get();
  s.map_icon_add = map_icon_add;
  s.map_icon_remove = map_icon_remove;
  s.map_icon_find = map_icon_find;
  s.map_icon_find_priority = map_icon_find_priority;
  s.gps_marker_set = gps_marker_set;
  s.gps_marker_clear = gps_marker_clear;
  s.map_patrol_path_add = script_patrol_path_add;
  s.map_patrol_path_remove = map_patrol_path_remove;
  s.fow_visible_set_add = fow_visible_set_add;
  s.fow_visible_set_remove = fow_visible_set_remove;
  s.fow_visible_set_contains = fow_visible_set_contains;
  s.minimap_static_zone_set = minimap_static_zone_set;
  s.important_buildings_show = important_buildings_show;
  s.map_fullscreen_open = map_fullscreen_open;
  s.target_marker_add = script_marker_add;
  s.target_marker_remove = target_marker_remove;
  interface_services& i = interface_services_get();
  i.node_target_marker_add = node_marker_add;
  i.node_target_marker_remove = node_marker_remove;
  i.region_target_marker_add = region_marker_add;
  i.region_target_marker_remove = target_marker_remove;
  i.vehicle_target_marker_add = vehicle_marker_add;
  i.vehicle_target_marker_remove = target_marker_remove;
}

// ---- the objective table and the HUD's notices ----

int objective_index(const char* name, bool mission) {
  return objective_find_kind(name, mission ? OBJECTIVE_MISSION : OBJECTIVE_GENERAL);
}

// The squads' members carry their squad's objective icon.
void squad_objective_icon_add(object_handle object, int32_t kind, int32_t row) {
  map_objective_icon_add(kind, row, object, false);
}
void squad_objective_icon_remove(object_handle object, int32_t row) { objective_remove_object(row, object); }

// A building shown by an objective keeps its smoke once destroyed.
bool objective_member(zvk_mover* mover) { return mover && objective_has_object(mover->handle); }

// The video plays (recorded), then the player stands at the warp object.
void video_play(const char* name, object_handle warp) {
  hud_video_play(name, warp);
  mission_player_warp_to(warp);
}

// MINIMAL: the front end and menus subsystem: the player options; the tool-tip option is on.
bool tool_tip_option_on() { return true; }

// The HUD's font once the renderer is up.
bool hud_startup_step() {
  hud_font_load();
  return true;
}
// The objective table with the game's other tables; a new world starts with no objective shown.
bool objective_tables_step() { return objective_tables_load(); }
bool objectives_world_load(int) {
  objective_reset_all();
  hud_notices_clear();
  return true;
}

void objectives_and_notices_install() {
  script_ui_services& ui = script_ui_services_get();
  ui.objective_index = objective_index;
  ui.objective_add = objective_activate;
  ui.objective_complete_set = objective_complete_set;
  ui.objective_deactivate = objective_deactivate;
  ui.hud_objective_complete_show = hud_objective_complete_show;
  ui.map_objective_icon_add = map_objective_icon_add;
  ui.objective_icon_remove = objective_remove_object;
  ui.loc_text_by_hash = loc_text_by_hash;
  ui.hud_message_show = hud_notice_show;
  ui.hud_message_show_secondary = hud_notice_show_secondary;
  ui.tool_tip_show = hud_tool_tip_show;
  ui.hud_building_destroyed_show = hud_building_destroyed_show;
  ui.handbook_unlock = handbook_unlock;
  ui.handbook_open = handbook_open;
  ui.hud_hide = hud_hide;
  ui.hud_hostage_icons_set = hud_hostage_icons_set;
  ui.video_play_fullscreen = video_play;
  ui.video_credits_set = hud_video_credits_set;
  ui.tool_tip_option = tool_tip_option_on;
  interface_services_get().objective_icon_add = squad_objective_icon_add;
  interface_services_get().objective_icon_remove = squad_objective_icon_remove;
  script_services_get().objective_member = objective_member;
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
  return reset && (g_screen_quads_hand_off.linked || game_prerender_callback_add(&g_screen_quads_hand_off));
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
  map_and_markers_install();
  objectives_and_notices_install();
  return highlights_install();
}

bool interface_startup_wiring_install() {
  return startup_hook_replace(STARTUP_FIRST_INIT, "user interface", hud_startup_step) &&
         startup_hook_add(STARTUP_SECOND_INIT, "objective tables", objective_tables_step) &&
         startup_hook_add(STARTUP_SECOND_INIT, "hud textures", hud_textures_load) &&
         gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "objectives", objectives_world_load) &&
         gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "map and markers", map_world_load);
}
