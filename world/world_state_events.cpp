#include "world/world_state_events.h"

#include "world/object.h"

namespace {

world_state_kill_record g_seen;

object_handle handle_of(const object* obj) { return obj ? obj->handle : OBJECT_HANDLE_NONE; }

}  // namespace

void world_state_on_human_killed(object* victim, object* attacker) {
  ++g_seen.kills;
  g_seen.last_victim = handle_of(victim);
  g_seen.last_attacker = handle_of(attacker);
}

void reinforcement_on_kill(object* attacker, const vector3& position, float radius, float factor) {
  ++g_seen.reinforcements;
  g_seen.last_attacker = handle_of(attacker);
  g_seen.last_reinforcement_position = position;
  g_seen.last_radius = radius;
  g_seen.last_factor = factor;
}

void alert_on_death(object* victim) {
  ++g_seen.alerts;
  g_seen.last_victim = handle_of(victim);
}

void alert_report_attack(object* attacker, object* victim) {
  ++g_seen.attack_reports;
  g_seen.last_attacker = handle_of(attacker);
  g_seen.last_victim = handle_of(victim);
}

void alert_report_kill(object* killer, object* victim) {
  ++g_seen.kill_reports;
  g_seen.last_attacker = handle_of(killer);
  g_seen.last_victim = handle_of(victim);
}

const world_state_kill_record& world_state_kills_seen() { return g_seen; }

void world_state_kills_clear() { g_seen = world_state_kill_record{}; }
