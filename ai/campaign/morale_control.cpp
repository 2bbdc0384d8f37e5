/*
 * Keeps the morale and control values of the districts in step with play and reports each real
 * change to the HUD, the metrics and the mission scripts. Killings, destroyed propaganda and the
 * player's death are turned into amounts and end in morale_change; control has its own path with
 * other rounding. Both paths scale by difficulty, clamp against the district's maximum, write
 * through the district setters and then announce the fractions before and after. They share one
 * meter window, so a morale change can hold back the display of a control change in another
 * district. Script-set temporary morale and the offset affect only what the player's current
 * morale reads as, never the district records.
 */
#include "ai/campaign/morale_control.h"

#include <algorithm>
#include <cmath>

#include "ai/campaign/campaign_services.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner_types.h"
#include "app/difficulty.h"
#include "app/gameflow.h"
#include "app/metrics.h"
#include "app/telemetry.h"
#include "app/tweak.h"
#include "base/clock.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/object.h"
#include "world/script_event_ids.h"
#include "world/territories.h"

namespace {

// Difficulty items of the morale and control changes.
constexpr int DIFFICULTY_MORALE_BOOSTS = 19;
constexpr int DIFFICULTY_MORALE_PENALTIES = 20;
constexpr int DIFFICULTY_CONTROL = 22;
// Human flags (word 0) the killing rules read.
constexpr uint32_t HUMAN_F0_RAID_MEMBER = 0x2000 | 0x4000;
// Activity types of the raids and the house arrest.
constexpr int ACTIVITY_DEFENSIVE_RAID = 8;
constexpr int ACTIVITY_OFFENSIVE_RAID = 9;
constexpr int ACTIVITY_HOUSE_ARREST = 10;
constexpr int32_t MISSION_FLAGS_NO_MORALE = 4;
constexpr int32_t TIP_MORALE_DELAY_MS = 500;
constexpr int32_t TIP_CONTROL_DELAY_MS = 1500;
constexpr int32_t TIP_DEATH_DELAY_MS = 1000;
// Compared with the district's control value itself, not with its ratio to the maximum.
constexpr float CONTROL_TIP_BELOW = 200.0f;
constexpr const char* SKULL_ICON = "ui_hud_weapon_icon_sm_skull";

morale_world_state g_morale;
morale_tweaks g_tweaks;

const district_info* record_of(uint32_t district) { return district_record(district); }

uint32_t resolve(uint32_t district) { return district == DISTRICT_NONE ? player_district() : district; }

bool single_or_party() { return !game_is_multiplayer(); }

// Eleven values: the run's counters, the game clock, the new value, the player's context,
// liberation, territory and difficulty, and the player's position.
void log_change(int event, int32_t value) {
  const metrics_run_state& run = metrics_run_state_current;
  const int64_t now = timer_get_time(1000);
  const uint32_t run_id = run.run_id;
  const uint32_t since_start = static_cast<uint32_t>(now - run.run_start_ms);
  const uint32_t since_load = static_cast<uint32_t>(now - run.game_loaded_ms);
  const uint32_t clock = game_clock_ms();
  const uint32_t context = telemetry_player_context();
  const uint8_t liberation = telemetry_liberation_percent();
  const uint8_t territory = telemetry_territory_difficulty();
  const player* p = local_player_get();
  const float x = p ? p->position.x : 0.0f, y = p ? p->position.y : 0.0f, z = p ? p->position.z : 0.0f;
  // The three arrays run in parallel: entry 4 is the signed new value, entries 6 and 7 are the
  // single-byte percentages and entries 8 to 10 the position. A value added or moved in one must
  // be added or moved in all, and the locals must live until the record is written.
  const void* values[MORALE_METRICS_VALUES] = {&run_id,     &since_start, &since_load, &clock, &value, &context,
                                               &liberation, &territory,   &x,          &y,     &z};
  constexpr uint8_t WIDTHS[MORALE_METRICS_VALUES] = {4, 4, 4, 4, 4, 4, 1, 1, 4, 4, 4};
  constexpr uint8_t FLAGS[MORALE_METRICS_VALUES] = {
      0, 0, 0, 0, METRICS_VALUE_SIGNED, 0, 0, 0, METRICS_VALUE_FLOAT, METRICS_VALUE_FLOAT, METRICS_VALUE_FLOAT};
  const int handle = log_record_event(event, MORALE_METRICS_VALUES, values, WIDTHS, FLAGS);
  if (handle >= 0) log_close_record(handle);
}

// The meter shows one district's changes for five seconds at a time; true when it showed.
bool meter_allows(uint32_t district) {
  // A window belongs to the district that opened it and is not extended by later changes. If
  // district A opens it at 0 ms, a change in B at 3000 ms is refused, while one in B at 6000 ms
  // opens a new window for B. Asking can therefore change the state, so callers ask once per
  // change.
  if (!timestamp_valid(g_morale.meter_time) || timestamp_elapsed(g_morale.meter_time)) {
    g_morale.meter_district = district;
    timestamp_set(g_morale.meter_time, MORALE_METER_MS);
    return true;
  }
  return district == g_morale.meter_district;
}

void meter_show(uint32_t district, float new_fraction, float old_fraction, float amount) {
  if (meter_allows(district)) interface_services_get().hud_morale_meter(district, new_fraction, old_fraction, amount);
}

float scaled_morale(float amount) {
  const float scaled =
      amount * difficulty_value(amount < 0.0f ? DIFFICULTY_MORALE_PENALTIES : DIFFICULTY_MORALE_BOOSTS);
  // Cuts toward zero but never down to nothing: 2.7 becomes 2, and -0.6 becomes -1 instead of 0,
  // so a small penalty is still felt.
  float whole = std::trunc(scaled);
  if (std::fabs(whole) < 1.0f) whole = scaled < 0.0f ? -1.0f : 1.0f;
  return whole;
}

float distance_to_player(const human* h) {
  const player* p = local_player_get();
  // Without a local player the distance is 0, which counts as near in viz_killed.
  return p ? std::sqrt(vector3_distance_squared(p->position, h->position)) : 0.0f;
}

void player_killed(human* victim) {
  const uint32_t here = player_district();
  // Tested before the team, so a hostage is handled here whatever side he is on. While the house
  // arrest runs, his death costs nothing through this path.
  if (victim->human_flags[0] & HUMAN_F0_HOSTAGE) {
    if (!activity_services_get().activity_type_running(ACTIVITY_HOUSE_ARREST))
      morale_change(-HOUSE_ARREST_BETRAYAL_MORALE, here, "HM_TRUST_BETRAYED", SKULL_ICON);
  } else if (victim->team == TEAM_CIVILIAN) {
    // The tweak carries its own sign and is passed on unchanged. At its default of 0 the message
    // still appears but morale stays as it is.
    morale_change(g_tweaks.player_killed_civilian, here, "HM_TRUST_BETRAYED", SKULL_ICON);
    interface_services_get().tool_tip_request("Civilian_Death", TIP_DEATH_DELAY_MS);
  } else if (victim->team == TEAM_KORID) {
    // Either of the two raid bits is enough.
    const bool raid = (victim->human_flags[0] & HUMAN_F0_RAID_MEMBER) != 0;
    morale_change(raid ? g_tweaks.player_killed_korid_raid : g_tweaks.player_killed_korid, here, "HM_TRUST_BETRAYED",
                  SKULL_ICON);
  }
}

void viz_killed(human* victim) {
  // During a raid of either kind these deaths cost no morale and bring no tip.
  if (activity_services_get().activity_type_running(ACTIVITY_OFFENSIVE_RAID) ||
      activity_services_get().activity_type_running(ACTIVITY_DEFENSIVE_RAID))
    return;
  // The limit itself is already too far: with the default of 30, a death at 29.9 counts and one at
  // 30 does not.
  if (distance_to_player(victim) >= g_tweaks.max_morale_lost_dist) return;
  const uint32_t here = player_district();
  if (victim->team == TEAM_CIVILIAN) {
    morale_change(g_tweaks.viz_killed_civilian, here, "HM_CIVILIAN_KILLED", SKULL_ICON);
    interface_services_get().tool_tip_request("Civilian_Death", TIP_DEATH_DELAY_MS);
  } else if (victim->team == TEAM_KORID) {
    morale_change(g_tweaks.viz_killed_korid, here, "HM_KORRID_KILLED", SKULL_ICON);
  }
}

}  // namespace

bool morale_tweaks_register() {
  morale_tweaks& t = g_tweaks;
  // Static, so the table remains in place after the function returns. The entries point into
  // g_tweaks, the same object morale_tweaks_get hands out, so the killing rules read the current
  // values each time.
  static const tweak_variable variables[] = {
      tweak_of("Player_killed_civilian_morale_delta", &t.player_killed_civilian),
      tweak_of("Player_killed_korid_morale_delta", &t.player_killed_korid),
      tweak_of("Player_killed_korid_raid_morale_delta", &t.player_killed_korid_raid),
      tweak_of("VIZ_killed_civilian_morale_delta", &t.viz_killed_civilian),
      tweak_of("VIZ_killed_korid_morale_delta", &t.viz_killed_korid),
      tweak_of("Propaganda_destroyed_morale_delta", &t.propaganda_destroyed),
      tweak_of("Max_morale_lost_dist", &t.max_morale_lost_dist),
  };
  tweaks_register(variables);
  return true;
}

morale_tweaks& morale_tweaks_get() { return g_tweaks; }

void morale_world_reset() { g_morale = morale_world_state{}; }
const morale_world_state& morale_world_state_get() { return g_morale; }

float morale_base(uint32_t district) {
  if (district_morale_disabled()) return 0.0f;
  const district_info* d = record_of(resolve(district));
  if (!d) return 0.0f;
  // Outside multiplayer the cheat answers with the maximum and leaves the record alone; the stored
  // morale is seen again once it is off.
  if (cheat_is_on(CHEAT_MAX_MORALE) && single_or_party()) return d->morale_max;
  return d->morale;
}

// The value for the player's district, or the temporary one while its switch is on; the offset is
// added to either before clamping. With a temporary morale of 900, an offset of 200 and a maximum
// of 1000, the answer is 1000.
float morale_get() {
  if (g_morale.temporary_morale_active)
    return std::clamp(g_morale.temporary_morale + g_morale.morale_offset, 0.0f, g_morale.temporary_morale_max);
  const district_info* d = record_of(player_district());
  if (!d) return 0.0f;
  // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
  // its bounds are reversed.
  return std::clamp(morale_base(DISTRICT_NONE) + g_morale.morale_offset, 0.0f, std::max(d->morale_max, 0.0f));
}

float morale_current_fraction() {
  // Must pick the same maximum that morale_get clamps to, or the fraction could leave 0 to 1.
  float max = g_morale.temporary_morale_max;
  if (!g_morale.temporary_morale_active) {
    const district_info* d = record_of(player_district());
    max = d ? d->morale_max : 0.0f;
  }
  return max > 0.0f ? morale_get() / max : 0.0f;
}

// Reads the district's own morale, without the offset or the temporary value, so it can differ
// from morale_current_fraction for the same district.
float district_morale_fraction(uint32_t district) {
  const district_info* d = record_of(resolve(district));
  return d && d->morale_max > 0.0f ? morale_base(district) / d->morale_max : 0.0f;
}

void morale_change(float amount, uint32_t district, const char* message, const char* icon) {
  if (district_morale_disabled()) return;
  // Shown before the amount is looked at, so a message appears even when the amount is 0 or the
  // district has no record.
  if (message) interface_services_get().hud_message(message, icon);
  const uint32_t d = resolve(district);
  const district_info* record = record_of(d);
  if (amount == 0.0f || !record) return;
  const float s = scaled_morale(amount);
  const float base = morale_base(d);
  // Holds what can really be applied: at 95 of 100 a scaled gain of 10 gives a delta of 5. The
  // meter is still handed the full 10, so the player sees the size of the event.
  const float delta = std::clamp(base + s, 0.0f, std::max(record->morale_max, 0.0f)) - base;
  const float old_fraction = district_morale_fraction(d);
  // Already at the limit: the meter shows the attempt with equal fractions, but nothing is logged
  // and no script event fires.
  if (delta == 0.0f) {
    meter_show(d, old_fraction, old_fraction, s);
    return;
  }
  district_set_morale(d, base + delta);
  // Has to follow the setter, as old_fraction has to precede it; the script event and the meter
  // need both sides of the change.
  const float new_fraction = district_morale_fraction(d);
  log_change(METRICS_EVENT_MORALE, static_cast<int32_t>(std::lround(record->morale)));
  script_services_get().script_event_values(
      delta > 0.0f ? SCRIPT_EVENT_CIVILIAN_MORALE_RAISED : SCRIPT_EVENT_CIVILIAN_MORALE_LOWERED, old_fraction,
      new_fraction);
  if (delta > 0.0f && !interface_services_get().tool_tip_is_active("Korrid_Action_Complete") && !game_is_party_mode())
    interface_services_get().tool_tip_request("Morale", TIP_MORALE_DELAY_MS);
  meter_show(d, new_fraction, old_fraction, s);
}

void temporary_morale_start() { g_morale.temporary_morale_active = true; }

void temporary_morale_end() { g_morale.temporary_morale_active = false; }

void temporary_morale_set(float value) {
  if (g_morale.temporary_morale_active)
    g_morale.temporary_morale = std::clamp(value, 0.0f, g_morale.temporary_morale_max);
}

void morale_offset_set(float value) { g_morale.morale_offset = value; }

float viz_control_get(uint32_t district) {
  const district_info* d = record_of(resolve(district));
  return d ? d->control : 0.0f;
}

float viz_control_max_get(uint32_t district) {
  const district_info* d = record_of(resolve(district));
  return d ? d->control_max : 0.0f;
}

int32_t viz_control_whole(uint32_t district) {
  const float control = viz_control_get(district);
  // A trace of control shows as 1, so 0 on the display means that nothing is held: 0.3 gives 1,
  // while 7.9 gives 7.
  if (control > 0.0f && control < 1.0f) return 1;
  return static_cast<int32_t>(std::floor(control));
}

float territory_viz_control_ratio() {
  float control = 0.0f, max = 0.0f;
  for (int i = 0; i < district_count(); ++i) {
    if (const district_info* d = record_of(district_at(i))) {
      control += d->control;
      max += d->control_max;
    }
  }
  // Every maximum 0: nothing is held (the plain ratio would divide by zero).
  return max > 0.0f ? control / max : 0.0f;
}

void viz_control_change(float amount, uint32_t district, const char* message, const char* icon) {
  if (game_is_multiplayer() || game_is_party_mode() || amount == 0.0f) return;
  // Rounded to the nearest whole number with no minimum, unlike morale: 0.5 at a factor of 0.8 is
  // 0.4 and becomes 0, which ends in the display-only branch below.
  const float s = std::round(amount * difficulty_value(DIFFICULTY_CONTROL));
  const uint32_t d = resolve(district);
  const district_info* record = record_of(d);
  if (!record) return;
  // Copied before the setter runs, because the delta is measured from the old value. The tip test
  // further down reads the record afresh.
  const float control = record->control;
  const float delta = std::clamp(control + s, 0.0f, std::max(record->control_max, 0.0f)) - control;
  const int32_t shown = static_cast<int32_t>(s);
  // Nothing to apply: the display still gets the rounded amount with a ratio change of 0, but the
  // message, the log and the script event are left out.
  if (delta == 0.0f) {
    interface_services_get().hud_control_display(viz_control_whole(d), district_viz_control_ratio(d), shown, 0.0f, d);
    return;
  }
  const float old_ratio = district_viz_control_ratio(d);
  if (message) interface_services_get().hud_message(message, icon);
  district_set_viz_control(d, control + delta);
  const float new_ratio = district_viz_control_ratio(d);
  // Logged as a whole percentage of the district's maximum, so a ratio of 0.42 is recorded as 42;
  // the morale record holds the morale value itself.
  log_change(METRICS_EVENT_CONTROL, static_cast<int32_t>(std::lround(new_ratio * 100.0f)));
  script_services_get().script_event_values(SCRIPT_EVENT_VIZ_CONTROL_CHANGED, old_ratio, new_ratio);
  // Only the tip and the display are held back here. The control value, the log and the script
  // event have already gone through.
  if (!meter_allows(d)) return;
  if (record->control < CONTROL_TIP_BELOW && !interface_services_get().tool_tip_is_active("Korrid_Action_Complete"))
    interface_services_get().tool_tip_request("VIZ_Control", TIP_CONTROL_DELAY_MS);
  interface_services_get().hud_control_display(viz_control_whole(d), new_ratio, shown, new_ratio - old_ratio, d);
}

void morale_note_killing(human* victim, human* killer) {
  if (game_is_multiplayer() || !victim || !killer || object_is_player(victim)) return;
  if (script_services_get().current_mission_flags() == MISSION_FLAGS_NO_MORALE) return;
  // A victim driving a fodder vehicle at the player counts for nothing.
  const npc* n = npc_from_handle(victim->handle);
  // A victim that is no NPC, or has no AI or current plan, gives null here and is judged by the
  // ordinary rules.
  const ai_planner_state* plan = n && n->ai_info ? &n->ai_info->planner : nullptr;
  if (plan && plan->plan && plan->plan->action == ai_row_action("fodder_action")) return;
  // The player is tested before the team, so a player's killing never falls under the VIZ rules.
  // Killers of other teams change nothing.
  if (object_is_player(killer)) {
    player_killed(victim);
  } else if (killer->team == TEAM_VIZ) {
    viz_killed(victim);
  }
}

void morale_propaganda_destroyed() {
  audio_services_get().foley_play("Propeganda");
  morale_change(g_tweaks.propaganda_destroyed, DISTRICT_NONE, "HM_PROPAGANDA_DESTROYED",
                "ui_hud_diversion_icon_propaganda");
}

void morale_player_died() {
  if (script_services_get().mission_running()) return;
  // A death the current activity took as its failure costs no morale.
  if (activity_services_get().activity_excuses_death()) return;
  // The amount already comes from the difficulty, and morale_change then applies its penalty or
  // boost factor to it as well.
  morale_change(difficulty_value(DIFFICULTY_MORALE_PLAYER_DEATH), DISTRICT_NONE, nullptr, nullptr);
}
