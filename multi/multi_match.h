#pragma once
// The match's state as the player controls read it: 2 while the match runs.

// MINIMAL: the multiplayer lobby subsystem: the lobby and match flow; the state is the one set here
// (2, running, unless a test sets another).
int multi_match_state();
void multi_match_state_set(int state);
