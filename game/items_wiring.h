#pragma once
// What the executable wires into the items and the equipment of the characters: the holder that
// takes a shield's melee hits, a weapon's draw, the respawning pick-ups, the launcher upgrade, the
// weapon sight and what the multiplayer layer is told of a weapon change.

bool items_wiring_install();
