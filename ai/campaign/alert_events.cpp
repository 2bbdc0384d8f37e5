/*
 * Turns kills, vehicle damage and building damage into pending gain for the alert level. Kills and
 * vehicles are counted at once through a temporary event, while a building keeps a pooled record
 * that damage only updates and alert_structure_pass() counts later. Both ways end in
 * alert_event_damage() or alert_event_destruction(), which pay for the growth from the counted to
 * the current fraction, so damage already committed is not paid for again. Vehicles carry their
 * counted fraction themselves, because their events do not outlive the call.
 */
#include "ai/campaign/alert_events.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

#include "ai/campaign/alert_level.h"
#include "app/difficulty.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/xtbl.h"
#include "characters/human.h"
#include "characters/human_instance.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "weapons/weapon_table.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr const char* KIND_NAMES[ALERT_VALUE_KINDS] = {"Human", "Structure", "Vehicle"};
constexpr int32_t KIND_NUMBERS[ALERT_VALUE_KINDS] = {ALERT_KIND_HUMAN, ALERT_KIND_STRUCTURE, ALERT_KIND_VEHICLE};
constexpr const char* IMPORTANCE_NAMES[3] = {"importance_mul_low", "importance_mul_medium", "importance_mul_high"};

struct alert_value_tables {
  alert_value_info records[ALERT_VALUE_KINDS];
  alert_value_tables() {
    for (int i = 0; i < ALERT_VALUE_KINDS; ++i) {
      records[i].kind = KIND_NUMBERS[i];
      records[i].name = KIND_NAMES[i];
    }
  }
};

alert_value_tables g_values;

void reset_event(void* record) { *static_cast<alert_event*>(record) = alert_event{}; }

locked_pool_of<alert_event, ALERT_STRUCTURES_MAX>& structures() {
  static locked_pool_of<alert_event, ALERT_STRUCTURES_MAX> pool("object pool", reset_event);
  return pool;
}

// `dirty` says that some building may have uncounted growth, and `pass_time` spaces the passes.
// The counts cover all kinds of event, not just buildings, and are cleared along with the rest.
struct structure_pass_state {
  bool dirty = false;
  timestamp pass_time;
  alert_event_counts counts;
};
structure_pass_state g_pass;

float non_negative(float v) { return v < 0.0f ? 0.0f : v; }

// Reads one element's values in order; a missing required element ends the reading.
void read_value_element(alert_value_info& info, const xml_node* element) {
  const int32_t kind = info.kind;
  const char* name = info.name;
  // Back to the defaults first, so when reading stops at a missing element the values after it are
  // the built-in ones, not those of an earlier read. Kind and name are kept because they identify
  // the record.
  info = alert_value_info{};
  info.kind = kind;
  info.name = name;
  for (int i = 0; i < 3; ++i) {
    if (!xtbl_find(element, IMPORTANCE_NAMES[i])) return;
    float v = 0.0f;
    if (!xtbl_read_float(&v, element, IMPORTANCE_NAMES[i])) v = 0.0f;
    // Low, medium and high go to indices 1 to 3, so an importance indexes the array directly;
    // index 0 is not read from the table.
    info.importance_mul[i + 1] = non_negative(v);
  }
  if (!xtbl_find(element, "damage_multiplier")) return;
  float v = 0.0f;
  if (!xtbl_read_float(&v, element, "damage_multiplier")) v = 0.0f;
  info.damage_multiplier = non_negative(v);
  if (!xtbl_find(element, "death_value")) return;
  if (!xtbl_read_float(&v, element, "death_value")) v = 0.0f;
  info.death_value = non_negative(v);
}

alert_value_info* record_named(alert_value_tables& t, const char* name) {
  if (!name) return nullptr;
  for (alert_value_info& info : t.records)
    if (strcasecmp(info.name, name) == 0) return &info;
  return nullptr;
}

bool on_viz_side(int team) { return alert_team_on_viz_side(team); }

float events_factor() { return difficulty_value(DIFFICULTY_ENEMY_ALERT_LEVEL_EVENTS); }

// The object is gone, or as far as the range from the player (no player: the world's origin is
// not asked, the event counts).
bool out_of_range(object_handle handle) {
  const object* obj = object_from_handle(handle);
  if (!obj) return true;
  const player* p = local_player_get();
  return p && vector3_distance_squared(p->position, obj->position) >= ALERT_EVENT_RANGE * ALERT_EVENT_RANGE;
}

// A timer still running is left alone, so repeated events do not push its end further away.
void restart_timer_when_run_out(alert_event& e) {
  if (!timestamp_valid(e.timer.time) || timestamp_elapsed(e.timer.time))
    timestamp_percent_set(e.timer, ALERT_EVENT_PACE_MS);
}

// Marks the growth as paid. Skipping this after a gain would pay for the same damage again on the
// next count.
void commit(alert_event& e) {
  e.counted_fraction = e.now_fraction;
  restart_timer_when_run_out(e);
}

void note_player_position() {
  if (const player* p = local_player_get()) alert_note_hostile_position(p->position);
}

// The difference of two gains, so only new damage counts: with all multipliers at 1, going from
// 0.25 to 0.75 gives 0.5 before the player's vehicle or weapon scales it.
float scaled_growth(const alert_value_info& info, const alert_event& e) {
  return alert_player_scaling(alert_gain_of_fraction(info, e.importance, e.now_fraction) -
                              alert_gain_of_fraction(info, e.importance, e.counted_fraction));
}

void count_event(const alert_event& e, bool destruction) {
  alert_event_counts& c = g_pass.counts;
  if (e.kind == ALERT_KIND_HUMAN) ++c.kills;
  if (e.kind == ALERT_KIND_STRUCTURE) ++(destruction ? c.structure_destroyed : c.structure_damage);
  if (e.kind == ALERT_KIND_VEHICLE) ++(destruction ? c.vehicle_destroyed : c.vehicle_damage);
}

bool record_holds(const zvk_mover* mover, alert_event** out) {
  if (!mover) return false;
  auto* e = static_cast<alert_event*>(pool_item_if_used(&structures(), mover->objective_index));
  // The index alone proves nothing, as a freed record can be taken for another building; the
  // handle must match too.
  if (!e || e->handle != mover->handle) return false;
  *out = e;
  return true;
}

// A kill is one full step from 0 to 1, so it earns the whole damage gain plus the flat death
// value. A human without an instance gets importance 0, which earns nothing.
void kill_event(human* h) {
  const human_instance* instance = human_instance_of(h);
  alert_event e;
  e.handle = h->handle;
  e.kind = ALERT_KIND_HUMAN;
  e.importance = instance ? instance->importance : 0;
  e.now_fraction = 1.0f;
  e.counted_fraction = 0.0f;
  alert_event_destruction(e);
}

bool kill_counts(human* h) {
  const human_instance* instance = human_instance_of(h);
  return h->is_dead() && instance && instance->importance > 0 && on_viz_side(h->team);
}

}  // namespace

bool alert_team_on_viz_side(int team) {
  // The range test comes first so that a number outside the teams never reaches the attitude
  // lookup.
  return team >= 0 && team < TEAM_COUNT && team_get_attitude(team, TEAM_VIZ) >= ATTITUDE_FRIENDLY;
}

bool alert_value_table_read(const xml_node* table, const char* label) {
  // Works on a copy that replaces the live values at the end. Kinds the table does not name keep
  // their present values, and of two elements for one kind the later wins.
  alert_value_tables read = g_values;
  for (const xml_node* element = xml_find_child(table, "alert_values"); element;
       element = xml_find_next(table, element, "alert_values")) {
    if (alert_value_info* info = record_named(read, xtbl_get_text(element, "Name"))) read_value_element(*info, element);
  }
  g_values = read;
  (void)label;
  return true;
}

bool alert_value_table_load() {
  const profile_zone zone("alert_value_table_load");
  bool failed = false;
  xml_node* parsed = gameplay_table_open(ALERT_VALUE_TABLE, -1, false, &failed);
  if (!parsed) return !failed;
  const bool ok = alert_value_table_read(parsed, ALERT_VALUE_TABLE);
  xtbl_close(parsed);
  return ok;
}

bool alert_value_table_register() { return table_check_register(ALERT_VALUE_TABLE, alert_value_table_read); }

void alert_value_reset_tables() { g_values = alert_value_tables{}; }

const alert_value_info* alert_value_info_of(int kind) {
  for (const alert_value_info& info : g_values.records)
    if (info.kind == kind) return &info;
  return nullptr;
}

float alert_gain_of_fraction(const alert_value_info& info, int importance, float fraction) {
  if (importance < 1 || importance > 3) return 0.0f;
  return info.importance_mul[importance] * fraction * info.damage_multiplier * events_factor();
}

// In a vehicle only the vehicle's multiplier applies, never the weapon's, even if the vehicle has
// no info record; x then passes through unchanged, as it does without a player or weapon.
float alert_player_scaling(float x) {
  const player* p = local_player_get();
  if (!p) return x;
  if (p->vehicle_handle != OBJECT_HANDLE_NONE) {
    const vehicle* v = vehicle_from_handle(p->vehicle_handle);
    return v && v->info ? x * v->info->alert_level_multiplier : x;
  }
  const weapon_info* w = human_get_weapon_info(p);
  return w ? x * w->alert_level_multiplier : x;
}

void alert_event_damage(alert_event& e) {
  // A fraction of 1 belongs to alert_event_destruction(), which adds the death value. Leaving
  // during the grace time commits nothing, so a building's growth stays open for a later pass.
  if (alert_grace_running() || e.now_fraction >= 1.0f) return;
  const alert_value_info* info = alert_value_info_of(e.kind);
  if (!info) return;
  if (out_of_range(e.handle)) {
    ++g_pass.counts.absorbed;
    // Too far away or gone: the damage is committed without gain, so it cannot be paid for when
    // the player comes closer.
    commit(e);
    return;
  }
  // At level 0 only buildings can raise the alert, and only once their uncounted growth reaches
  // the threshold. Smaller growth is not committed, so it adds up over several hits: with a
  // threshold of 0.3, hits of 0.2 and 0.2 count together as 0.4.
  if (alert_level_get() == 0 &&
      (e.kind != ALERT_KIND_STRUCTURE ||
       e.now_fraction - e.counted_fraction < alert_settings_get().structure_damage_threshold)) {
    restart_timer_when_run_out(e);
    return;
  }
  const float gain = scaled_growth(*info, e);
  if (gain <= 0.0f) return;
  alert_pending_gain_add(gain);
  note_player_position();
  count_event(e, false);
  commit(e);
}

void alert_event_destruction(alert_event& e) {
  if (alert_grace_running()) return;
  if (out_of_range(e.handle)) {
    ++g_pass.counts.absorbed;
    e.counted_fraction = e.now_fraction;
    restart_timer_when_run_out(e);
    return;
  }
  const alert_value_info* info = alert_value_info_of(e.kind);
  if (!info) return;
  // At level 0 a kill does not start an alert, but a destroyed building or vehicle does, without
  // any threshold.
  if (alert_level_get() == 0 && e.kind != ALERT_KIND_STRUCTURE && e.kind != ALERT_KIND_VEHICLE) {
    restart_timer_when_run_out(e);
    return;
  }
  // Must precede the next line, which indexes the four multipliers with the importance.
  if (e.importance < 1 || e.importance > 3) return;
  const float flat = events_factor() * info->importance_mul[e.importance] * info->death_value;
  const float gain = scaled_growth(*info, e);
  if (gain <= 0.0f) return;
  // The player's scaling applies to the growth only; the death value is added unscaled. With
  // factors of 1, a vehicle counted up to 0.6 earns a scaled 0.4 plus its death value.
  alert_pending_gain_add(gain + flat);
  note_player_position();
  count_event(e, true);
  commit(e);
}

void alert_note_human_killed(human* h) {
  if (!h || (h->human_flags[0] & HUMAN_F0_ALERT_COUNTED)) return;
  // Flagged before the other tests, so a human killed at level 0 or in the grace time is not
  // picked up later by alert_count_green_kills().
  h->human_flags[0] |= HUMAN_F0_ALERT_COUNTED;
  if (alert_grace_running() || alert_level_get() < 1 || !kill_counts(h)) return;
  kill_event(h);
}

void alert_vehicle_track(vehicle* v, bool on) {
  if (!v) return;
  if (on)
    v->alert_marks |= VEHICLE_ALERT_TRACKED;
  else
    v->alert_marks &= ~VEHICLE_ALERT_TRACKED;
}

void alert_note_vehicle_damaged(vehicle* v, human* attacker) {
  if (!v) return;
  const float fraction = vehicle_get_damage_fraction(v);
  if (alert_grace_running()) {
    // Moves the baseline along without gain: damage taken during the grace time is never charged
    // afterwards, only what goes beyond it.
    v->alert_damage_fraction = fraction;
    return;
  }
  // A missing attacker does not stop the count; only one known to be on the VIZ side does.
  if (!(v->alert_marks & VEHICLE_ALERT_TRACKED) || !on_viz_side(vehicle_get_team(v)) || v->is_dead() ||
      fraction <= v->alert_damage_fraction || (attacker && on_viz_side(attacker->team)))
    return;
  alert_event e;
  e.handle = v->handle;
  e.kind = ALERT_KIND_VEHICLE;
  e.importance = 1;
  e.now_fraction = fraction;
  e.counted_fraction = v->alert_damage_fraction;
  alert_event_damage(e);
  // Stored whether or not the event earned anything, so vehicle damage dropped at level 0 does not
  // add up as a building's does.
  v->alert_damage_fraction = fraction;
}

void alert_note_vehicle_destroyed(vehicle* v, human* attacker) {
  if (!v) return;
  if (alert_grace_running()) {
    v->alert_marks |= VEHICLE_ALERT_COUNTED;
    return;
  }
  // Unlike damage, destruction needs no tracking mark and goes by the default team of the
  // vehicle's type, not its current team.
  if ((v->alert_marks & VEHICLE_ALERT_COUNTED) || !v->is_dead() || !v->info || !on_viz_side(v->info->default_team))
    return;
  if (attacker && on_viz_side(attacker->team)) {
    v->alert_damage_fraction = vehicle_get_damage_fraction(v);
    return;
  }
  alert_event e;
  e.handle = v->handle;
  e.kind = ALERT_KIND_VEHICLE;
  e.importance = 1;
  e.now_fraction = 1.0f;
  e.counted_fraction = v->alert_damage_fraction;
  alert_event_destruction(e);
  v->alert_marks |= VEHICLE_ALERT_COUNTED;
}

int32_t alert_structure_register(zvk_mover* mover, int32_t importance) {
  if (!mover || importance < 1) return -1;
  alert_event* e = nullptr;
  // A building registered again reuses its record, which starts over from zero. The caller gets
  // the index back, and the later calls look for it in the mover's objective_index.
  if (!record_holds(mover, &e)) e = structures().take();
  if (!e) {
    msg_set("The alert's building pool is full (%u records)", ALERT_STRUCTURES_MAX);
    return -1;
  }
  *e = alert_event{};
  e->handle = mover->handle;
  e->kind = ALERT_KIND_STRUCTURE;
  e->importance = importance;
  return structures().index_of(e);
}

void alert_structure_damaged(zvk_mover* mover, float fraction) {
  alert_event* e = nullptr;
  if (!record_holds(mover, &e)) return;
  const float now = mover->is_dead() ? 1.0f : fraction;
  // The fraction only grows, so a lower report cannot undo damage. A dead mover counts as 1
  // whatever was passed in, which sends it to the destruction step.
  e->now_fraction = std::max(e->now_fraction, now);
  g_pass.dirty = true;
}

void alert_structure_release(zvk_mover* mover) {
  alert_event* e = nullptr;
  if (record_holds(mover, &e)) structures().free(e);
}

void alert_structure_pass() {
  if (!g_pass.dirty || (timestamp_valid(g_pass.pass_time) && !timestamp_elapsed(g_pass.pass_time))) return;
  timestamp_set(g_pass.pass_time, ALERT_STRUCTURE_PASS_MS);
  // Cleared before the loop and set again below if growth remains; without that, a building whose
  // own timer still runs would wait for fresh damage. One counted at 0.3 and hit to 0.5 soon after
  // is passed over until its timer has run out, then pays for 0.2.
  g_pass.dirty = false;
  bool pending = false;
  for (alert_event* e = structures().first(); e; e = structures().next(e)) {
    if (e->now_fraction <= e->counted_fraction) continue;
    if (!timestamp_valid(e->timer.time) || timestamp_elapsed(e->timer.time)) {
      if (e->now_fraction < 1.0f) {
        alert_event_damage(*e);
      } else {
        alert_event_destruction(*e);
      }
    }
    pending = pending || e->now_fraction > e->counted_fraction;
  }
  if (pending) g_pass.dirty = true;
}

// Catches up on dead humans that no kill report has flagged, at levels 1 to 3 only. The flag is
// set only on those that count, just before the event, so a second call does not count them again.
void alert_count_green_kills() {
  const int level = alert_level_get();
  if (level < 1 || level > 3) return;
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; w.objects && i < list.count; ++i) {
    object* o = w.objects[list.items[i]];
    human* h = o && o->type == OBJECT_TYPE_HUMAN ? static_cast<human*>(o) : nullptr;
    if (!h || (h->human_flags[0] & HUMAN_F0_ALERT_COUNTED) || !kill_counts(h)) continue;
    h->human_flags[0] |= HUMAN_F0_ALERT_COUNTED;
    kill_event(h);
  }
}

void alert_structures_clear() {
  while (alert_event* e = structures().first()) structures().free(e);
  // Also forgets the pass time, so the first damage afterwards is counted without waiting out an
  // old interval.
  g_pass = structure_pass_state{};
}

alert_event* alert_structure_at(int32_t index) {
  return static_cast<alert_event*>(pool_item_if_used(&structures(), index));
}

int alert_structures_used() { return structures().used_count(); }

const alert_event_counts& alert_event_counts_get() { return g_pass.counts; }
