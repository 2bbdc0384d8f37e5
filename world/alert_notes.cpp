/*
 * Keeps one set of notes in g_notes and passes the alert's questions and reports on through
 * g_hooks. Where a report does both, the note is written before the hook runs, so it is kept even
 * while the default hooks do nothing. The two are reset separately: clearing the notes leaves the
 * installed hooks in place, and resetting the hooks leaves the notes.
 */
#include "world/alert_notes.h"

#include <cmath>

#include "base/hook_table.h"

namespace {

constexpr float ALERT_TABLE_FIRST_VALUE = 1.0f;

world_alert_notes g_notes;

int no_level() { return 0; }
void value_recorded(float) {}
void level_recorded(int) {}
float first_value() { return ALERT_TABLE_FIRST_VALUE; }
void position_recorded(const vector3&) {}
bool no_truce(const human*, const human*) { return false; }
void witness_noted(uint32_t) {}

constexpr world_alert_hooks DEFAULT_ALERT_HOOKS{no_level,    no_level,          value_recorded, level_recorded,
                                                first_value, position_recorded, no_truce,       witness_noted};
world_alert_hooks g_hooks = DEFAULT_ALERT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(world_alert_hooks, g_hooks, DEFAULT_ALERT_HOOKS);

world_alert_hooks& world_alert_hooks_get() { return g_hooks; }
void world_alert_hooks_reset() { g_hooks = DEFAULT_ALERT_HOOKS; }

world_alert_notes& world_alert_notes_get() { return g_notes; }
void world_alert_notes_clear() { g_notes = world_alert_notes{}; }

void alert_report_hostile_witness(uint32_t npc_handle) {
  for (int i = 0; i < g_notes.witness_count; ++i)
    if (g_notes.witnesses[i] == npc_handle) return;
  // With all ten places taken, a new handle is dropped here and the hook does not hear of it
  // either.
  if (g_notes.witness_count >= static_cast<int32_t>(sizeof(g_notes.witnesses) / sizeof(g_notes.witnesses[0]))) return;
  g_notes.witnesses[g_notes.witness_count++] = npc_handle;
  g_hooks.witness_add(npc_handle);
}

void alert_note_event_position(const vector3& point) {
  g_notes.event_position = point;
  g_notes.event_noted = true;
  g_hooks.hostile_position(point);
}

void alert_note_player_spotted(bool has_npc, int npc_squad_kind, int alert_level, const vector3& point) {
  // At level 0 or 1 an NPC's sighting counts only for squad kind 1: kind -1 at level 1 returns
  // here, at level 2 it is recorded. Without an NPC it is recorded at any level.
  if (has_npc && alert_level < 2 && npc_squad_kind != 1) return;
  g_notes.player_spotted = true;
  g_notes.player_spotted_position = point;
  timestamp_set(g_notes.player_spotted_time, 0);
}

void alert_value_set(int32_t value) {
  ++g_notes.alert_value_sets;
  g_notes.last_alert_value = value;
  g_hooks.value_set(static_cast<float>(value));
}

// Rounds to the nearest whole number instead of cutting off, so 2.6 gives 3.
int32_t alert_table_first_value() { return static_cast<int32_t>(std::lround(g_hooks.first_value())); }

bool ai_teams_at_truce(const human* target, const human* npc) { return g_hooks.teams_at_truce(target, npc); }

int world_alert_level_get() { return g_hooks.level(); }
int world_alert_floor_level() { return g_hooks.floor_level(); }
void world_alert_set_to_level(int level) { g_hooks.value_set_to_level(level); }
