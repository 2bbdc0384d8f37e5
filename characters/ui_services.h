#pragma once
// Every question the characters ask of the interface: the user-interface system's localised
// texts, the HUD's messages, prompts, sight and indicators, the map's icons, and the front end's
// options, difficulty and cutscenes. The game installs the interface's answers in one place; the
// defaults show nothing, keep the options at their first values and play no cutscene.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class player;
struct inventory_entry;

struct character_ui_services {
  // ---- localised text ----
  // MINIMAL: by name the stand-in answers the id itself (widened); by hash it knows no text
  // (false), as a hash cannot be read back as its id.
  bool (*loc_text_by_hash)(uint32_t hash, const char16_t** out);
  const char16_t* (*loc_text_by_name)(const char* name, const char16_t* fallback);
  // ---- the HUD ----
  // A HUD message without time limit: the localised text `key` formatted with the count.
  void (*hud_count_message)(const char* key, int32_t count);
  // MINIMAL: the HUD message of a district the player enters ("HM_NEW_SECTOR" with its name).
  void (*district_message)(uint32_t district);
  // The tool tip of that name.
  void (*tool_tip_show)(const char* name);
  // The interaction prompt (style, target).
  void (*prompt)(int32_t style, object_handle target);
  // The local player's weapon sight (0 none, 1 zoom, 2 rail driver, 3 sniper).
  void (*hud_sight_set_mode)(int mode);
  // The hit indicator; the characters count it by default.
  void (*hud_hit_indicator_add)(const vector3& direction, float strength);
  // MINIMAL: the weapon-changed flag, the weapons' fade and the restock icons (up to three weapons
  // and amounts) are not shown.
  void (*weapon_changed)();
  void (*weapons_fade)(player* p, float fade);
  void (*restock_shown)(const inventory_entry* const* entries, const int32_t* amounts, int count);
  // MINIMAL: the radio messages: none plays, ending one does nothing, none has a sound (-1).
  bool (*radio_message_playing)(uint16_t message);
  void (*radio_message_end)(uint16_t message);
  int (*radio_message_sound)(uint16_t message);
  // The inventory overlay: opened with a mode, whether it is open, and its refresh.
  void (*ovl_inventory_open)(int mode, float value);
  bool (*ovl_inventory_is_open)();
  void (*ovl_inventory_refresh)();
  // MINIMAL: the safehouse screen is not opened (false).
  bool (*safehouse_open)();
  // ---- the map ----
  // Removes a non-player character's icon.
  void (*map_icon_remove)(object_handle owner);
  // MINIMAL: a squad member's icon is not requested or removed.
  void (*squad_icon_request)(object_handle member);
  void (*squad_icon_remove)(object_handle member);
  // ---- the front end ----
  // MINIMAL: no cutscene plays (or is being set up), and none gives the frame's time (false).
  bool (*cutscene_playing)();
  bool (*cutscene_frame_time)(float* out);
  // MINIMAL: the options menu's aim assist (on) and "MENU_DISABLE_COVER" (off).
  bool (*assist_option)();
  bool (*cover_disabled)();
  // MINIMAL: the current difficulty's regeneration gain factor (1.0) and instant regeneration
  // (off).
  float (*difficulty_regen_gain_factor)();
  bool (*instant_regen)();
};
character_ui_services& character_ui_services_get();
void character_ui_services_reset();

// The characters' own stand-in for the hit indicator: counted in human_hit_calls.
void human_ui_stand_in_hit_indicator(const vector3& direction, float strength);
