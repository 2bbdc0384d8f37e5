#pragma once
// What the executable wires into the physics layer: the AI's teams and its reset of a non-player
// character that left the world.

// Installs the AI's implementations into the physics layer's hook table; call before the
// application runs. Always true.
bool physics_wiring_install();
