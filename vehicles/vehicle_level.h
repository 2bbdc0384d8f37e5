#pragma once
// The vehicles' part of a level start, called by the physics world's level start.

// MINIMAL: the vehicles are not built; their level set-up has nothing to do.
void vehicle_level_setup();
