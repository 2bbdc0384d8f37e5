#pragma once
// Installs path following into the humans' movement, the navigation layer's paths and cells into
// path following, and the turrets and weapons the human services ask about.

bool spots_wiring_install();
