#pragma once
// What the executable wires into the projectiles and the player's controls that launch them: which
// weapon rows' projectiles the shooter's own machine creates in a match and the client serials it
// gives them; the player's mid-air detonation of its own projectiles and the charge limit that the
// permission masks read.

bool projectile_wiring_install();
