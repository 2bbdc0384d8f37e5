#pragma once
// Installs what throwing, the animation triggers and melee strikes ask of the camera, the weapons,
// items and audio, and loads the melee table at start-up (before the weapons, whose rows name its
// moves) and with each content package.

bool throw_wiring_install();
