#pragma once
// The satellite view's services: the orbital weapon's record and projectiles, the script event of
// an arrived seek, the enemy test under the view; and the level end's drop of the console lines
// kept for play ("on_play").

bool satellite_wiring_install();
