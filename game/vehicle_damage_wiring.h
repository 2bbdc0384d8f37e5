#pragma once
// The vehicles' damage, destruction and occupant answers installed where the folders below ask for
// them: the physics layer's contacts, the weapons' hits, turrets and wrecking shots, the explosions,
// the characters' damage hand-in and the destruction layer's attacker test; the mounted turrets of
// the vehicle object.

bool vehicle_damage_wiring_install();
