#include "ai/campaign/campaign_services.h"

#include <iterator>

#include "base/hook_table.h"
#include "base/text.h"
#include "base/wide_text.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"

namespace {

campaign_notices g_notices;

// With this answer the restricted area does not hold the alert and the safehouse does not suppress
// the alert's tool tip.
bool not_inside() { return false; }

constexpr campaign_services DEFAULTS{.player_in_safehouse = not_inside, .player_in_restricted_area = not_inside};
campaign_services g_services = DEFAULTS;

void record_foley(const char* name) {
  ++g_notices.foleys;
  // The text is copied into the record, so it outlives the caller's string; a null name is
  // recorded as empty.
  str_ncopy(g_notices.last_foley, name ? name : "", sizeof g_notices.last_foley);
}

void record_meter(uint32_t district, float new_fraction, float old_fraction, float amount) {
  ++g_notices.meter_shows;
  g_notices.meter_district = district;
  g_notices.meter_values[0] = new_fraction;
  g_notices.meter_values[1] = old_fraction;
  g_notices.meter_values[2] = amount;
}

// The last parameter is not recorded; it is there to fit the hook this function stands in for.
void record_control(int32_t whole, float ratio, int32_t amount, float change, uint32_t) {
  ++g_notices.control_displays;
  g_notices.control_whole = whole;
  g_notices.control_ratio = ratio;
  g_notices.control_amount = amount;
  g_notices.control_change = change;
}

void record_map_icon(uint32_t owner) {
  ++g_notices.map_icons;
  g_notices.last_map_icon = owner;
}

void record_marker(const vector3& at) {
  ++g_notices.minimap_markers;
  g_notices.last_marker = at;
}

void record_text(const char16_t* text) {
  ++g_notices.text_messages;
  wide_to_ansi(g_notices.last_text, CAMPAIGN_NOTICE_TEXT, text);
}

void record_message(const char* name, const char*) {
  ++g_notices.hud_messages;
  str_ncopy(g_notices.last_message, name ? name : "", sizeof g_notices.last_message);
}

void record_tool_tip(const char* name, int32_t delay_ms) {
  ++g_notices.tool_tips;
  str_ncopy(g_notices.last_tool_tip, name ? name : "", sizeof g_notices.last_tool_tip);
  g_notices.last_tool_tip_delay = delay_ms;
}

}  // namespace

HOOK_TABLE_DEFINE(campaign_services, g_services, DEFAULTS);

campaign_services& campaign_services_get() { return g_services; }
void campaign_services_reset() {
  g_services = DEFAULTS;
  campaign_services_stand_ins(true);
}

campaign_notices& campaign_notices_get() { return g_notices; }
void campaign_notices_clear() { g_notices = campaign_notices{}; }

void campaign_notice_event(int event, float a, float b) {
  ++g_notices.script_events;
  g_notices.last_event = event;
  g_notices.last_event_values[0] = a;
  g_notices.last_event_values[1] = b;
  // An id outside the table still counts in the total and as the last event; only its own counter
  // is skipped, which keeps the index in range.
  if (event >= 0 && event < static_cast<int>(std::size(g_notices.events_by_id))) ++g_notices.events_by_id[event];
}

// Each recorder must keep the parameter list of its hook. campaign_notice_event is also called
// directly by the alert code, so both routes end in the same counters.
void campaign_services_stand_ins(bool reset) {
  HOOK_STAND_IN(interface_services, hud_text_message, record_text, reset);
  HOOK_STAND_IN(script_services, script_event_values, campaign_notice_event, reset);
  HOOK_STAND_IN(interface_services, hud_message, record_message, reset);
  HOOK_STAND_IN(interface_services, tool_tip_request, record_tool_tip, reset);
  HOOK_STAND_IN(interface_services, campaign_minimap_marker, record_marker, reset);
  HOOK_STAND_IN(audio_services, foley_play, record_foley, reset);
  HOOK_STAND_IN(interface_services, hud_morale_meter, record_meter, reset);
  HOOK_STAND_IN(interface_services, hud_control_display, record_control, reset);
  HOOK_STAND_IN(interface_services, map_icon_append, record_map_icon, reset);
}
