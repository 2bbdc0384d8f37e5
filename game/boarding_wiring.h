#pragma once
// Boarding, riding and leaving vehicles as the game wires them: the player's use action, the
// controls' vehicle group, the cameras on the car, the characters' seat questions and the
// carrying of occupants.

bool boarding_wiring_install();
