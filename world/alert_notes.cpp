#include "world/alert_notes.h"

namespace {

constexpr int32_t ALERT_TABLE_FIRST_VALUE = 1;

world_alert_notes g_notes;

}  // namespace

world_alert_notes& world_alert_notes_get() { return g_notes; }
void world_alert_notes_clear() { g_notes = world_alert_notes{}; }

void alert_note_event_position(const vector3& point) {
  g_notes.event_position = point;
  g_notes.event_noted = true;
}

void alert_note_player_spotted(bool has_npc, int npc_squad_kind, int alert_level, const vector3& point) {
  if (has_npc && alert_level < 2 && npc_squad_kind != 1) return;
  g_notes.player_spotted = true;
  g_notes.player_spotted_position = point;
  timestamp_set(g_notes.player_spotted_time, 0);
}

void alert_value_set(int32_t value) {
  ++g_notes.alert_value_sets;
  g_notes.last_alert_value = value;
}

int32_t alert_table_first_value() { return ALERT_TABLE_FIRST_VALUE; }

bool ai_teams_at_truce(const human*, const human*) { return false; }
