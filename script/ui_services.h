#pragma once
// What the mission scripts ask of the user interface: the objective rows named by arguments, the
// HUD's timer element, the mission result screen, and what the script actions show: objectives,
// map icons, the GPS target, ground markers, highlights, the fog of war's exceptions, HUD messages,
// tool tips, the handbook, the HUD's visibility and full-screen videos. The game installs the
// interface's answers in one place; until then no objective is known and nothing is shown.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

// What the mission's end tells the result screen.
struct mission_end_record {
  const char* mission = "";
  bool succeeded = false;
  int32_t reward = 0;
  float bonus_multiplier = 1.0f;
  bool no_checkpoint = false;
  bool keep_fade = false;
  const char* district = "";
};

struct script_ui_services {
  // The objectives table row of that name (mission objectives when `mission` is set), as the
  // table's own lookup answers.
  int (*objective_index)(const char* name, bool mission);
  // The shown script timer's text ("1:30") and whether the HUD's timer element is visible.
  void (*hud_timer_text)(const char* text);
  void (*hud_timer_visible)(bool visible);
  // The mission result screen for a mission that ended: false when refused (one is pending), and
  // then the mission flow cleans up at once; the screen runs mission_end_cleanup once done.
  bool (*mission_complete_request)(const mission_end_record& record);

  // ---- objectives (rows of the objectives table; a row out of range does nothing) ----
  // Sets the row's active flag and puts its HUD text id (empty when it has none) on the HUD's
  // objective line.
  void (*objective_add)(int32_t row);
  // Sets the row's complete flag.
  void (*objective_complete_set)(int32_t row);
  // Every object of the row's icon list loses its map icon, the list empties, the active flag
  // clears and the HUD's objective line becomes empty.
  void (*objective_deactivate)(int32_t row);
  // The completed-objective notice with its stamp sound.
  void (*hud_objective_complete_show)();
  // The object's icon of a row: added (bitmap 0..4; `closest`: the minimap draws only the closest
  // icons of the row) and removed from the row's icon list and the map.
  void (*map_objective_icon_add)(int32_t bitmap, int32_t row, object_handle object, bool closest);
  void (*objective_icon_remove)(int32_t row, object_handle object);

  // ---- the map ----
  // An object's map icon of a kind (0..3, 40), on the priority list when asked; its removal; and
  // whether the object has one on the main or the priority list.
  void (*map_icon_add)(object_handle object, int32_t kind, bool priority);
  void (*map_icon_remove)(object_handle object);
  bool (*map_icon_find)(object_handle object);
  bool (*map_icon_find_priority)(object_handle object);
  // The GPS target (the route leads there) and its removal.
  void (*gps_marker_set)(const vector3& at);
  void (*gps_marker_clear)();
  // A patrol's path on the maps in a style (0 VIZ, 1 korrid), and its removal.
  void (*map_patrol_path_add)(object_handle patrol, int32_t style);
  void (*map_patrol_path_remove)(object_handle patrol);
  // The objects whose map icons are drawn above the fog of war: insert (false when the object is
  // there already or the set is full), remove, contains.
  bool (*fow_visible_set_add)(object_handle object);
  void (*fow_visible_set_remove)(object_handle object);
  bool (*fow_visible_set_contains)(object_handle object);
  // The minimap's single static zone (handle -1, radius 0: none).
  void (*minimap_static_zone_set)(object_handle object, float radius);
  // The maps' switch that shows important buildings.
  void (*important_buildings_show)(bool show);
  // The player options' tool-tip switch, and the full-screen map opened with a tool tip.
  bool (*tool_tip_option)();
  void (*map_fullscreen_open)(const char* tool_tip);

  // ---- ground markers and highlights ----
  // A ground marker of a radius on a host: mode 0 at the offset in the host's frame, mode 1 at
  // the action node associated with the host; and the host's markers' removal.
  void (*target_marker_add)(object_handle host, float radius, const vector3& offset, int32_t mode);
  void (*target_marker_remove)(object_handle host);
  // An objective highlight of a colour (0 red / destroy, 1 yellow / neutral, 2 blue, 3) in the
  // default mode; an object already highlighted keeps its highlight.
  void (*objective_highlight_add)(object_handle object, int32_t colour);
  // Removes the object's highlight (a group's: every member's).
  void (*highlight_remove)(object_handle object);
  // The HUD's hostage icons: `count` list entries, their handles (-1 none; at most three shown).
  void (*hud_hostage_icons_set)(int32_t count, const object_handle* handles);

  // ---- the HUD ----
  // The localised text of a string id's hash (name_crc, seed 0); null when there is none.
  const char16_t* (*loc_text_by_hash)(uint32_t hash);
  // A HUD message for a time (-1: the default 3 seconds) at a position; a null text, or one
  // already listed, is refused (false).
  bool (*hud_message_show)(const char16_t* text, float seconds, int32_t position);
  // A message on the secondary (centre) list; refused like hud_message_show.
  bool (*hud_message_show_secondary)(const char16_t* text, float seconds);
  // A tool tip by its name's checksum_stri after a delay, as the tool-tip option, the profile's
  // shown flags and the tip's play limit allow.
  void (*tool_tip_show)(uint32_t checksum, int32_t delay_ms);
  // The building-destroyed stamp with the building's name text (empty: the default name).
  void (*hud_building_destroyed_show)(const char* name, int32_t kind);
  // Unlocks a handbook entry by its name_crc; opens the handbook screen.
  void (*handbook_unlock)(uint32_t entry);
  void (*handbook_open)();
  // The HUD's hide count: true adds one, false takes one while above 0. Hidden while above 0.
  void (*hud_hide)(bool hide);
  // A full-screen video, then the player is warped to the object; and the credits flag.
  void (*video_play_fullscreen)(const char* name, object_handle warp);
  void (*video_credits_set)(bool credits);
};
script_ui_services& script_ui_services_get();
void script_ui_services_reset();
