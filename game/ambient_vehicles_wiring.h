#pragma once
// The ambient drivers on the gameplay hub. At level start the road spawn points are cleared and
// refreshed, then the ambient vehicle director and the ambient army events reset; each frame,
// after the hub's other frame hooks, the director ticks with its cool-down pass and then the army
// events update. Installed after every other hub hook so that these run last.

constexpr const char* AMBIENT_VEHICLES_HOOK_NAME = "ambient vehicle director";
constexpr const char* ROAD_SPAWN_POINTS_HOOK_NAME = "road spawn points";
constexpr const char* AMBIENT_ARMY_EVENTS_HOOK_NAME = "ambient army events";

bool ambient_vehicles_wiring_install();
