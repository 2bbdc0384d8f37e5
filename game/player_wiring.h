#pragma once
// Installs the player: its creation at world load, the level's start and release, the save's
// transform and sections, what the player code asks of the weapons and the camera, the movement's
// player answers and the camera's view of the followed character.

// False with a reason when a start-up step cannot be registered.
bool player_wiring_install();
