#pragma once
// Installs the player's progress: the upgrade queries read the local player's progress block, the
// finds of broken buildings reach it, and what the block and the finds ask of the HUD, the tool
// tips and the districts.

bool progress_wiring_install();
