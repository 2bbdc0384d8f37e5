#pragma once
// The world-state services a human's death reports to: the population's kill accounting, the
// reinforcements a kill calls in, and the alert a non-player's death raises.

#include "base/vector.h"
#include "world/object_handle.h"

class object;

// The world state's answers, which the game installs: the morale's reaction to a killing and the
// alert's to a death. The defaults count the calls (world_state_kills_seen).
struct world_state_event_hooks {
  void (*human_killed)(object* victim, object* attacker);
  void (*alert_on_death)(object* victim);
  // The alert's reports of an attack on and the destruction of a vehicle (the defaults count them).
  void (*vehicle_attacked)(object* attacker, object* vehicle);
  void (*vehicle_destroyed)(object* killer, object* vehicle);
  // A VIZ soldier killed a civilian: the civilians around the killer may turn on it (the default:
  // none does).
  void (*civilians_convert_on_kill)(object* killer, const vector3& centre, float radius, float chance);
};
world_state_event_hooks& world_state_event_hooks_get();
void world_state_event_hooks_reset();

// What the default hooks saw, and what the forwarders count: the kills that call in reinforcements
// (then the civilians' conversion hook) and the alert reports of vehicles (the last one kept).
struct world_state_kill_record {
  int kills = 0;
  int reinforcements = 0;
  int alerts = 0;
  object_handle last_victim = OBJECT_HANDLE_NONE;
  object_handle last_attacker = OBJECT_HANDLE_NONE;
  vector3 last_reinforcement_position;
  float last_radius = 0.0f;
  float last_factor = 0.0f;
  int attack_reports = 0;
  int kill_reports = 0;
};
// Forward to the installed hooks.
void world_state_on_human_killed(object* victim, object* attacker);
void reinforcement_on_kill(object* attacker, const vector3& position, float radius, float factor);
void alert_on_death(object* victim);
// The alert layer hears of an attack on or the destruction of a vehicle (counted, then the hooks).
void alert_report_attack(object* attacker, object* victim);
void alert_report_kill(object* killer, object* victim);
const world_state_kill_record& world_state_kills_seen();
void world_state_kills_clear();
