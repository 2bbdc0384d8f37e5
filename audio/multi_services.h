#pragma once
// What the audio asks of multiplayer: the local player's team in a match, for the match music.
// The game installs the multiplayer lobby's answer in one place; until then the single player's
// own team answers.

struct audio_multi_services {
  // The local player's team (1 the occupying army); -1 without a local player.
  int (*local_player_team)();
};
audio_multi_services& audio_multi_services_get();
void audio_multi_services_reset();
