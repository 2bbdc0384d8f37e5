#pragma once
// Connects the animation library to the shell: its start-up right before the rig preload (the
// "rigs" step), its start-up again with the rig preload when a content package loads, its unload
// at the level's end (both gameplay hooks added at static initialisation), and the per-frame lease
// pass at the world-pass slot of the animation library, and the players' pose jobs at the human
// animation slot.

// Call from game_wiring_install. False with a reason.
bool anim_wiring_register();
