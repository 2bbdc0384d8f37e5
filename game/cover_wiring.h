#pragma once
// Installs what the player's cover, interactions and resupply ask of the controls, the camera,
// the destruction queue and the interface, and lets every human's leaving of cover run the cover's.

bool cover_wiring_install();
