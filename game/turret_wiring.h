#pragma once
// Installs the turrets' rigs, aiming and firing: the sounds their turning, doors and autofire
// play, their weapons' firing hooks and the autofire console commands.

bool turret_wiring_install();
