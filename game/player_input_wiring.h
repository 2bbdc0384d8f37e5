#pragma once
// Hands the controls' per-frame movement and look input to the local player and its camera.

// Installs the controls' delivery and the camera's look input. Always true.
bool player_input_wiring_install();
