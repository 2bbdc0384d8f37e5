#pragma once
// Installs the confrontation, taunt, gawk, danger and flight goals into the goal table, the
// characters' questions they answer (whether a character cowers, a projectile stuck to one), and
// the reset of the mission state's switches at a world load.

bool danger_goals_wiring_install();
