#pragma once
// Installs the turrets' rigs, aiming and firing: the sounds their turning, doors and autofire
// play and their weapons' firing hooks.

bool turret_wiring_install();
