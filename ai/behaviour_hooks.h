#pragma once
// What the combat and civilian behaviours ask of the folders above the AI (multiplayer modes,
// activities, audio, the interface): one table, whose defaults are the neutral answers of a
// single-player game with nothing of theirs running; the game installs the owners' answers.
// The activities' claim test is ai_activity_services' activity_any_claims.

struct behaviour_hooks {
  // ---- multiplayer modes ----
  // A multiplayer game whose current mode has teams (default: not one).
  bool (*multi_mode_is_team_mode)();
};
behaviour_hooks& behaviour_hooks_get();
void behaviour_hooks_reset();
