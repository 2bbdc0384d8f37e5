#pragma once
// The console commands that stand in for the mission scripts' continuous support and tank attack
// functions, and their part of the world state's exit line.

#include <cstddef>

// "continuous_support_start NODE... DELAY", "continuous_support_update NODE REGION DISTANCE",
// "continuous_support_end NODE" and "attack_buildings N BUILDING...".
bool support_tanks_wiring_install();
// "support ...; tanks ..." for the world state's exit line.
void support_tanks_exit_text(char* out, size_t size);
