#include "activities/critical_area.h"

#include <cmath>

#include "activities/activity_manager.h"
#include "activities/audio_services.h"
#include "activities/ui_services.h"
#include "app/missions.h"
#include "base/cfile.h"
#include "base/message.h"
#include "script/script_events.h"
#include "script/script_timers.h"
#include "world/object.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

critical_area_state g_area;

// Centre, radius and flags cleared, then the countdown removed: the start of an enable, the
// scripts' clear and the resets.
void clear_area() {
  g_area.radius = 0.0f;
  g_area.centre = OBJECT_HANDLE_NONE;
  g_area.flags = 0;
  critical_area_disable();
}

bool player_inside(const object& player, const object& centre) {
  const float dx = player.position.x - centre.position.x;
  const float dz = player.position.z - centre.position.z;
  return std::sqrt(dx * dx + dz * dz) < g_area.radius;
}

void entered() {
  g_area.flags |= CRITICAL_AREA_ARMED;
  script_raise_event(script_event_of(SCRIPT_EVENT_PLAYER_ENTERS_CRITICAL_AREA));
  critical_area_disable();
}

void failed() {
  g_area.flags |= CRITICAL_AREA_FAILED;
  ++activity_totals_get().critical_area_failures;
  script_event_record record = script_event_of(SCRIPT_EVENT_MISSION_FAILURE, 0);
  record.pointer = CRITICAL_AREA_FAIL_REASON;
  script_raise_event(record);
}

// The mission's message as a secondary HUD message (its id when it has no localised text), else
// its voice line on the player.
void warn(const mission_record& mission, object_handle player) {
  ++activity_totals_get().critical_area_warnings;
  if (mission.critical_area_message[0]) {
    activities_ui_services& ui = activities_ui_services_get();
    const char* text = ui.loc_text(mission.critical_area_message);
    ui.secondary_message(text ? text : mission.critical_area_message, CRITICAL_AREA_MESSAGE_SECONDS);
  } else if (mission.critical_area_voice_line[0]) {
    activities_audio_services_get().player_voice_line(player, mission.critical_area_voice_line);
  }
}

// Outside and armed: the countdown runs out into the failure; without one, a warning (at most every
// 4 s) and a countdown shown on the HUD.
void outside(const mission_record& mission, object_handle player) {
  if (!(g_area.flags & CRITICAL_AREA_ARMED)) return;
  if (g_area.countdown >= 0) {
    if (script_timer_get_time(g_area.countdown) < 1) failed();
    return;
  }
  if (timestamp_valid(g_area.warning) && !timestamp_elapsed(g_area.warning)) return;
  timestamp_set(g_area.warning, CRITICAL_AREA_WARNING_MS);
  warn(mission, player);
  g_area.countdown = script_timer_create(CRITICAL_AREA_COUNTDOWN_MS);
  script_timer_display(g_area.countdown, CRITICAL_AREA_COUNTDOWN_PRIORITY);
}

}  // namespace

const critical_area_state& critical_area() { return g_area; }

bool critical_area_enable(object_handle centre, float radius) {
  if (!object_from_handle(centre)) return msg_set("critical area: no object 0x%x", centre), false;
  clear_area();
  g_area.radius = radius;
  g_area.warning.value = -1;
  g_area.centre = centre;
  g_area.flags = CRITICAL_AREA_ENABLED;
  if (g_area.countdown < 0) g_area.countdown = script_timer_create(CRITICAL_AREA_COUNTDOWN_MS);
  return true;
}

void critical_area_disable() {
  // The removal hides the timer first when it is shown.
  if (g_area.countdown >= 0) script_timer_remove(g_area.countdown);
  g_area.countdown = -1;
}

// A failed area keeps its state until the next enable, so that the failure stands: the failed
// flag 0x8 is the state byte's "bit 8" that the clear tests, read as the flag's value (the byte
// has no bit numbered 8).
void critical_area_clear() {
  if (!(g_area.flags & CRITICAL_AREA_FAILED)) clear_area();
}

void critical_area_update() {
  if (!(g_area.flags & CRITICAL_AREA_ENABLED) || (g_area.flags & CRITICAL_AREA_FAILED)) return;
  const mission_record* mission = mission_current();
  if (!mission) return;
  const object_handle handle = local_player_handle();
  const object* player = object_from_handle(handle);
  const object* centre = object_from_handle(g_area.centre);
  if (!player || !centre) return;
  // A countdown freed by someone else (the scripts' timers reset) is none.
  if (g_area.countdown >= 0 && !script_timer_at(g_area.countdown)) g_area.countdown = -1;
  if (player_inside(*player, *centre)) {
    if (!(g_area.flags & CRITICAL_AREA_INSIDE)) entered();
    g_area.flags |= CRITICAL_AREA_INSIDE;
    return;
  }
  g_area.flags &= ~CRITICAL_AREA_INSIDE;
  outside(*mission, handle);
}

void critical_area_reset() {
  clear_area();
  g_area.warning.value = -1;
}

bool critical_area_save(cfile* file) {
  return cf_write_int(static_cast<int32_t>(g_area.centre), file) && cf_write_float(g_area.radius, file) &&
         cf_write_int(static_cast<int32_t>(g_area.flags), file) && cf_write_int(g_area.countdown, file);
}

// The script timers load with the script state (section 3), before this section: a countdown
// handle is checked against the pool's range and against the timers in use here, where it is read.
bool critical_area_load(cfile* file) {
  const object_handle centre = static_cast<object_handle>(cf_read_int(file));
  const float radius = cf_read_float(file);
  const uint32_t flags = static_cast<uint32_t>(cf_read_int(file));
  const int32_t countdown = cf_read_int(file);
  if (cf_get_error(file) != 0) return msg_set("saved critical area is cut short"), false;
  if (!(radius >= 0.0f) || !std::isfinite(radius))
    return msg_set("saved critical area: radius %g is not a distance", static_cast<double>(radius)), false;
  if (flags & ~CRITICAL_AREA_FLAGS) return msg_set("saved critical area: unknown flags 0x%x", flags), false;
  if (countdown != -1 && (countdown < 0 || countdown >= SCRIPT_TIMER_COUNT))
    return msg_set("saved critical area: countdown %d is outside the script timers (0..%d)", countdown,
                   SCRIPT_TIMER_COUNT - 1),
           false;
  if (countdown != -1 && !script_timer_at(countdown))
    return msg_set("saved critical area: countdown %d is not a script timer in use", countdown), false;
  g_area.centre = centre;
  g_area.radius = radius;
  g_area.flags = flags;
  g_area.countdown = countdown;
  g_area.warning.value = -1;
  return true;
}
