#pragma once
// What the activities ask of the interface: tool tips, secondary HUD messages and their texts,
// the handbook, object highlights, the GPS marker, whether a popup screen is up, and the result
// popup. The game installs the interface's answers in one place; until then nothing is shown.

#include <cstdint>

struct activity_result_popup;

struct activities_ui_services {
  // Whether the tool tip of that name was shown already, and showing it.
  bool (*tool_tip_shown)(const char* name);
  void (*tool_tip_show)(const char* name);
  // The localised text of a name (null when none).
  const char* (*loc_text)(const char* name);
  // Shows a secondary HUD message for `seconds`; its handle (-1 none). Removes one.
  int32_t (*secondary_message)(const char* text, float seconds);
  void (*message_remove)(int32_t handle);
  // Unlocks the handbook entry of that name.
  void (*handbook_unlock)(const char* name);
  // Removes every object highlight; clears the player's GPS marker.
  void (*highlight_remove_all)();
  void (*gps_clear)();
  // A popup screen is open; a reward popup waits to be shown.
  bool (*popup_open)();
  bool (*reward_popup_pending)();
  // Shows the activity result popup of a request (activities/activity_result.h); the popup
  // answers it with activity_popup_answer.
  void (*result_popup_show)(const activity_result_popup* request);
};
activities_ui_services& activities_ui_services_get();
void activities_ui_services_reset();
