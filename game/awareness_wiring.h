#pragma once
// Installs the non-player characters' awareness: the fact pool and the pair table built at
// start-up, the pair table emptied when a world is left, the aiming test of the characters' base
// state read from the look state, and the unsafe building of the movement requests read from the
// facts. The pair table's three steps and the building search run once a frame after the AI's
// frame update (awareness_frame_pass, listed in game/frame_passes.cpp).

bool awareness_wiring_install();
void awareness_frame_pass(float dt);
