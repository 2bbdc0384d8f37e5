#pragma once
// The ambient vehicle spawner: cars of the district's vehicle group with civilian drivers, placed on
// road points out of the player's view and handed an ambient driving route.

// The vehicle spawn pass; the population manager calls it on alternate frames.
void ambient_vehicles_update();
