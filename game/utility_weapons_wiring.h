#pragma once
// What the executable wires into the utility weapons, the arc welder and grinder, the pick-ups and
// the item passes: effects placed in the world, the carried objects' contacts from the physics
// layer and the HUD's pick-up messages.

bool utility_weapons_wiring_install();
