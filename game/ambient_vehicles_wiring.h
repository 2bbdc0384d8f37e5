#pragma once
// The ambient vehicle director on the gameplay hub: its reset at level start and, each frame after
// the hub's other frame hooks, its tick with the cool-down pass. Installed after every other hub
// hook so that it runs last; the ambient army events install theirs after it.

constexpr const char* AMBIENT_VEHICLES_HOOK_NAME = "ambient vehicle director";

bool ambient_vehicles_wiring_install();
