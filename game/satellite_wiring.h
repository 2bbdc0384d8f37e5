#pragma once
// The satellite view's services: the orbital weapon's record and projectiles, the script event of
// an arrived seek, the enemy test under the view; and the script actions as console commands.

bool satellite_wiring_install();
