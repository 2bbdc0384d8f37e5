#pragma once
// Every question the rest of the game asks of the user interface: the HUD, the map and the front end: one table, filled
// by that subsystem and installed by the game in one place. Each slot has a default that stands in until the subsystem
// lands. The parameters are base types, handles and records declared here only, so any folder above the base library
// may include this header.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

struct camera_track_frame;
struct inventory_entry;
class object;
class player;
class rl_scene_renderer;
struct rl_scene_frame;
class vehicle;
struct hud_overlay_rects;
class zvk_mover;

struct interface_services {
  // ---- asked by the AI ----
  bool (*tool_tip_is_active)(const char* name);
  void (*hud_morale_meter)(uint32_t district, float new_fraction, float old_fraction, float amount);
  void (*hud_control_display)(int32_t whole, float ratio, int32_t amount, float change, uint32_t district);
  // MINIMAL: the map subsystem: the map; an object's map icon is recorded (counted), none is drawn.
  void (*map_icon_append)(uint32_t owner);
  // ---- asked by the application shell ----
  void (*videos_update)();
  // ---- asked by the camera and controls ----
  // The interface's control mode (0, normal play, by default).
  // MINIMAL: the user-interface subsystem: the modal screens; none is open.
  int (*ui_control_mode)();
  int (*modal_screen_count)();
  // A game-pausing confirmation box with two buttons; `result` gets the pressed button's result.
  // False when no box could be opened (the default).
  bool (*confirm_box)(const char* title, const char* text, const char* button0, const char* button1,
                      void (*result)(int));
  // MINIMAL: the user-interface subsystem: the localised text of a string id; the id itself stands
  // for its text.
  const char* (*localized)(const char* id);
  // Opens the inventory overlay: 0 its button form, 52 its scroll form.
  void (*inventory_open)(int form);
  // The refresh of the context action's key name (nothing by default).
  void (*context_key_name_refresh)();
  // MINIMAL: the HUD subsystem: the overlay mode, for the satellite view.
  void (*hud_set_overlay_mode)(int mode);
  // Removes every highlight, for the satellite view.
  void (*hud_remove_highlights)();
  // MINIMAL: the front end and menus subsystem: the cinematics; none plays, and none has a camera
  // frame.
  bool (*cinematic_playing)();
  bool (*cinematic_frame)(camera_track_frame* out);
  // ---- asked by the characters ----
  // MINIMAL: the user-interface subsystem: the localised texts; by name the stand-in answers the id
  // itself (widened), by hash it knows no text (false), as a hash cannot be read back as its id.
  bool (*character_loc_text_by_hash)(uint32_t hash, const char16_t** out);
  const char16_t* (*character_loc_text_by_name)(const char* name, const char16_t* fallback);
  // A HUD message without time limit: the localised text `key` formatted with the count.
  void (*hud_count_message)(const char* key, int32_t count);
  // MINIMAL: the HUD subsystem: the HUD message of a district the player enters ("HM_NEW_SECTOR"
  // with its name).
  void (*district_message)(uint32_t district);
  // The tool tip of that name.
  void (*character_tool_tip_show)(const char* name);
  // The interaction prompt (style, target).
  void (*prompt)(int32_t style, object_handle target);
  // The local player's weapon sight (0 none, 1 zoom, 2 rail driver, 3 sniper).
  void (*hud_sight_set_mode)(int mode);
  // MINIMAL: the HUD subsystem: the weapon-changed flag, the weapons' fade and the restock icons
  // (up to three weapons and amounts); they are not shown.
  void (*weapon_changed)();
  void (*weapons_fade)(player* p, float fade);
  void (*restock_shown)(const inventory_entry* const* entries, const int32_t* amounts, int count);
  // MINIMAL: the HUD subsystem: the radio messages; none plays, ending one does nothing, none has a
  // sound (-1).
  bool (*radio_message_playing)(uint16_t message);
  void (*radio_message_end)(uint16_t message);
  int (*radio_message_sound)(uint16_t message);
  // The inventory overlay: opened with a mode, whether it is open, and its refresh.
  void (*ovl_inventory_open)(int mode, float value);
  bool (*ovl_inventory_is_open)();
  void (*ovl_inventory_refresh)();
  // MINIMAL: the HUD subsystem: the safehouse screen; it is not opened (false).
  bool (*safehouse_open)();
  // MINIMAL: the HUD subsystem: the safehouse's weapon cabinet: whether a weapon row is unlocked
  // there (none is), and its unlock (nothing is kept).
  bool (*weapon_cabinet_is_unlocked)(int32_t weapon_row);
  void (*weapon_cabinet_unlock)(int32_t weapon_row);
  // Removes a non-player character's icon.
  void (*map_icon_remove)(object_handle owner);
  // MINIMAL: the map subsystem: a squad member's icon; it is not requested or removed.
  void (*squad_icon_request)(object_handle member);
  void (*squad_icon_remove)(object_handle member);
  // MINIMAL: the front end and menus subsystem: the cutscenes; none plays (or is being set up), and
  // none gives the frame's time (false).
  bool (*cutscene_playing)();
  bool (*cutscene_frame_time)(float* out);
  // MINIMAL: the front end and menus subsystem: the options menu's aim assist (on) and
  // "MENU_DISABLE_COVER" (off).
  bool (*assist_option)();
  bool (*cover_disabled)();
  // MINIMAL: the front end and menus subsystem: the current difficulty's regeneration gain factor
  // (1.0) and instant regeneration (off).
  float (*difficulty_regen_gain_factor)();
  bool (*instant_regen)();
  void (*vehicle_map_icon_remove)(object_handle vehicle);
  // ---- asked by the renderer ----
  // Step 23: the entities of the HUD layers inside the overlay rectangles.
  void (*overlay_entities)(rl_scene_renderer* renderer, rl_scene_frame& frame);
  // ---- asked by the vehicles ----
  // MINIMAL: the user-interface subsystem: the interface's tool tips; the hint name is only
  // recorded.
  void (*show_tool_tip)(const char* name);
  // MINIMAL: the HUD subsystem: the HUD's vehicle flags; they are only recorded.
  void (*hud_vehicle_flags_clear)();
  // A target marker of the size at a waypoint of the vehicle (its index), and their removal.
  void (*vehicle_target_marker_add)(object_handle vehicle, int waypoint, const vector3& position, float size);
  // ---- asked by the weapons ----
  // The local player's HUD hit indicator of a strength.
  // MINIMAL: the HUD subsystem: nothing.
  void (*hud_hit_indicator)(float strength);
  // An item's map icon of a kind, and its removal.
  // MINIMAL: the map subsystem: the map shows none.
  void (*weapons_map_icon_add)(object_handle handle, int kind);
  // The options menu's scope sway option.
  // MINIMAL: the front end and menus subsystem: off.
  bool (*scope_sway_option)();
  // ---- asked by the world and its level objects ----
  // The localised text of a string id; the fallback (or the name) when none.
  const char* (*activity_loc_text_by_name)(const char* name, const char* fallback);
  // Unlocks the handbook entry; true when it was locked.
  bool (*handbook_unlock)(int32_t id);
  void (*handbook_request)();
  void (*activity_map_icon_add)(object_handle object, int32_t kind);
  // Adds the object to the minimap's marked set; false when it is there already.
  bool (*minimap_mark)(object_handle object);
  // A target marker on a node at an offset in its frame (its handle, -1 none) and its removal.
  object_handle (*node_target_marker_add)(object_handle node, const vector3& offset);
  bool (*hud_messages_allowed)();
  void (*hud_message_hide)(int32_t message, float fade_seconds);
  void (*region_tool_tip_show)(const char* name, int32_t milliseconds);
  object_handle (*region_target_marker_add)(object_handle object, int32_t kind);
  void (*region_map_icon_add)(object_handle object, int32_t kind, bool priority);
  // Whether the full-screen map's fog of war is lifted at the point.
  bool (*fog_lifted)(const vector3& at);
  // The localised text of a string id hash.
  const char* (*region_loc_text_by_hash)(uint32_t hash);
  void (*squad_map_icon_add)(object_handle object, int32_t kind, bool mode_1, bool mode_2);
  void (*objective_icon_add)(object_handle object, int32_t kind, int32_t row);
  void (*objective_icon_remove)(object_handle object, int32_t row);
  // ---- markers and icons asked by several folders, one slot a caller until the HUD and the map land ----
  // A marker on the minimap at a tank attack's position.
  void (*campaign_minimap_marker)(const vector3& at);
  // A debug marker on the minimap at a reinforcement squad or vehicle.
  void (*viz_minimap_marker)(const vector3& at);
  // The HUD's hit indicator for a hit on the player (direction towards the attacker).
  void (*character_hud_hit_indicator_add)(const vector3& direction, float strength);
  // The HUD's hit indicator for a hit on the player's vehicle.
  void (*vehicle_hud_hit_indicator_add)(const vector3& direction, float amount);
  // Removes the vehicle's target marker.
  void (*vehicle_target_marker_remove)(object_handle vehicle);
  // Removes an action node's target marker.
  void (*node_target_marker_remove)(object_handle marker);
  // Removes an upgrade node's target marker.
  void (*region_target_marker_remove)(object_handle object);
  // Removes an item's map icon.
  void (*weapons_map_icon_remove)(object_handle handle);
  // Removes an activity node's map icon.
  void (*activity_map_icon_remove)(object_handle object);
  // Removes a convoy's map icon.
  void (*area_map_icon_remove)(object_handle object);
  // Removes a safehouse's map icon.
  void (*region_map_icon_remove)(object_handle object);
  // Removes a squad member's map icon.
  void (*squad_map_icon_remove)(object_handle object);
  // ---- asked by the AI, answered today by a stand-in ----
  // MINIMAL: the map subsystem: the removal of an icon; none is removed.
  void (*ai_map_icon_remove)(object_handle owner);
  // Ends the subtitle of the speaker's voice line (default: none is shown).
  void (*hud_message_end)(uint32_t speaker);
  // MINIMAL: the HUD subsystem: the HUD's tool tips; a request is recorded, none is ever showing.
  void (*tool_tip_request)(const char* name, int32_t delay_ms);
  // MINIMAL: the HUD subsystem: the message, the morale meter and the control display; they are
  // recorded with their values.
  void (*hud_message)(const char* name, const char* icon);
  // A HUD message of ready wide text for the default duration (recorded narrowed by default).
  void (*hud_text_message)(const char16_t* text);
  // ---- asked by destruction, answered today by a stand-in ----
  void (*hud_destroyed)(zvk_mover* mover, int importance);
  // ---- asked by the renderer, answered today by a stand-in ----
  // The interface's HUD documents' rectangles.
  void (*overlay_rects_refresh)(hud_overlay_rects& out);
  // ---- asked by the weapons, answered today by a stand-in ----
  // A money message of the amount, summed with the one still shown. Dropped by default.
  void (*money_message)(float amount, float seconds);
  // A plain message for a time (the secondary list when asked). Dropped by default.
  void (*message)(const char* text, float seconds, bool secondary);
  // A pick-up icon with the amount gained and the total (-1 none), `full` marking a full reserve.
  // Dropped by default.
  void (*pickup_icon)(const char* icon, int amount, int total, bool full);
  // A tool tip by name. Dropped by default.
  void (*tool_tip)(const char* name);
  // ---- asked by the world and its level objects, answered today by a stand-in ----
  // A message on the secondary HUD list for a time.
  void (*secondary_message)(const char* text, float seconds);
  void (*activity_tool_tip)(const char* name);
  int32_t (*hud_message_show)(const char* text, float seconds);
  // The interface's glyph codes.
  void (*replace_input_tags)(char* text, size_t size);
  // The interface's front end; by default state 0 keeps the shell's
  // placeholder and nothing starts a level (true).
  bool (*front_end_register)(bool (*start_level)());
};
interface_services& interface_services_get();
// The defaults the live table returns to: the waiting answers, and the stand-ins the lower folders
// keep for some of them (HOOK_STAND_IN, base/hook_table.h).
interface_services& interface_services_defaults();
void interface_services_reset();
