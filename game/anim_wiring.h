#pragma once
// Connects the animation library to the shell: its start-up right before the rig preload (the
// "rigs" step), its start-up again with the rig preload when a content package loads, its unload
// at the level's end (both gameplay hooks, added with the game's registrations).

// The two gameplay hooks: a package's load and the level's end. Call from game_register. False
// with a reason.
bool anim_library_hooks_register();
// Call from game_wiring_install. False with a reason.
bool anim_wiring_register();
