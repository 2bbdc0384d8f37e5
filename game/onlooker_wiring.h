#pragma once
// Installs the onlooker control context's match answers (who may be followed, the teammates'
// round robin) and the camera's watching test and target chooser.

// Always true.
bool onlooker_wiring_install();
