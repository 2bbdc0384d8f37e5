#pragma once
// The civilians joining the player's fight: the killing hook of the world state's death events,
// the HUD's text messages, the hub's per-frame assist (before the alert) and world-load reset.

bool civilians_join_wiring_install();
// "civilians N joined, M let go" for the world state's exit line.
void civilians_join_exit_text(char* out, int capacity);
