/*
 * Turns gains, contacts and elapsed time into one clamped alert value, and that value into a
 * level. Each tick sums queued gain, contact growth and two decays into a net change; unless
 * something holds the alert, the change goes through alert_value_set, which clamps it, empties the
 * queue and walks the level against the table's bands. alert_level_set then records and announces
 * a change, and a return to green wipes the traces and opens a short grace. Outside callers queue
 * gain, set the value at once or move the floor and cap. alert_world_reset copies floor and cap
 * from the tables, so it belongs after the table load.
 */
#include "ai/campaign/alert_level.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/ai_world_queries.h"
#include "ai/campaign/alert_events.h"
#include "ai/campaign/campaign_services.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "app/gameflow.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/xtbl.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "weapons/projectile.h"
#include "world/level_objects/orders.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr const char* LEVEL_NAMES[ALERT_LEVEL_COUNT] = {"green", "yellow", "orange", "red"};
// Green has no min or max element: read_level skips a null name, so both stay 0 for it.
constexpr const char* MIN_NAMES[ALERT_LEVEL_COUNT] = {nullptr, "SolidYellowMin", "SolidOrangeMin", "SolidRedMin"};
constexpr const char* MAX_NAMES[ALERT_LEVEL_COUNT] = {nullptr, "SolidYellowMax", "SolidOrangeMax", "SolidRedMax"};
constexpr const char* DECAY_NAMES[ALERT_LEVEL_COUNT] = {"DecayRateGreen", "DecayRateYellow", "DecayRateOrange",
                                                        "DecayRateRed"};
// The vehicle subtype whose riders keep the alert from falling, as a tank's do.
constexpr uint8_t VEHICLE_SUBTYPE_HELD_ALERT = 6;
// The running mission's flags word that keeps the alert quiet (no tool tip).
constexpr int32_t MISSION_FLAGS_QUIET = 4;

// Levels and settings sit in one copyable value, so a table read can fill a copy and take its
// place in one assignment.
struct alert_tables {
  alert_level_info levels[ALERT_LEVEL_COUNT];
  alert_settings settings;

  alert_tables() {
    for (int i = 0; i < ALERT_LEVEL_COUNT; ++i) {
      levels[i].level = i;
      levels[i].min_name = MIN_NAMES[i];
      levels[i].max_name = MAX_NAMES[i];
      levels[i].decay_name = DECAY_NAMES[i];
    }
  }
};

alert_tables g_tables;
// The struct's own default cap of 0 would press every positive value down to 0; FLT_MAX leaves the
// value unbounded until a table or a world reset supplies the cap.
alert_state g_state = [] {
  alert_state s;
  s.cap_value = FLT_MAX;
  return s;
}();

bool level_valid(int level) { return level >= 0 && level < ALERT_LEVEL_COUNT; }

// Reads one level's three values; a named element that is missing ends the level.
void read_level(alert_level_info& info, const xml_node* data) {
  // Cleared first because the record is a copy of the levels in use: an element missing from the
  // new table must not leave the old number behind.
  info.min = info.max = info.lower = info.upper = 0.0f;
  info.decay_rate = 0.0f;
  const char* names[3] = {info.min_name, info.max_name, info.decay_name};
  float* values[3] = {&info.min, &info.max, &info.decay_rate};
  for (int i = 0; i < 3; ++i) {
    if (!names[i]) continue;
    // A yellow band with a min of 20 but no max element ends with max 0, and its decay rate, never
    // looked up, becomes 1 below.
    if (!xtbl_find(data, names[i])) break;
    if (!xtbl_read_float(values[i], data, names[i])) *values[i] = 0.0f;
  }
  // Raises a missing, zero or negative rate to one point per second, so elapsed time lowers the
  // value at every level.
  info.decay_rate = std::max(info.decay_rate, 1.0f);
}

// Builds the hysteresis from the neighbours' bands. With yellow 20..40 and orange 60..80, yellow's
// upper is 60 and orange's lower is 40: a rising value turns orange at 60 but must drop to 40 to
// turn yellow again. Yellow's lower is green's max, 0, so yellow ends only when the value is used
// up.
void derive_bounds(alert_level_info* levels) {
  for (int i = 0; i < ALERT_LEVEL_COUNT; ++i) {
    levels[i].lower = i == 0 ? 0.0f : levels[i - 1].max;
    levels[i].upper = i + 1 < ALERT_LEVEL_COUNT ? levels[i + 1].min : levels[i].max;
  }
}

// A float element with the default taken when present but unparsable; false when missing.
bool read_setting(float* out, const xml_node* data, const char* name, float fallback) {
  if (!xtbl_find(data, name)) return false;
  if (!xtbl_read_float(out, data, name)) *out = fallback;
  return true;
}

// Reads in a fixed order and stops at the first missing element; the settings after it keep what
// they held before this read.
void read_settings(alert_settings& s, const xml_node* data) {
  if (!read_setting(&s.contact_grow_rate, data, "ContactGrowRate", 1.0f)) return;
  if (!read_setting(&s.structure_damage_threshold, data, "structure_damage_threshold", 0.0f)) return;
  s.structure_damage_threshold = std::clamp(s.structure_damage_threshold, 0.0f, 1.0f);
  if (!read_setting(&s.max_decay_multiplier, data, "MaxDecayMultiplier", 1.0f)) return;
  if (!read_setting(&s.decay_ramp_period, data, "decay_ramp_period", 20.0f)) return;
  if (!xtbl_find(data, "decay_start_period")) return;
  int32_t seconds = 0;
  if (!xtbl_read_int(&seconds, data, "decay_start_period")) seconds = 0;
  // The table gives seconds: 20 becomes 20000 ms, and a negative number becomes no wait at all.
  s.decay_start_ms = std::max(seconds, 0) * 1000;
  const char* lha[4] = {"LHA_Min_Decay_Distance", "LHA_Max_Decay_Distance", "LHA_Minimum_Decay", "LHA_Maximum_Decay"};
  // The four values count as a group: all must be present before one of them is written.
  for (const char* name : lha)
    if (!xtbl_find(data, name)) return;
  float* out[4] = {&s.lha_min_decay_distance, &s.lha_max_decay_distance, &s.lha_minimum_decay, &s.lha_maximum_decay};
  for (int i = 0; i < 4; ++i) read_setting(out[i], data, lha[i], 0.0f);
}

// Bands that overlap make the level walk step up and down for ever: refused.
bool bands_ordered(const alert_level_info* levels, const char* label) {
  // Starts at yellow because green has no band of its own to read. Equality is refused too: with
  // yellow's max and orange's min both 60, a value of 60 would step up from yellow and straight
  // back down from orange.
  for (int i = 1; i + 1 < ALERT_LEVEL_COUNT; ++i) {
    if (levels[i].max >= levels[i + 1].min) {
      msg_set("The alert level table \"%s\": the %s band's max (%g) is not below the %s band's min (%g)", label,
              LEVEL_NAMES[i], levels[i].max, LEVEL_NAMES[i + 1], levels[i + 1].min);
      return false;
    }
  }
  return true;
}

// Tests that the time is set, not that it still runs. alert_update clears it once elapsed, so the
// grace lasts until the first update after its 500 ms.
bool grace_running() { return timestamp_valid(g_state.grace_time); }

void clear_witnesses() {
  g_state.witness_count = 0;
  g_state.witness_time = timestamp{};
}

void green_reset() {
  clear_witnesses();
  g_state.last_hostile_position = vector3{};
  g_state.last_hostile_valid = false;
  // Noticed projectiles (a mine found) are forgotten with the alert.
  projectile* const* live = projectiles_live();
  for (int i = 0; live && i < PROJECTILE_POOL_SIZE; ++i)
    if (live[i] && (live[i]->pflags & PROJECTILE_F_ALERT_NOTICED)) live[i]->pflags |= PROJECTILE_F_ALERT_FORGOTTEN;
  orders_drop_alert_orders();
  timestamp_set(g_state.grace_time, ALERT_GRACE_MS);
}

float clamp_to_bounds(float v) {
  // The cap is tested last, so it wins if the floor should ever lie above it.
  if (v < g_state.floor_value) v = g_state.floor_value;
  return v >= g_state.cap_value ? g_state.cap_value : v;
}

// A VIZ-side character in contact with the player: alive, engaging the player now (his first
// contact entry; one who only remembers him, as while searching, does not count), targeting a
// human that exists, and free to engage that target (its engage test answers 0).
int contact_count() {
  if (!local_player_get()) return 0;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  int count = 0;
  for (int i = 0; w.objects && i < list.count; ++i) {
    npc* n = ai_npc_of(w.objects[list.items[i]]);
    if (!n || n->is_dead() || !n->ai_info || !alert_team_on_viz_side(n->team)) continue;
    if (!ai_has_player_first_contact(n->ai_info)) continue;
    ai_awareness* a = &n->ai_info->awareness;
    const human* target = ai_target_human(a);
    if (target && !(target->flags_b & OBJECT_B_NOT_VALID) && ai_engage_block_reason(a, target) == 0) ++count;
  }
  return count;
}

// A fixed amount per tick, not scaled by elapsed time and not held back by the decay wait. With
// the built-in settings a player 20 m from the last hostile position loses nothing, at 100 m 10
// points and at 200 m 50.
float distance_decay(const player* p) {
  if (g_state.level < 1 || !g_state.last_hostile_valid || !p) return 0.0f;
  const alert_settings& s = g_tables.settings;
  const float d = std::sqrt(vector3_distance_squared(p->position, g_state.last_hostile_position));
  if (d < s.lha_min_decay_distance) return 0.0f;
  return d < s.lha_max_decay_distance ? s.lha_minimum_decay : s.lha_maximum_decay;
}

float decay_of(int32_t dt) {
  // The start time lies in the future while the wait runs, and until then time takes nothing off.
  if (!timestamp_elapsed(g_state.decay_start_time)) return 0.0f;
  const alert_settings& s = g_tables.settings;
  const float since = static_cast<float>(timestamp_time_since(g_state.decay_start_time)) / 1000.0f;
  // With a multiplier of 4 and a ramp of 20 s, 10 s after the start gives 4 * 10 / 20 = 2; the
  // clamp below holds the first 5 s at 1 and everything past 20 s at 4. A period of 0 skips the
  // division and uses the full multiplier at once.
  float f = s.decay_ramp_period > 0.0f ? s.max_decay_multiplier * since / s.decay_ramp_period : s.max_decay_multiplier;
  // std::clamp needs an upper bound that is not below the lower one, hence the inner max for a
  // table multiplier under 1.
  f = std::clamp(f, 1.0f, std::max(s.max_decay_multiplier, 1.0f));
  return static_cast<float>(dt) / 1000.0f * g_tables.levels[std::clamp(g_state.level, 0, 3)].decay_rate * f;
}

// The player in a restricted area, or riding a tank or a vehicle of subtype 6: the alert does
// not fall.
bool player_holds_alert(const player* p) {
  if (campaign_services_get().player_in_restricted_area()) return true;
  const vehicle* v = p ? vehicle_from_handle(p->vehicle_handle) : nullptr;
  return v && ((v->info && vehicle_is_tank(v->info)) || v->subtype == VEHICLE_SUBTYPE_HELD_ALERT);
}

// The order of the tests decides what survives: held activities drop gains and losses alike, a
// player who holds the alert cancels only a loss, and the ratchet lets only rises through. A
// change dropped here is not made up later, because alert_update empties the queue afterwards.
void apply_net_change(float net, const player* p) {
  if (activity_services_get().activities_hold_alert()) return;
  if (net < 0.0f && player_holds_alert(p)) net = 0.0f;
  if (net < 0.0f && activity_services_get().activity_ratchet_alert()) return;
  if (net != 0.0f) alert_value_set(g_state.value + net);
}

void update_witnesses() {
  // A set witness time doubles as the sign that witnesses are pending.
  if (!timestamp_valid(g_state.witness_time)) return;
  if (g_state.level != 0) {
    clear_witnesses();
    return;
  }
  int kept = 0;
  for (int i = 0; i < g_state.witness_count; ++i) {
    // Packs the living witnesses to the front in place. If none is left before the delay ends, the
    // timer is cleared and no alert follows.
    human* h = human_from_handle(g_state.witnesses[i]);
    if (h && !h->is_dead()) g_state.witnesses[kept++] = g_state.witnesses[i];
  }
  g_state.witness_count = kept;
  if (kept == 0) {
    g_state.witness_time = timestamp{};
  } else if (timestamp_elapsed(g_state.witness_time)) {
    // Still subject to the cap: while the cap keeps the level green, the witnesses stay listed and
    // this is tried again on the next tick.
    alert_value_set(g_tables.levels[1].min);
  }
}

}  // namespace

bool alert_level_table_read(const xml_node* table, const char* label) {
  const xml_node* data = xtbl_find(table, "GameStateData");
  if (!data) return true;
  // Everything is read into a copy, so a refused table leaves the levels and settings in use
  // untouched.
  alert_tables read = g_tables;
  for (alert_level_info& info : read.levels) read_level(info, data);
  derive_bounds(read.levels);
  if (!bands_ordered(read.levels, label)) return false;
  read_settings(read.settings, data);
  g_tables = read;
  g_state.cap_value = g_tables.levels[3].max;
  return true;
}

bool alert_level_table_load() {
  const profile_zone zone("alert_level_table_load");
  bool failed = false;
  xml_node* parsed = gameplay_table_open(ALERT_LEVEL_TABLE, -1, false, &failed);
  if (!parsed) return !failed;
  const bool ok = alert_level_table_read(parsed, ALERT_LEVEL_TABLE);
  xtbl_close(parsed);
  return ok;
}

bool alert_level_table_register() { return table_check_register(ALERT_LEVEL_TABLE, alert_level_table_read); }

void alert_level_reset_tables() {
  g_tables = alert_tables{};
  g_state = alert_state{};
  g_state.cap_value = FLT_MAX;
}

// The clamp makes a level below 0 answer with green's record and one above 3 with red's, instead
// of reading past the array.
const alert_level_info& alert_level_info_get(int level) { return g_tables.levels[std::clamp(level, 0, 3)]; }
alert_level_info& alert_level_info_edit(int level) { return g_tables.levels[std::clamp(level, 0, 3)]; }
const alert_settings& alert_settings_get() { return g_tables.settings; }
const alert_state& alert_state_get() { return g_state; }
alert_state& alert_state_edit() { return g_state; }

// Writes the state directly rather than through alert_level_set, so no sound, event or grace comes
// of it. The last hostile position is the one thing carried over. The tick time becomes now, which
// puts the first full tick one second later.
void alert_world_reset() {
  const profile_zone zone("alert_world_reset");
  const bool hostile_valid = g_state.last_hostile_valid;
  const vector3 hostile = g_state.last_hostile_position;
  g_state = alert_state{};
  timestamp_set(g_state.tick_time, 0);
  timestamp_set(g_state.level_changed_time, 0);
  timestamp_set(g_state.decay_start_time, 0);
  g_state.floor_value = g_tables.levels[0].min;
  g_state.cap_value = g_tables.levels[3].max;
  g_state.last_hostile_valid = hostile_valid;
  g_state.last_hostile_position = hostile;
}

// Moves one level per pass until the value fits. With yellow 20..40, orange 60..80 and red
// 90..100, a value of 95 climbs from green in three moves and settles on the fourth pass, the most
// that ordered bands need. A value of 50 gives yellow when coming from green but stays orange when
// coming from orange, whose lower is 40.
int alert_level_walk(int from, float value) {
  if (from < 0) return 0;
  int n = from;
  for (int step = 0; step < ALERT_WALK_STEPS_MAX; ++step) {
    if (n >= ALERT_LEVEL_COUNT) return 3;
    const alert_level_info& info = g_tables.levels[n];
    if (value <= info.lower && n > 0) {
      --n;
    } else if (value <= info.lower) {
      // Red has no level above it, so the next test accepts any value there that is above its
      // lower bound.
      return 0;
    } else if (value < info.upper || n == 3) {
      return n;
    } else {
      ++n;
    }
  }
  return std::clamp(n, 0, 3);
}

// Changes the level only, not the value: the next alert_level_update walks from here and may move
// it back. An invalid or unchanged level returns before any announcement.
void alert_level_set(int level) {
  if (!level_valid(level) || level == g_state.level) return;
  const int old = g_state.level;
  campaign_services& services = campaign_services_get();
  audio_services_get().foley_play(level == 3 ? "Alert_changed_to_red" : "Alert_changed");
  // The state is written before the events go out, so a listener that asks for the level gets the
  // new one.
  g_state.previous_level = old;
  g_state.level = level;
  g_state.highest_level = std::max(g_state.highest_level, level);
  timestamp_set(g_state.level_changed_time, 0);
  // Asked for on each change to a level other than green, so a fall from red to orange requests
  // the tip as well.
  if (game_is_plain_single_player() && script_services_get().current_mission_flags() != MISSION_FLAGS_QUIET &&
      !services.player_in_safehouse() && level != 0)
    interface_services_get().tool_tip_request("Yellow_Alert", 0);
  // The scripts hear the two levels as integers; the notices keep them as the morale's values.
  campaign_notice_event(SCRIPT_EVENT_ALERT_LEVEL_CHANGED, static_cast<float>(level), static_cast<float>(old));
  const script_event_record record =
      script_event_of(SCRIPT_EVENT_ALERT_LEVEL_CHANGED, static_cast<uint32_t>(level), static_cast<uint32_t>(old));
  script_services_get().raise_record(&record);
  if (level == 0) green_reset();
  if (level > old) {
    // Makes the next tick restart the wait before decay, even if no gain or contact is left by
    // then.
    g_state.decay_restart = true;
    if (old == 0) alert_count_green_kills();
  }
}

void alert_level_update() {
  g_state.value = clamp_to_bounds(g_state.value);
  alert_level_set(alert_level_walk(g_state.level, g_state.value));
}

// Drops the queued gain, so a value that was set is not topped up on the next tick by acts from
// before it.
void alert_value_set(float value) {
  g_state.value = clamp_to_bounds(value);
  g_state.pending_gain = 0.0f;
  alert_level_update();
}

void alert_update() {
  const profile_zone zone("alert_update");
  if (game_is_multiplayer() || game_is_party_mode()) return;
  activity_services_get().korrid_squad_update();
  // Runs on every call, ahead of the one-second gate, so the grace is not stretched to the next
  // tick.
  if (timestamp_elapsed(g_state.grace_time)) g_state.grace_time = timestamp{};
  const int32_t dt = timestamp_time_since(g_state.tick_time);
  if (timestamp_valid(g_state.tick_time) && dt < ALERT_TICK_MS) return;
  timestamp_set(g_state.tick_time, 0);
  const int32_t step = std::max(dt, 0);
  const int contacts = contact_count();
  // Pushes the decay start decay_start_ms ahead, 20 s by default. This has to precede decay_of, or
  // the tick that saw the act would still decay.
  if (g_state.pending_gain > 0.0f || contacts > 0 || g_state.decay_restart) {
    g_state.decay_restart = false;
    timestamp_set(g_state.decay_start_time, g_tables.settings.decay_start_ms);
  }
  const player* p = local_player_get();
  const float decay = decay_of(step);
  // Contacts raise the value only at green: two of them at a rate of 1 over 1000 ms add 2. At
  // higher levels they merely hold off the decay.
  const float contact =
      g_state.level == 0 ? static_cast<float>(contacts) * g_tables.settings.contact_grow_rate * step / 1000.0f : 0.0f;
  apply_net_change(g_state.pending_gain + contact - decay - distance_decay(p), p);
  // Needed besides the clearing in alert_value_set, which is not reached when the net change is
  // zero or dropped.
  g_state.pending_gain = 0.0f;
  // Comes after the net change, so a level already raised in this tick discards the witnesses.
  update_witnesses();
  if (cheat_is_on(CHEAT_ALWAYS_YELLOW_ALERT) && g_state.level == 0) alert_value_set(g_tables.levels[1].min);
  alert_level_update();
}

int alert_level_get() { return std::clamp(g_state.level, 0, 3); }
float alert_value_get() { return g_state.value; }

void alert_value_set_to_level(int level) {
  // The min of a band leads to its level from both sides: with yellow 20..40 and orange 60..80, a
  // value of 60 lifts yellow to orange and, being below red's lower of 80, brings red down to
  // orange. Floor and cap still apply.
  if (level_valid(level)) alert_value_set(g_tables.levels[level].min);
}

// Invalid or reversed levels change nothing. The limits are the outer edges of the bands: levels 1
// to 2 with yellow 20..40 and orange 60..80 keep the value in 20..80, short of red's min and above
// the 0 that would mean green.
void alert_bounds_set(int min_level, int max_level) {
  if (!level_valid(min_level) || !level_valid(max_level) || max_level < min_level) return;
  g_state.floor_level = min_level;
  g_state.floor_value = g_tables.levels[min_level].min;
  g_state.cap_level = max_level;
  g_state.cap_value = g_tables.levels[max_level].max;
  // The value is set only when it lies outside the new bounds, because setting it would throw away
  // the queued gain.
  if (g_state.floor_value > g_state.value) alert_value_set(g_state.floor_value);
  if (g_state.cap_value < g_state.value) alert_value_set(g_state.cap_value);
}

void alert_bounds_reset() {
  g_state.floor_level = 0;
  g_state.floor_value = g_tables.levels[0].min;
  g_state.cap_level = 3;
  g_state.cap_value = g_tables.levels[3].max;
}

int alert_level_from_name(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < ALERT_LEVEL_COUNT; ++i)
    if (strcasecmp(name, LEVEL_NAMES[i]) == 0) return i;
  return -1;
}

// Gives 1 inside the level's band and a fraction in the gaps beside it. For yellow 20..40 with
// orange from 60, a value of 50 gives (50 - 40) / (60 - 40) = 0.5 and a value of 5 gives 5 / 20 =
// 0.25. Each division runs only when the value lies strictly inside its gap, so the divisor is
// above 0.
float alert_level_progress() {
  const alert_level_info& c = g_tables.levels[alert_level_get()];
  const float v = g_state.value;
  float out = 0.0f;
  if (v <= 0.0f) {
    out = 0.0f;
  } else if (v >= c.min && v <= c.max) {
    out = 1.0f;
  } else if (v > c.max) {
    out = v < c.upper ? (v - c.max) / (c.upper - c.max) : 1.0f;
  } else {
    out = v > c.lower ? (v - c.lower) / (c.min - c.lower) : 0.0f;
  }
  return std::clamp(out, 0.0f, 1.0f);
}

void alert_note_hostile_position(const vector3& position) {
  // A late report during the grace must not bring back the position green_reset has just cleared.
  if (grace_running()) return;
  g_state.last_hostile_position = position;
  g_state.last_hostile_valid = true;
}

void alert_add_witness(object_handle character) {
  if (grace_running() || g_state.level != 0) return;
  // Once ten are listed, further witnesses are dropped. The first one starts the timer and later
  // ones do not extend it.
  if (g_state.witness_count < ALERT_WITNESSES_MAX) g_state.witnesses[g_state.witness_count++] = character;
  if (!timestamp_valid(g_state.witness_time)) timestamp_set(g_state.witness_time, ALERT_WITNESS_DELAY_MS);
}

// Matches a VIZ character and one whose team is friendly to the korrids, in either order, and only
// during the grace. The team number is range-checked before the attitude lookup.
bool alert_grace_pair_blocked(const human* a, const human* b) {
  if (!grace_running() || !a || !b) return false;
  const auto korrid_side = [](const human* h) {
    return h->team >= 0 && h->team < TEAM_COUNT && team_get_attitude(h->team, TEAM_KORID) >= ATTITUDE_FRIENDLY;
  };
  return (a->team == TEAM_VIZ && korrid_side(b)) || (b->team == TEAM_VIZ && korrid_side(a));
}

bool alert_grace_running() { return grace_running(); }

// Gain queued here is lost if alert_value_set runs before the next tick.
void alert_pending_gain_add(float gain) { g_state.pending_gain += gain; }
