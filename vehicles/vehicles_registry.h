#pragma once
// What vehicles/ registers: its tweak variable, its hook tables and the checks of the vehicle
// tables. The game calls it with every folder's at start-up (game_register), as do the other
// programs and the test binaries that need them; a second call registers nothing again.

// False with a reason when a registration was refused.
bool vehicles_register();
