#pragma once
// Installs the game's services into the application shell's frame.

bool app_wiring_install();
