#pragma once
// Installs the camera's watching test and the onlooker's target chooser (the match's answers,
// who may be followed and the teammates' round robin, come with the multiplayer services).

// Always true.
bool onlooker_wiring_install();
