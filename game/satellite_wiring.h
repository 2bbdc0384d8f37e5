#pragma once
// The satellite view's services: the orbital weapon's record and projectiles, the script event of
// an arrived seek, the enemy test under the view; the script actions as console commands, and the
// "on_play" command that keeps a console script's line (the view's start) until play begins.

bool satellite_wiring_install();
