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
  // Whether the local player is inside a safehouse (the default: never).
  bool (*player_in_safehouse)();
  bool (*player_in_restricted_area)();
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

// Makes this file's recording stand-ins the defaults of the audio and interface slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void campaign_services_stand_ins(bool reset);
