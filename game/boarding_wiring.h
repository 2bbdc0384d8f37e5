#pragma once
// Boarding, riding and leaving vehicles as the game wires them: the player's use action, the
// controls' vehicle group, the cameras on the car, the characters' seat questions, the carrying
// of occupants, and the "vehicle_enter" and "vehicle_exit" console commands.

bool boarding_wiring_install();
