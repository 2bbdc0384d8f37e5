#pragma once
// What the executable wires into the physics layer: the characters' reactions, damage and
// animation players, the weapons' touch handling of items on the ground, and the AI's teams and
// its reset of a non-player character that left the world.

// Installs the hooks; call before the physics world runs. False with a reason.
bool physics_wiring_install();
