#pragma once
// Installs what convoys, restricted areas and ambush regions ask of the layers above the world
// (the characters they remove and read, the vehicles squads ride in), the convoy table at start-up
// and the counts kept per world.

bool convoy_wiring_install();
// The hook tables alone (tests over a world without the start-up).
void convoy_wiring_install_hooks();
