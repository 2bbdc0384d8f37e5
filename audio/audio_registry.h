#pragma once
// What audio/ registers. The game calls it with every folder's at start-up (game_register); a
// second call registers nothing again.

// False with a reason when a registration was refused.
bool audio_register();
