#pragma once
// What the executable wires into the physics layer: the characters' reactions, damage and
// animation players, and the weapons' touch handling of items on the ground.

// Installs the hooks; call before the physics world runs. False with a reason.
bool physics_wiring_install();
