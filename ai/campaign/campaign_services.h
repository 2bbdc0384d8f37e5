#pragma once
// What the single-player world state asks of the folders above the AI: the foleys of an alert
// change, the HUD's messages, meters and tool tips, the mission-script events and the activities'
// hold on the alert. The game installs the answers that exist; the defaults record each call in
// campaign_notices so that the callers' tests and the exit line can read them.

#include <cstdint>

#include "base/vector.h"

constexpr int CAMPAIGN_NOTICE_NAME = 48;
constexpr int CAMPAIGN_NOTICE_TEXT = 128;

struct campaign_services {
  // MINIMAL: the audio subsystem's foley table is not built: the foley is recorded by name.
  void (*foley_play)(const char* name);
  // MINIMAL: the HUD's tool tips are not built: a request is recorded, none is ever showing.
  void (*tool_tip_request)(const char* name, int32_t delay_ms);
  bool (*tool_tip_is_active)(const char* name);
  // A mission-script event with two values (the levels, or the old and new fractions).
  void (*script_event_values)(int event, float a, float b);
  // MINIMAL: the HUD is not built: the message, the morale meter and the control display are
  // recorded with their values.
  void (*hud_message)(const char* name, const char* icon);
  void (*hud_morale_meter)(uint32_t district, float new_fraction, float old_fraction, float amount);
  void (*hud_control_display)(int32_t whole, float ratio, int32_t amount, float change, uint32_t district);
  // A HUD message of ready wide text for the default duration (recorded narrowed by default).
  void (*hud_text_message)(const char16_t* text);
  // MINIMAL: the map is not built: an object's map icon is recorded (counted), none is drawn.
  void (*map_icon_append)(uint32_t owner);
  // MINIMAL: the activities are not built: none holds or ratchets the alert, none of the raid
  // (types 8, 9) or house-arrest (type 10) activities runs.
  bool (*activities_hold_alert)();
  bool (*activity_ratchet_alert)();
  bool (*activity_type_running)(int type);
  // Whether the local player is inside a safehouse (the default: never).
  bool (*player_in_safehouse)();
  bool (*player_in_restricted_area)();
  // MINIMAL: the minimap is not built: a marker asked for this frame is counted with its place.
  void (*minimap_marker)(const vector3& at);
};
campaign_services& campaign_services_get();
void campaign_services_reset();

// What the default services recorded.
struct campaign_notices {
  int foleys = 0;
  char last_foley[CAMPAIGN_NOTICE_NAME] = {};
  int tool_tips = 0;
  char last_tool_tip[CAMPAIGN_NOTICE_NAME] = {};
  int32_t last_tool_tip_delay = 0;
  int script_events = 0;
  int last_event = -1;
  float last_event_values[2] = {};
  int events_by_id[64] = {};
  int hud_messages = 0;
  char last_message[CAMPAIGN_NOTICE_NAME] = {};
  int meter_shows = 0;
  uint32_t meter_district = 0;
  float meter_values[3] = {};  // new fraction, old fraction, amount
  int control_displays = 0;
  int32_t control_whole = 0;
  float control_ratio = 0.0f;
  int32_t control_amount = 0;
  float control_change = 0.0f;
  int minimap_markers = 0;
  vector3 last_marker;
  int text_messages = 0;
  char last_text[CAMPAIGN_NOTICE_TEXT] = {};
  int map_icons = 0;
  uint32_t last_map_icon = 0xffffffffu;
};
campaign_notices& campaign_notices_get();
void campaign_notices_clear();
// Records a script event as the default does (the game's forwarder records too, for the exit line).
void campaign_notice_event(int event, float a, float b);
