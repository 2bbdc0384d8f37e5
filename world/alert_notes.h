#pragma once
// What the AI tells the world's alert: the position of the latest alerting event, the player's
// last-spotted position and time, the alert value it asks for, and the truce between teams.
//
// MINIMAL: the population's alert state (subsystem 22) is not built: the notes are only recorded
// here, nothing raises the alert from them, no alert-suppression time exists (so no truce holds).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

class human;

struct world_alert_notes {
  bool event_noted = false;  // the flag that makes the world-state update raise the alert
  vector3 event_position;
  bool player_spotted = false;
  vector3 player_spotted_position;
  timestamp player_spotted_time;
  int32_t alert_value_sets = 0;
  int32_t last_alert_value = -1;
};
world_alert_notes& world_alert_notes_get();
void world_alert_notes_clear();

void alert_note_event_position(const vector3& point);
// `npc_squad_kind` is the noticing NPC's squad kind (-1 without a squad); `alert_level` the
// world's level as the AI reads it.
void alert_note_player_spotted(bool has_npc, int npc_squad_kind, int alert_level, const vector3& point);
void alert_value_set(int32_t value);
// The first value of the alert table (what a counted pair of corpses asks for).
int32_t alert_table_first_value();
bool ai_teams_at_truce(const human* target, const human* npc);
