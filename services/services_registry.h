#pragma once
// What services/ registers: the five tables of the subsystems still to come. The game calls it with
// every folder's at start-up (game_register); a second call registers nothing again.

// False with a reason when a registration was refused.
bool services_register();
