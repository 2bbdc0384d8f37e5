#pragma once
// Installs the spectator control context's match answers (who may be followed, the teammates'
// round robin) and the camera's spectating test and target chooser.

// Always true.
bool spectator_wiring_install();
