#pragma once
// The civilians joining the player's fight: the killing hook of the world state's death events,
// the HUD's text messages and the hub's world-load reset of the assist (its per-frame update is a
// row of game/frame_passes.cpp).

bool civilians_join_wiring_install();
// "civilians N joined, M let go" for the world state's exit line.
void civilians_join_exit_text(char* out, int capacity);
