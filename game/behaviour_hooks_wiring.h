#pragma once
// Installs what the combat and civilian behaviours ask of the folders above the AI
// (behaviour_hooks): one line a slot.

bool behaviour_hooks_wiring_install();
