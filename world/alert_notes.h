#pragma once
// What the world's lower folders tell and ask of the alert: the position of the latest alerting
// event, the player's last-spotted position and time, the alert value they ask for, the level and
// its floor, and the truce between teams right after the alert fell to green. The game installs
// the world state's alert in world_alert_hooks; the notes are recorded here as well.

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
  // The soldiers who saw the player turn hostile at alert level 0 (at most 10, the first ones
  // kept); each is handed on to the alert's witness list too.
  int32_t witness_count = 0;
  uint32_t witnesses[10] = {};
};
world_alert_notes& world_alert_notes_get();
void world_alert_notes_clear();

struct world_alert_hooks {
  // The alert's answers, which the game installs. The defaults are a world without an alert:
  // level 0, floor 0, the value asked for is only recorded, the first table value is 1, no truce
  // holds and a witness is only noted here.
  int (*level)();
  int (*floor_level)();
  void (*value_set)(float value);
  void (*value_set_to_level)(int level);
  float (*first_value)();
  void (*hostile_position)(const vector3& point);
  bool (*teams_at_truce)(const human* target, const human* npc);
  void (*witness_add)(uint32_t npc_handle);
};
world_alert_hooks& world_alert_hooks_get();
void world_alert_hooks_reset();

void alert_note_event_position(const vector3& point);
// Records a soldier as a witness of the player's hostility (a full list refuses; one witness once)
// and hands it to the alert.
void alert_report_hostile_witness(uint32_t npc_handle);
// `npc_squad_kind` is the noticing NPC's squad kind (-1 without a squad); `alert_level` the
// world's level as the AI reads it.
void alert_note_player_spotted(bool has_npc, int npc_squad_kind, int alert_level, const vector3& point);
void alert_value_set(int32_t value);
// The first value of the alert table (what a counted pair of corpses asks for).
int32_t alert_table_first_value();
bool ai_teams_at_truce(const human* target, const human* npc);
// The alert's level and floor level, and the value set to a level's own minimum.
int world_alert_level_get();
int world_alert_floor_level();
void world_alert_set_to_level(int level);
