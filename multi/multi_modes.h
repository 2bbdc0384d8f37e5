#pragma once
// The multiplayer game modes as the characters ask about them.

// MINIMAL: the game modes are not built: no mode is played in teams, so a match is every player
// for himself.
bool multi_mode_is_team_mode();
