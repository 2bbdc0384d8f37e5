#pragma once
// What ui/ registers: its hook table, its tables' readers and the highlights' tweak variables. The
// game calls it with every folder's at start-up (game_register), as do the other programs and the
// test binaries that need them; a second call registers nothing again.

// False with a reason when a registration was refused.
bool ui_register();
