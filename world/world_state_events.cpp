/*
 * Passes reports of deaths, kills and vehicle attacks to a replaceable set of hooks and keeps one
 * shared record of what was reported. Kills and death alerts are counted by the default hooks, so
 * those two counts stand still once other hooks are installed. Reinforcements and vehicle reports
 * are counted by the forwarders before the hook runs, so they are counted whichever hook is in
 * place.
 */
#include "world/world_state_events.h"

#include "base/hook_table.h"
#include "world/object.h"

namespace {

world_state_kill_record g_seen;

// A null object, such as a death without an attacker, is recorded as OBJECT_HANDLE_NONE.
object_handle handle_of(const object* obj) { return obj ? obj->handle : OBJECT_HANDLE_NONE; }

void count_kill(object* victim, object* attacker) {
  ++g_seen.kills;
  g_seen.last_victim = handle_of(victim);
  g_seen.last_attacker = handle_of(attacker);
}

// Leaves last_attacker as it was: after a vehicle report and then a death alert, the record holds
// the vehicle's attacker beside the dead victim.
void count_death_alert(object* victim) {
  ++g_seen.alerts;
  g_seen.last_victim = handle_of(victim);
}

// The counts of the two reports are kept by the forwarders; nothing more to do by default.
void vehicle_report_ignored(object*, object*) {}
void nobody_converts(object*, const vector3&, float, float) {}

// The order must follow the struct's members: the two vehicle hooks share one function, so
// swapping entries of the same signature would still compile.
constexpr world_state_event_hooks DEFAULT_EVENT_HOOKS{count_kill, count_death_alert, vehicle_report_ignored,
                                                      vehicle_report_ignored, nobody_converts};
world_state_event_hooks g_event_hooks = DEFAULT_EVENT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(world_state_event_hooks, g_event_hooks, DEFAULT_EVENT_HOOKS);

world_state_event_hooks& world_state_event_hooks_get() { return g_event_hooks; }
void world_state_event_hooks_reset() { g_event_hooks = DEFAULT_EVENT_HOOKS; }

void world_state_on_human_killed(object* victim, object* attacker) { g_event_hooks.human_killed(victim, attacker); }

void reinforcement_on_kill(object* attacker, const vector3& position, float radius, float factor) {
  ++g_seen.reinforcements;
  g_seen.last_attacker = handle_of(attacker);
  g_seen.last_reinforcement_position = position;
  g_seen.last_radius = radius;
  g_seen.last_factor = factor;
  // The record is filled by now, so the hook can already read this kill from it.
  g_event_hooks.civilians_convert_on_kill(attacker, position, radius, factor);
}

void alert_on_death(object* victim) { g_event_hooks.alert_on_death(victim); }

void alert_report_attack(object* attacker, object* victim) {
  ++g_seen.attack_reports;
  g_seen.last_attacker = handle_of(attacker);
  g_seen.last_victim = handle_of(victim);
  g_event_hooks.vehicle_attacked(attacker, victim);
}

void alert_report_kill(object* killer, object* victim) {
  ++g_seen.kill_reports;
  g_seen.last_attacker = handle_of(killer);
  g_seen.last_victim = handle_of(victim);
  g_event_hooks.vehicle_destroyed(killer, victim);
}

const world_state_kill_record& world_state_kills_seen() { return g_seen; }

void world_state_kills_clear() { g_seen = world_state_kill_record{}; }
